// A static file server on the loopback address, for the site as any static
// server serves it: scripts/web.sh serves the built site with it, and the
// tests serve it (and their own pages) the same way.
//
//   node serve.mjs FOLDER [PORT]    prints the address, then serves until stopped
//
// serve() takes folders by URL prefix ({ '/': site, '/test/': tests }).
// Cross-origin isolation (isolated) is what a host page needs for the SDK to
// pass events through shared memory; the site works without it.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css',
    '.js': 'text/javascript',
    '.mjs': 'text/javascript',
    '.json': 'application/json',
    '.wasm': 'application/wasm',
    '.wav': 'audio/wav',
    '.png': 'image/png',
};

export async function serve(folders, { isolated = false, port = 0 } = {}) {
    const roots = Object.fromEntries(Object.entries(folders).map(([prefix, folder]) => [prefix, path.resolve(folder)]));
    // The longest prefix a path starts with names its folder.
    const prefixes = Object.keys(roots).sort((a, b) => b.length - a.length);
    const server = http.createServer((request, response) => {
        const url = new URL(request.url, 'http://localhost');
        const prefix = prefixes.find((p) => url.pathname.startsWith(p));
        let file = prefix && path.join(roots[prefix], decodeURIComponent(url.pathname.slice(prefix.length)));
        if (!file || (file !== roots[prefix] && !file.startsWith(roots[prefix] + path.sep))) {
            response.writeHead(404).end();
            return;
        }
        if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
        fs.readFile(file, (error, data) => {
            if (error) {
                response.writeHead(404).end();
                return;
            }
            const headers = { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' };
            if (isolated) {
                headers['Cross-Origin-Opener-Policy'] = 'same-origin';
                headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
            }
            response.writeHead(200, headers).end(data);
        });
    });
    await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', resolve);
    });
    return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [folder, port = '0'] = process.argv.slice(2);
    if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
        console.error('usage: node serve.mjs FOLDER [PORT]   (FOLDER holding the site\'s index.html)');
        process.exit(2);
    }
    const { origin } = await serve({ '/': folder }, { port: Number(port) });
    console.log(`${origin}/`);
}

// Writes site-files.json into the built site: every file of it, named
// relative to the site's folder (the page also as "./", as it is opened),
// for the service worker to keep.
//
//   node write-site-files.mjs SITE_FOLDER

import fs from 'node:fs';
import path from 'node:path';

const site = process.argv[2];
const files = fs.readdirSync(site, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(site, path.join(entry.parentPath ?? entry.path, entry.name)).split(path.sep).join('/'))
    .filter((name) => name !== 'site-files.json' && name !== 'offline.js')
    .flatMap((name) => (name === 'index.html' ? ['./', name] : [name]))
    .sort();
fs.writeFileSync(path.join(site, 'site-files.json'), `${JSON.stringify(files, null, 1)}\n`);

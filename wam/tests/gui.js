// A page that opens the module's editor as a Web Audio Module host does
// (createGui, then the element attached to the page), over an instance that
// plays in a running context so that its beat clock counts; and that reads
// back a screenshot of the editor for the test.

import { initializeWamHost } from '/wam/sdk/index.js';
import Gravelhound from '/wam/index.js';

let node;

const plain = (values) => Object.fromEntries(
    Object.entries(values).map(([id, value]) => [id, { id, value, normalized: false }]));

window.openEditor = async (values) => {
    const context = new AudioContext({ sampleRate: 48000 });
    const [groupId] = await initializeWamHost(context);
    const wam = await Gravelhound.createInstance(groupId, context);
    node = wam.audioNode;
    await node.setParameterValues(plain(values));
    node.connect(context.destination);
    await context.resume();
    document.body.append(await wam.createGui());
    return node.getBeatCount();
};

// Values set as a host sets them; answered after they are.
window.setValues = async (values) => {
    await node.setParameterValues(plain(values));
    return node.getParameterValues(false);
};

window.values = () => node.getParameterValues(false);
window.beatCount = () => node.getBeatCount();


// Each frame's PNG decoded here, drawn scaled to the window by the canvas.
let frames;
const decodedFrames = () => {
    frames ??= Promise.all(Array.from({ length: 12 }, async (_, i) => {
        const response = await fetch(`/wam/frames/frame${String(i).padStart(3, '0')}.png`);
        const picture = await createImageBitmap(await response.blob());
        const canvas = new OffscreenCanvas(960, 540);
        const context = canvas.getContext('2d');
        context.imageSmoothingQuality = 'high';
        context.drawImage(picture, 0, 0, 960, 540);
        return context.getImageData(0, 0, 960, 540);
    }));
    return frames;
};

// The screenshot (a PNG, base64): its size, its mean difference from each
// frame over a region of the picture that neither the knob nor the controls
// cover, and the colours at the points asked for.
window.readScreenshot = async ({ png, region, points }) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const picture = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const shot = context.getImageData(0, 0, picture.width, picture.height);
    const at = (image, x, y) => Array.from(image.data.subarray(4 * (y * image.width + x), 4 * (y * image.width + x) + 3));
    const distances = (await decodedFrames()).map((frame) => {
        let sum = 0, count = 0;
        for (let y = region.y; y < region.y + region.height; ++y) {
            for (let x = region.x; x < region.x + region.width; ++x) {
                const a = at(shot, x, y), b = at(frame, x, y);
                sum += Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]);
                count += 3;
            }
        }
        return sum / count;
    });
    return { width: picture.width, height: picture.height, distances, colours: points.map(([x, y]) => at(shot, x, y)) };
};

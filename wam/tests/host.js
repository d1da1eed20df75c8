// A page that hosts the module as Web Audio Module hosts do, through the SDK's
// own set-up (initializeWamHost), for the tests to drive: it plays the riff
// through a new instance offline.

import { initializeWamHost } from '/wam/sdk/index.js';
import Gravelhound from '/wam/index.js';

const riffs = new Map();
async function riff(url) {
    if (!riffs.has(url)) {
        const bytes = await (await fetch(url)).arrayBuffer();
        riffs.set(url, await new OfflineAudioContext(1, 1, 48000).decodeAudioData(bytes));
    }
    return riffs.get(url);
}

// The instance's node with its parameters set, in plain units, and the host's
// transport at tempo (none when tempo is null), all before any audio runs.
async function instance(context, values, tempo) {
    const [groupId] = await initializeWamHost(context);
    const wam = await Gravelhound.createInstance(groupId, context);
    const node = wam.audioNode;
    await node.setParameterValues(Object.fromEntries(
        Object.entries(values).map(([id, value]) => [id, { id, value, normalized: false }])));
    if (tempo !== null) {
        node.scheduleEvents({
            type: 'wam-transport',
            time: context.currentTime,
            data: { tempo, playing: true, currentBar: 0, currentBarStarted: 0, timeSigNumerator: 4, timeSigDenominator: 4 },
        });
    }
    // Answered after the requests before it, the event among them.
    await node.getParameterValues(false);
    return node;
}

function base64(floats) {
    const bytes = new Uint8Array(floats.buffer, floats.byteOffset, floats.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
}

// The riff through an instance at the riff's own rate, offline: its first
// channel's samples (base64 of their bytes), the parameters' values as the
// instance reports them, and the beats it counted.
window.renderRiff = async ({ riffUrl, values = {}, tempo = null }) => {
    const input = await riff(riffUrl);
    const context = new OfflineAudioContext(input.numberOfChannels, input.length, input.sampleRate);
    const node = await instance(context, values, tempo);
    const source = new AudioBufferSourceNode(context, { buffer: input });
    source.connect(node).connect(context.destination);
    source.start();
    const output = await context.startRendering();
    return {
        samples: base64(output.getChannelData(0)),
        values: await node.getParameterValues(false),
        beats: await node.getBeatCount(),
    };
};

// The descriptor a new instance loaded, and the parameters it reports.
window.describe = async () => {
    const context = new OfflineAudioContext(1, 128, 48000);
    const node = await instance(context, {}, null);
    return { descriptor: node.module.descriptor, info: await node.getParameterInfo() };
};

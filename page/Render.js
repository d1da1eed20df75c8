// "Download": a recording rendered offline through a new instance of the
// module that starts from the playing instance's state, at the recording's
// own rate and channels, to the 32-bit float WAV the offline renderer writes.
// The module plays a recording this way bit for bit as the renderer plays it
// with the same settings.

import { initializeWamHost } from './wam/sdk/index.js';
import Gravelhound from './wam/index.js';
import { audioBufferOf } from './Recording.js';
import { floatWav } from './FloatWav.js';

export async function renderToWav(recording, state) {
    const { sampleRate, channels } = recording;
    const context = new OfflineAudioContext(channels.length, channels[0].length, sampleRate);
    const [groupId] = await initializeWamHost(context);
    const wam = await Gravelhound.createInstance(groupId, context, state);
    const source = new AudioBufferSourceNode(context, { buffer: audioBufferOf(recording) });
    source.connect(wam.audioNode).connect(context.destination);
    source.start();
    const output = await context.startRendering();
    wam.audioNode.destroy();
    return floatWav(sampleRate, Array.from({ length: output.numberOfChannels }, (_, c) => output.getChannelData(c)));
}

// The name a download of a recording takes: its own, marked.
export function downloadName(recordingName) {
    const base = recordingName.replace(/\.[^.]*$/, '') || 'recording';
    return `${base} (Gravelhound).wav`;
}

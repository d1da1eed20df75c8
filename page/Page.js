// The page: the module in a live context, fed by the demo riff, a recording
// the user drops or picks, or the microphone or audio interface; the factory
// presets and the bypass; the module's editor; and "Download", which renders
// the recording offline as the offline renderer does. Once it has loaded, a
// service worker keeps the site for use offline.

import { initializeWamHost } from './wam/sdk/index.js';
import Gravelhound from './wam/index.js';
import { presets } from './wam/parameters.js';
import { audioBufferOf, decodeRecording } from './Recording.js';
import { downloadName, renderToWav } from './Render.js';

const $ = (id) => document.getElementById(id);
const ui = {
    play: $('play'), preset: $('preset'), bypass: $('bypass'), download: $('download'), level: $('level'),
    status: $('status'), drop: $('drop'), pick: $('pick'), editor: $('editor'),
    recordingName: $('recording-name'), microphoneHint: $('microphone-hint'),
    source: (value) => document.querySelector(`input[name=source][value=${value}]`),
};

function say(text, trouble = false) {
    ui.status.textContent = text;
    ui.status.classList.toggle('trouble', trouble);
}

// What stops the page starting (no audio worklets, a file that did not
// load) is said where the page says everything else.
window.addEventListener('error', (event) => say(`Gravelhound cannot start here: ${event.message}`, true));

if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('offline.js').catch(() => {});
}

// The live context, at the lowest latency the browser gives; it starts
// suspended until the first click, as browsers ask.
const context = new AudioContext({ latencyHint: 'interactive' });
const [groupId] = await initializeWamHost(context);
const wam = await Gravelhound.createInstance(groupId, context);
const node = wam.audioNode;
node.connect(context.destination);

// The input's level, for a musician to see that the guitar comes in.
const analyser = new AnalyserNode(context, { fftSize: 1024 });
const levels = new Float32Array(analyser.fftSize);
const showLevel = () => {
    analyser.getFloatTimeDomainData(levels);
    ui.level.value = levels.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
    requestAnimationFrame(showLevel);
};
requestAnimationFrame(showLevel);

const riff = await decodeRecording('the demo riff',
    new Uint8Array(await (await fetch('dry-riff.wav')).arrayBuffer()), context.sampleRate);
let recording = null;
const chosenRecording = () => (ui.source('recording').checked ? recording : riff);
const chosenSource = () => document.querySelector('input[name=source]:checked').value;

// What plays now: a looping recording or the microphone's stream, and how to
// stop it.
let playing = null;

function stop() {
    playing?.stop();
    playing = null;
    ui.play.textContent = 'Play';
}

async function play() {
    stop();
    await context.resume();
    let input;
    if (chosenSource() === 'microphone') {
        // No processing of the browser's own: a guitar wants its signal raw.
        const stream = await navigator.mediaDevices.getUserMedia({ audio: {
            echoCancellation: false, noiseSuppression: false, autoGainControl: false, latency: 0 } });
        input = context.createMediaStreamSource(stream);
        playing = { stop: () => { input.disconnect(); stream.getTracks().forEach((t) => t.stop()); } };
    } else {
        input = new AudioBufferSourceNode(context, { buffer: audioBufferOf(chosenRecording()), loop: true });
        input.start();
        playing = { stop: () => { input.stop(); input.disconnect(); } };
    }
    input.connect(node);
    input.connect(analyser);
    ui.play.textContent = 'Stop';
}

const start = () => play().catch((error) => {
    stop();
    say(`Cannot play: ${error.message}`, true);
});

ui.play.addEventListener('click', () => (playing ? stop() : start()));

// Another source chosen while playing plays at once.
for (const radio of document.querySelectorAll('input[name=source]')) {
    radio.addEventListener('change', () => {
        ui.microphoneHint.hidden = chosenSource() !== 'microphone';
        if (playing) start();
    });
}

// A recording dropped or picked becomes the one that plays.
async function take(file) {
    say(`Reading ${file.name}…`);
    try {
        recording = await decodeRecording(file.name, new Uint8Array(await file.arrayBuffer()), context.sampleRate);
    } catch (error) {
        say(error.message, true);
        return;
    }
    ui.recordingName.textContent = file.name;
    const radio = ui.source('recording');
    radio.disabled = false;
    radio.checked = true;
    radio.dispatchEvent(new Event('change'));
    const seconds = (recording.channels[0].length / recording.sampleRate).toFixed(1);
    say(`${file.name}: ${seconds} s, ${recording.channels.length === 1 ? 'mono' : 'stereo'}, ` +
        `${recording.sampleRate} Hz${recording.exact ? '' : ' (read by the browser, not bit for bit)'}`);
}

ui.pick.addEventListener('change', () => ui.pick.files[0] && take(ui.pick.files[0]));
document.addEventListener('dragover', (event) => {
    event.preventDefault();
    ui.drop.classList.add('over');
});
document.addEventListener('dragleave', () => ui.drop.classList.remove('over'));
document.addEventListener('drop', (event) => {
    event.preventDefault();
    ui.drop.classList.remove('over');
    const file = event.dataTransfer?.files[0];
    if (file) take(file);
});

// The factory presets set every parameter, as a DAW's preset menu does.
for (const preset of presets) ui.preset.append(new Option(preset.name, preset.name));
ui.preset.addEventListener('change', async () => {
    const preset = presets.find((p) => p.name === ui.preset.value);
    if (!preset) return;
    await node.setParameterValues(Object.fromEntries(
        Object.entries(preset.values).map(([id, value]) => [id, { id, value, normalized: false }])));
    say(`${preset.name}: ${preset.sound}`);
});

ui.bypass.checked = await node.getBypass();
ui.bypass.addEventListener('change', () => node.setBypass(ui.bypass.checked));

ui.download.addEventListener('click', async () => {
    const chosen = chosenRecording();
    ui.download.disabled = true;
    say(`Rendering ${chosen.name}…`);
    try {
        const wav = await renderToWav(chosen, await node.getState());
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
        link.download = downloadName(chosen === riff ? 'dry-riff' : chosen.name);
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 60000);
        say(`Rendered ${chosen.name} to ${link.download}`);
    } catch (error) {
        say(`Cannot render ${chosen.name}: ${error.message}`, true);
    } finally {
        ui.download.disabled = false;
    }
});

ui.editor.append(await wam.createGui());
say('Ready: press Play.');
document.body.dataset.ready = 'true';

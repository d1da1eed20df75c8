// The module's editor, as the SDK's createGui loads it (createElement): the
// native editor's 960 x 540 window, the twelve-frame picture show behind the
// Fuzz knob, and beside the knob the other parameters as plain controls, in
// the order hosts list them, as the app's parameter window shows them.
//
// The editor asks the node for the parameters' values and the beat count on
// every tick of its timer: a host or automation moving a parameter moves the
// control, and the beats the worklet counts step the pictures.

import { drawKnob } from './KnobLook.js';
import { dragPosition, endAngle, startAngle } from './FuzzKnob.js';
import { pictureShow, tick, tickMilliseconds } from './PictureShow.js';
import { parameters } from './parameters.js';

const width = 960;
const height = 540;
const knobArea = { x: Math.trunc((width - 200) / 2), y: Math.trunc((height - 200) / 2), width: 200, height: 200 };
const fuzz = parameters.find((p) => p.id === 'Fuzz');
const fuzzPosition = (value) => (value - fuzz.minValue) / (fuzz.maxValue - fuzz.minValue);

const frameUrls = Array.from({ length: 12 },
    (_, i) => new URL(`./frames/frame${String(i).padStart(3, '0')}.png`, import.meta.url).href);

// A picture decoded and scaled to the window once, when the editor opens, so
// that painting draws it pixel for pixel. One that does not load stays in
// its place as null: the show steps through it and paints nothing behind the
// knob while it is current.
async function loadFrame(url) {
    try {
        const response = await fetch(url);
        if (!response.ok) return null;
        return await createImageBitmap(await response.blob(),
            { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
    } catch {
        return null;
    }
}

const style = `
:host { display: inline-block; position: relative; width: ${width}px; height: ${height}px; overflow: hidden;
    font: 13px sans-serif; user-select: none; }
canvas { position: absolute; left: 0; top: 0; }
form { position: absolute; right: 16px; top: 16px; width: 270px; padding: 8px 12px; display: grid;
    grid-template-columns: auto 1fr 3em; gap: 6px 8px; align-items: center;
    background: rgba(255, 255, 255, 0.85); border-radius: 6px; }
label { white-space: nowrap; }
output { text-align: right; font-variant-numeric: tabular-nums; }
`;

// The text a knob's or the tempo's value shows: one digit after the point
// for the knobs, whole numbers for the tempo.
const valueText = (info, value) => (info.type === 'float' ? value.toFixed(1) : String(Math.round(value)));

class GravelhoundEditor extends HTMLElement {
    constructor(node, frames, beatCount, values) {
        super();
        this._node = node;
        this._frames = frames;
        this._show = pictureShow(beatCount);
        this._fuzz = values[fuzz.id].value;
        this._drag = null;
        this._waiting = false;
        // The number of the last request for values, and per parameter the
        // request after which the editor itself last set it: an answer asked
        // before that would move the control back.
        this._asked = 0;
        this._setAfter = {};
        this._controls = {};

        const root = this.attachShadow({ mode: 'open' });
        root.innerHTML = `<style>${style}</style><canvas width="${width}" height="${height}"></canvas><form></form>`;
        this._canvas = root.querySelector('canvas');
        this._context = this._canvas.getContext('2d');
        this._context.imageSmoothingQuality = 'high';
        for (const info of parameters.filter((p) => p !== fuzz)) {
            this._addControl(root.querySelector('form'), info);
            this._display(info.id, values[info.id].value);
        }
        this._listenToKnob();
    }

    connectedCallback() {
        this._paint();
        this._timer = setInterval(() => this._tick(), tickMilliseconds);
    }

    disconnectedCallback() {
        clearInterval(this._timer);
    }

    _set(id, value) {
        this._setAfter[id] = this._asked;
        this._node.setParameterValues({ [id]: { id, value, normalized: false } });
    }

    _addControl(form, info) {
        const label = document.createElement('label');
        label.textContent = info.label;
        const input = document.createElement('input');
        input.name = info.id;
        const output = document.createElement('output');
        if (info.type === 'boolean') {
            input.type = 'checkbox';
            input.addEventListener('input', () => this._set(info.id, input.checked ? 1 : 0));
        } else {
            Object.assign(input, { type: 'range', min: info.minValue, max: info.maxValue,
                step: info.type === 'int' ? 1 : 'any' });
            input.addEventListener('input', () => {
                output.value = valueText(info, input.valueAsNumber);
                this._set(info.id, input.valueAsNumber);
            });
        }
        label.htmlFor = input.id = `parameter-${info.id}`;
        form.append(label, input, output);
        this._controls[info.id] = { info, input, output };
    }

    // A control showing the value.
    _display(id, value) {
        const { info, input, output } = this._controls[id];
        if (info.type === 'boolean') {
            input.checked = value > 0.5;
        } else {
            input.value = value;
            output.value = valueText(info, value);
        }
    }

    // The knob's area takes the drag, as the native knob's bounds do: up
    // raises Fuzz and down lowers it; a double-click, or a click with Alt
    // held, returns it to its default.
    _listenToKnob() {
        const inKnob = ({ offsetX: x, offsetY: y }) => x >= knobArea.x && x < knobArea.x + knobArea.width
            && y >= knobArea.y && y < knobArea.y + knobArea.height;
        const setPosition = (p) => {
            this._fuzz = fuzz.minValue + p * (fuzz.maxValue - fuzz.minValue);
            this._set(fuzz.id, this._fuzz);
            this._paint();
        };
        this._canvas.addEventListener('pointerdown', (event) => {
            if (!inKnob(event) || event.button !== 0) return;
            if (event.altKey) {
                setPosition(fuzzPosition(fuzz.defaultValue));
                return;
            }
            this._canvas.setPointerCapture(event.pointerId);
            this._drag = { position: fuzzPosition(this._fuzz), y: event.clientY };
        });
        this._canvas.addEventListener('pointermove', (event) => {
            if (this._drag) setPosition(dragPosition(this._drag.position, this._drag.y, event.clientY));
        });
        const release = () => { this._drag = null; };
        this._canvas.addEventListener('pointerup', release);
        this._canvas.addEventListener('pointercancel', release);
        this._canvas.addEventListener('dblclick', (event) => {
            if (inKnob(event)) setPosition(fuzzPosition(fuzz.defaultValue));
        });
    }

    // One tick of the timer. While the node has not answered the last one,
    // ticks pass uncounted: a slow page slows the show, as a late timer
    // slows the native one.
    async _tick() {
        if (this._waiting) return;
        this._waiting = true;
        const asked = ++this._asked;
        const [values, beatCount] = await Promise.all([this._node.getParameterValues(false), this._node.getBeatCount()]);
        this._waiting = false;

        const current = (id) => (asked > (this._setAfter[id] ?? 0) ? values[id]?.value : undefined);
        for (const id in this._controls) {
            const value = current(id);
            if (value !== undefined) this._display(id, value);
        }
        const fuzzValue = this._drag ? undefined : current(fuzz.id);
        const moved = fuzzValue !== undefined && fuzzValue !== this._fuzz;
        if (moved) this._fuzz = fuzzValue;
        const stepped = tick(this._show,
            { followHost: values.BPM_Host.value, bpmMode: values.BPMMode.value, beatCount }, this._frames.length);
        if (moved || stepped) this._paint();
    }

    _paint() {
        const context = this._context;
        context.clearRect(0, 0, width, height);
        const frame = this._frames[this._show.currentFrame];
        if (frame) context.drawImage(frame, 0, 0, width, height);
        drawKnob(context, knobArea, fuzzPosition(this._fuzz), startAngle, endAngle);
    }
}

customElements.define('gravelhound-editor', GravelhoundEditor);

// The SDK's createGui calls this with the module. The show starts from the
// beats counted when the editor opens, so the first beat-locked step comes
// with the next beat.
export async function createElement(wam) {
    const node = wam.audioNode;
    const [frames, beatCount, values] = await Promise.all([
        Promise.all(frameUrls.map(loadFrame)), node.getBeatCount(), node.getParameterValues(false)]);
    return new GravelhoundEditor(node, frames, beatCount, values);
}

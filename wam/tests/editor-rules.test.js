// The editor's rules, under node without a browser: where the knob's look
// puts the pointer, how a drag moves the knob, and when the picture show
// steps.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { dragPosition, endAngle, startAngle } from '../FuzzKnob.js';
import { knobGeometry } from '../KnobLook.js';
import { pictureShow, tick } from '../PictureShow.js';

test('the pointer sweeps clockwise over the top, from 7 to 5 o\'clock', () => {
    const area = { x: 0, y: 0, width: 200, height: 200 };
    for (const [position, x, y] of [[0, 62.38, 151.78], [0.25, 39.13, 80.22], [0.5, 100, 36],
        [0.75, 160.87, 80.22], [1, 137.62, 151.78]]) {
        const { tip } = knobGeometry(area, position, startAngle, endAngle);
        assert.ok(Math.abs(tip.x - x) < 0.01 && Math.abs(tip.y - y) < 0.01, `${position}: ${tip.x}, ${tip.y}`);
    }
    const { body, centre } = knobGeometry(area, 0, startAngle, endAngle);
    assert.deepEqual([body, centre], [{ x: 20, y: 20, width: 160, height: 160 }, { x: 100, y: 100 }]);
});

test('a non-square area gives an elliptical body, the pointer\'s length following the width', () => {
    const { body, centre, tip } = knobGeometry({ x: 10, y: 0, width: 100, height: 300 }, 0.5, startAngle, endAngle);
    assert.deepEqual(body, { x: 20, y: 10, width: 80, height: 280 });
    assert.deepEqual(centre, { x: 60, y: 150 });
    assert.ok(Math.abs(tip.x - 60) < 1e-4 && Math.abs(tip.y - (150 - 32)) < 1e-4, `${tip.x}, ${tip.y}`);
});

test('a drag counts the pointer\'s rise, 250 px for the whole range, and stops at both ends', () => {
    for (const [start, startY, y, position] of [[0, 300, 175, 0.5], [0.5, 300, 350, 0.3], [0.9, 300, 0, 1],
        [0.1, 0, 300, 0], [0.4, 120, 120, 0.4]])
        assert.ok(Math.abs(dragPosition(start, startY, y) - position) < 1e-12, `${start} ${startY} ${y}`);
});

// Ticks as [BPM Auto Mode, BPM Mode, beat count], and the frame after each.
const run = (ticks, frameCount = 12) => {
    const show = pictureShow(ticks[0]?.[2] ?? 0);
    return ticks.map(([followHost, bpmMode, beatCount]) => {
        tick(show, { followHost, bpmMode, beatCount }, frameCount);
        return show.currentFrame;
    });
};

test('beat-locked, the show steps once per change of the count, however far it moved', () => {
    assert.deepEqual(run([[0, 1, 5], [0, 1, 5], [0, 1, 8], [0, 1, 8], [0, 1, 9]]), [0, 0, 1, 1, 2]);
    // The host's switch alone locks it too; a count that wraps still steps.
    assert.deepEqual(run([[1, 0, 2147483647], [1, 0, -2147483648]]), [0, 1]);
});

test('with both switches off (0.5 counts as off) it steps on every sixth tick, frame 11 to frame 0', () => {
    const frames = run(Array.from({ length: 72 }, () => [0.5, 0.5, 0]));
    assert.deepEqual(frames.filter((_, i) => (i + 1) % 6 === 0), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0]);
    assert.ok(frames.every((frame, i) => frame === Math.floor((i + 1) / 6) % 12));
});

test('switching modes: beat-locked steps at once on a moved count; free-running resumes its count', () => {
    const off = [0, 0, 0];
    // Five free-running ticks, the count moving meanwhile; a locked tick
    // steps at once; back to free-running, the next tick is the sixth.
    assert.deepEqual(run([off, off, off, off, [0, 0, 3], [0, 1, 3], [0, 0, 3], [0, 0, 3]]), [0, 0, 0, 0, 0, 1, 2, 2]);
    // With no frames, nothing steps.
    assert.deepEqual(run([[0, 1, 0], [0, 1, 1]], 0), [0, 0]);
});

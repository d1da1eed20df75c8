// The Fuzz knob's travel and its drag, as the native editor's rotary knob
// has them: 288 degrees clockwise from 7 o'clock over the top to 5 o'clock,
// without wrapping, moved by dragging up (higher) and down (lower).

export const startAngle = Math.fround(Math.PI * 1.2);
export const endAngle = Math.fround(Math.PI * 2.8);

// The framework's default drag sensitivity: this many pixels of vertical
// travel sweep the whole range.
const pixelsForFullRange = 250;

// The position (0 to 1) a drag reaches, from the position and the pointer's
// height where it began: the pointer's rise, not where it is, counts, and
// the knob stops at both ends.
export function dragPosition(startPosition, startY, y) {
    return Math.min(1, Math.max(0, startPosition + (startY - y) / pixelsForFullRange));
}

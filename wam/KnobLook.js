// The Fuzz knob's look, drawn on a 2D canvas as the native editor's
// look-and-feel draws it: a cream disc shaded from its top-left corner, a
// faint inner ring, a solid outer ring and a dark-red pointer from the centre.
// Math.fround keeps the arithmetic in single precision, as the native
// drawing's is, so the two put the pointer on the same pixels.

const f = Math.fround;

const bodyLight = '#ffefd5';
const bodyShade = '#f5e5cb';
const innerRing = 'rgba(245, 229, 203, 0.102)'; // alpha byte 26
const outerRing = '#f5e5cb';
const pointer = '#892323'; // brown made darker by 0.2
const quarterTurn = f(1.5707964);

// The body and the pointer for an area { x, y, width, height }, the value's
// position in its range (0 to 1) and the travel's ends, in radians clockwise
// from 12 o'clock. The inset follows the width both ways, so a non-square
// area gives an elliptical body, and the pointer's length the width alone.
export function knobGeometry({ x, y, width, height }, position, startAngle, endAngle) {
    const inset = f(width * f(0.1));
    const body = { x: f(x + inset), y: f(y + inset),
        width: Math.max(0, f(width - f(2 * inset))), height: Math.max(0, f(height - f(2 * inset))) };
    const centre = { x: f(body.x + f(body.width * 0.5)), y: f(body.y + f(body.height * 0.5)) };
    const length = f(body.width * f(0.4));
    // Slider angles start at 12 o'clock, the screen's at 3 o'clock.
    const angle = f(f(f(startAngle) + f(f(position) * f(f(endAngle) - f(startAngle)))) - quarterTurn);
    const tip = { x: f(centre.x + f(length * f(Math.cos(angle)))), y: f(centre.y + f(length * f(Math.sin(angle)))) };
    return { body, centre, tip };
}

// An ellipse's outline, stroked centred on it.
function strokeEllipse(context, { x, y, width, height }, thickness) {
    context.lineWidth = thickness;
    context.beginPath();
    context.ellipse(x + width / 2, y + height / 2, width / 2, height / 2, 0, 0, 2 * Math.PI);
    context.stroke();
}

export function drawKnob(context, area, position, startAngle, endAngle) {
    const { body, centre, tip } = knobGeometry(area, position, startAngle, endAngle);

    // The shading's centre is the body's top-left corner; its radius reaches
    // the bottom-right one.
    const gradient = context.createRadialGradient(body.x, body.y, 0, body.x, body.y, Math.hypot(body.width, body.height));
    gradient.addColorStop(0, bodyLight);
    gradient.addColorStop(1, bodyShade);
    context.fillStyle = gradient;
    context.beginPath();
    context.ellipse(centre.x, centre.y, body.width / 2, body.height / 2, 0, 0, 2 * Math.PI);
    context.fill();

    context.strokeStyle = innerRing;
    strokeEllipse(context, { x: body.x + 2, y: body.y + 2,
        width: Math.max(0, body.width - 4), height: Math.max(0, body.height - 4) }, 1.5);
    context.strokeStyle = outerRing;
    strokeEllipse(context, body, 2);

    // Last, over the body and both rings; square-ended, as the native line.
    context.strokeStyle = pointer;
    context.lineWidth = 5;
    context.lineCap = 'butt';
    context.beginPath();
    context.moveTo(centre.x, centre.y);
    context.lineTo(tip.x, tip.y);
    context.stroke();
}

// The value a parameter holds, and the chain reads, for a value a host sets,
// to the bit. In every other format the framework's parameters hold it, and a
// value passes through its 0-to-1 form in single precision on the way: Tone
// set to 6.5 is held as 6.49999952. The same steps here hand the chain the
// same float for the same knob, so that the module sounds as the others do.
//
// A value outside the range is held at its end, a switch is off or on (from
// the middle up), and the tempo is whole (halves to even).

const f = Math.fround;

const clampToUnit = (p) => (p < 0 ? 0 : p > 1 ? 1 : p);

const roundHalfToEven = (x) => {
    const down = Math.floor(x);
    const rest = x - down;
    return rest > 0.5 || (rest === 0.5 && down % 2 !== 0) ? down + 1 : down;
};

// A parameter's range as the framework maps it, in single precision: plain to
// proportion, proportion to plain, and the nearest legal plain value.
function rangeOf(info) {
    const start = f(info.minValue);
    const end = f(info.maxValue);
    const length = f(end - start);
    const withinRange = (v) => (v < start ? start : v > end ? end : v);

    if (info.type === 'int') {
        return {
            toProportion: (v) => clampToUnit(f(f(v - start) / length)),
            fromProportion: (p) => withinRange(f(f(p * length) + start)),
            snap: (v) => f(roundHalfToEven(withinRange(v))),
        };
    }

    const interval = info.type === 'boolean' ? 1 : 0;
    return {
        toProportion: (v) => clampToUnit(f(f(v - start) / length)),
        fromProportion: (p) => f(start + f(length * p)),
        snap: (v) => {
            const stepped = interval > 0 ? f(start + f(interval * Math.floor(f(f(f(v - start) / interval) + 0.5)))) : v;
            return stepped <= start ? start : stepped >= end ? end : stepped;
        },
    };
}

// What a parameter of this info holds once a host sets it to value, plain
// or normalised; NaN when the value is no number, which a caller ignores.
export default function heldValue(info, value, normalized = false) {
    const given = f(Number(value));
    if (Number.isNaN(given)) return NaN;

    const range = rangeOf(info);
    const toNormalised = (v) => range.toProportion(range.snap(v));
    const fromNormalised = (p) => range.snap(range.fromProportion(clampToUnit(p)));

    // A switch keeps the normalised value it is given; the others keep it
    // as a plain value, and hand it back normalised again.
    const proportion = normalized ? given : toNormalised(given);
    const kept = info.type === 'boolean' ? proportion : toNormalised(fromNormalised(proportion));
    return fromNormalised(kept);
}

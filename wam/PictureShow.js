// When the picture behind the knob steps to the next frame: on each tick of
// a 16 ms timer, either when the beat clock's count has changed since the
// last tick (with either tempo switch on), or on every sixth tick (both off).
// A tick steps at most once, however far the count moved: the show follows
// beats, not beat counts.

export const tickMilliseconds = 16;
const ticksPerFreeRunningStep = 6;

// A show starting at frame 0 with the count as it is when the view opens.
export function pictureShow(beatCount) {
    return { currentFrame: 0, lastBeatCount: beatCount, freeRunTicks: 0 };
}

// One tick: the switches' plain values (on above 0.5; the host's switch is
// asked first) and the count now. Changes the show in place and tells
// whether it stepped.
export function tick(show, { followHost, bpmMode, beatCount }, frameCount) {
    if (followHost > 0.5 || bpmMode > 0.5) {
        if (beatCount === show.lastBeatCount) return false;
        show.lastBeatCount = beatCount;
    } else {
        if (++show.freeRunTicks < ticksPerFreeRunningStep) return false;
        show.freeRunTicks = 0;
    }
    if (frameCount === 0) return false;
    show.currentFrame = (show.currentFrame + 1) % frameCount;
    return true;
}

// A clock for the audio worklet, which has no performance.now(): a worker
// that keeps the time in shared memory the worklet reads, spinning, so that
// the time read is never older than one turn of its loop. Beside the time,
// in milliseconds, it keeps the smallest step the browser's time took (the
// browser coarsens it) and the turns its loop has made: a quantum in which
// they did not change ran while the worker was off its core, and its time
// cannot be told. The page ends the worker when the measurement is done.

onmessage = ({ data: shared }) => {
    const clock = new Float64Array(shared); // time, step, turns
    postMessage('ticking');
    let last = performance.now();
    clock[1] = Infinity;
    for (let turns = 1; ; ++turns) {
        const now = performance.now();
        if (now !== last) {
            clock[1] = Math.min(clock[1], now - last);
            last = now;
        }
        clock[0] = now;
        clock[2] = turns;
    }
};

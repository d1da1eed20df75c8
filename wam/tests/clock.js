// A clock for the audio worklet, which has no performance.now(): a worker
// that keeps the time, in milliseconds, in shared memory the worklet reads.
// It spins, so that the time read is never older than one turn of its loop;
// the page ends it when the measurement is done.

onmessage = ({ data: shared }) => {
    const now = new Float64Array(shared);
    postMessage('ticking');
    for (;;) now[0] = performance.now();
};

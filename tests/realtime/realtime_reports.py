#!/usr/bin/env python3
"""What the RealtimeSanitizer reports from the module's entry points, held to
the list below.

Runs each case of a harness built with -fsanitize=realtime, which calls an
entry point (the VST3 process call, the LV2 run, the CLAP process call) from a function marked
non-blocking as a host's audio thread calls it (the app's callback has a
driver of its own, app_callback_reports.py, which uses the list here), with the sanitizer told to go on after each
report. Every report is matched to one entry of KNOWN by the call it stopped
and a function on its stack; the test passes only when each case reports
exactly the entries listed for it. A report that matches nothing is a new
violation; an entry a case no longer reports has been mended, and the list
must say so. Each case's counts are printed: the sanitizer's total of reports
(every occurrence, before it folds equal stacks), over the blocks played.

    realtime_reports.py HARNESS
"""

import os
import re
import subprocess
import sys

BLOCKS = 400

# The violations that remain, each named by the first of these functions
# found on its stack, counted from the call it stopped: each is the
# framework's, and why it stays is said beside it.
LOCK = ("pthread_mutex_lock", "pthread_mutex_unlock")
KNOWN = [
    # The tests' own, made to prove the sanitizer is watching.
    ("deliberate allocation", ("malloc", "free"), ("allocateOnTheAudioThread", "allocateInTheRealtimeSection")),
    # The dynamic thread-local storage of a module the host loaded after it
    # started: glibc allocates a thread's block the first time the thread
    # touches a thread-local variable of the module, here the VST3 client's
    # flag in its parameter changes. Once for each audio thread.
    ("module's thread-local storage, on the thread's first parameter change", ("malloc",), ("allocate_dtv_entry",)),
    # The editor's knob is the parameter's listener through its slider
    # attachment, which hears a host's change on the audio thread, asks
    # whether it is on the message thread (a lock), and asks that thread to
    # move the knob: the message queue's lock, its array's growth and a byte
    # written to its pipe, once per change while no earlier request waits.
    ("editor knob's request to the message thread", LOCK + ("malloc", "realloc", "write"),
     ("InternalMessageQueue::postMessage", "ParameterAttachment::parameterValueChanged")),
    # Each host change is set on the parameter with the framework's
    # setValueNotifyingHost, which calls its listeners under the listener
    # list's lock, and the parameter tree's adapter passes it on to the
    # tree's listeners under its own. Twice each per change. (Where the
    # compiler made the parameter's release of its lock a tail call, the
    # stack shows the client's call of setValueNotifyingHost instead.)
    ("parameter tree adapter's listener lock", LOCK, ("ParameterAdapter::LockedListeners",)),
    ("parameter's listener lock", LOCK,
     ("AudioProcessorParameter::sendValueChangedMessageToListeners", "juce::setValueAndNotifyIfChanged")),
    # The VST3 client holds the processor's callback lock around each
    # processBlock, so that the message thread can keep the audio thread out
    # (uncontended unless it does). Once per block.
    ("client's callback lock", LOCK, ("JuceVST3Component::processAudio",)),
    # The app's callback passes through the framework's audio devices and its
    # standalone holder, each taking a lock of its own once per callback: the
    # JACK device's callback lock, the device manager's, the MIDI collector's,
    # and the processor player's own with the processor's callback lock
    # inside it. The device manager also sizes its scratch buffer on its first
    # callback. Going round them takes an app holder of our own.
    ("device manager's scratch buffer, sized in the first callback", ("malloc",), ("AudioBuffer<float>::setSize",)),
    ("MIDI collector's lock", LOCK, ("MidiMessageCollector::removeNextBlockOfMessages",)),
    ("player's lock and the processor's callback lock", LOCK, ("AudioProcessorPlayer::audioDeviceIOCallbackWithContext",)),
    ("device manager's callback lock", LOCK, ("AudioDeviceManager::audioDeviceIOCallbackInt",)),
    ("JACK device's callback lock", LOCK, ("JackAudioIODevice::process",)),
]

CHANGES = {"client's callback lock", "parameter's listener lock", "parameter tree adapter's listener lock"}
CASES = {
    "Vst3Process.ADeliberateAllocationIsSeen": {"deliberate allocation"},
    "Vst3Process.KnobsStillAllocateNothing": {"client's callback lock"},
    "Vst3Process.KnobsMovingEveryBlockAllocateNothing":
        CHANGES | {"module's thread-local storage, on the thread's first parameter change"},
    "Vst3Process.KnobsMovingWithTheEditorOpenAllocateNothing":
        CHANGES | {"module's thread-local storage, on the thread's first parameter change",
                   "editor knob's request to the message thread"},
    # Our own LV2 and CLAP clients set a host's values without the
    # framework's listeners and take no callback lock: nothing at all. (The
    # LV2's first run, given new values, settles the chain once: work, not a
    # violation.)
    "Lv2Run.KnobsStillAllocateNothing": set(),
    "Lv2Run.KnobsMovingEveryRunAllocateNothing": set(),
    "Lv2Run.KnobsMovingWithTheEditorOpenAllocateNothing": set(),
    "ClapProcess.KnobsStillAllocateNothing": set(),
    "ClapProcess.KnobsMovingEveryBlockAllocateNothing": set(),
    "ClapProcess.KnobsMovingWithTheEditorOpenAllocateNothing": set(),
}

# The app's JACK callback (app_callback_reports.py), with a knob moving: the
# app's knobs move on the message thread and add nothing here.
APP = {"deliberate allocation", "device manager's scratch buffer, sized in the first callback", "MIDI collector's lock",
       "player's lock and the processor's callback lock", "device manager's callback lock",
       "JACK device's callback lock"}

REPORT = re.compile(r"==\d+==ERROR: RealtimeSanitizer: [\w-]+\n(.*?)\n\n", re.S)
STOPPED = re.compile(r"(?:unsafe function|blocking function) `([^`]+)`")


def reports(output):
    """Each report: the call stopped, and the functions on its stack."""
    for match in REPORT.finditer(output + "\n\n"):
        text = match.group(1)
        stopped = STOPPED.search(text)
        frames = re.findall(r"^\s+#\d+ 0x[0-9a-f]+ in (.+?)(?: /| \(|$)", text, re.M)
        yield (stopped.group(1) if stopped else "?"), frames, text


def name_of(stopped, frames):
    """The entry of the nearest function on the stack that names one."""
    for frame in frames:
        for name, calls, markers in KNOWN:
            if any(marker in frame for marker in markers):
                return name if stopped in calls else None
    return None


def hold_to_the_list(case, output, expected, blocks=None):
    """The failures of one case's output against the entries listed for it,
    after printing what it reported, and how often."""
    failures, found = [], set()
    for stopped, frames, text in reports(output):
        name = name_of(stopped, frames)
        if name is None:
            failures.append("%s: a violation not on the list:\n%s" % (case, text))
        else:
            found.add(name)
    stats = re.search(r"Total error count: (\d+)", output)
    total = int(stats.group(1)) if stats else 0
    print("%s: %d reports in all%s, of: %s" % (case, total, " (%.2f a block, of %d)" % (total / blocks, blocks) if blocks else "",
                                                ", ".join(sorted(found)) or "none"))
    for name in expected - found:
        failures.append("%s: no longer reports '%s': take it off the list" % (case, name))
    return failures


def main():
    harness = sys.argv[1]
    failures = []
    for case, expected in CASES.items():
        run = subprocess.run(
            [harness, "--gtest_filter=" + case], capture_output=True, text=True,
            env=dict(os.environ, RTSAN_OPTIONS="halt_on_error=0:print_stats_on_exit=1"))
        output = run.stdout + run.stderr
        if run.returncode != 0 and "[  PASSED  ] 1 test" not in output:
            failures.append("%s: the harness failed (exit %d):\n%s" % (case, run.returncode, output[-3000:]))
            continue
        failures += hold_to_the_list(case, output, expected, BLOCKS)

    if failures:
        sys.exit("failed:\n" + "\n".join(failures))


if __name__ == "__main__":
    main()

// The threads a host runs at once: the audio thread processing, another thread
// saving and restoring state, automation moving parameters, and the editor's
// timer reading the beat count and the tempo switches. Built with
// ThreadSanitizer, this test fails on any data race among them.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "ProcessorHarness.h"
#include "plugin/Parameters.h"

TEST (Concurrency, AudioStateAutomationAndEditorReadsRunTogether)
{
    GravelhoundAudioProcessor p;
    harness::FakePlayHead playHead;
    playHead.bpm = 480.0;
    p.setPlayHead (&playHead);
    harness::setPlain (p, "BPMMode", 1.0f);
    p.prepareToPlay (48000.0, 256);
    const auto beatsAfterPreparing = p.beatCounter.load();

    constexpr int blocks = 3000;
    std::atomic<bool> audioDone { false };
    bool finite = true;

    std::thread audio ([&]
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            auto buffer = harness::testSignal (2, 256, 48000.0);
            p.processBlock (buffer, midi);
            finite = finite && harness::allFinite (buffer);
        }
        audioDone = true;
    });

    std::thread state ([&]
    {
        while (! audioDone)
        {
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            p.setStateInformation (saved.getData(), (int) saved.getSize());
        }
    });

    std::thread automation ([&]
    {
        std::mt19937 random (7);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        const auto& parameters = p.getParameters();
        while (! audioDone)
            parameters[(int) (random() % (unsigned) parameters.size())]->setValueNotifyingHost (value (random));
    });

    // The editor's timer, as it reads the processor on the message thread.
    int lastBeat = p.beatCounter.load();
    bool beatsNeverWentBack = true;
    int lockedTicks = 0;
    while (! audioDone)
    {
        const auto beat = p.beatCounter.load();
        beatsNeverWentBack = beatsNeverWentBack && beat >= lastBeat;
        lastBeat = beat;
        if (isSwitchOn (p.parameters.getRawParameterValue ("BPM_Host")->load())
            || isSwitchOn (p.parameters.getRawParameterValue ("BPMMode")->load()))
            ++lockedTicks;
        std::this_thread::yield();
    }

    audio.join();
    state.join();
    automation.join();

    EXPECT_TRUE (finite);
    EXPECT_TRUE (beatsNeverWentBack);
    EXPECT_GT (p.beatCounter.load(), beatsAfterPreparing);
    RecordProperty ("beat_locked_timer_ticks", lockedTicks);
}

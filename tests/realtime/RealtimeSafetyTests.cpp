// The audio thread allocates nothing and blocks on nothing, whatever the
// settings, rates, block sizes and sample values.
//
// In every build the replaced allocation functions count what processBlock
// asks of the heap. In the RealtimeSanitizer build the block is processed from
// a function marked non-blocking as well, so the sanitizer stops the test at
// the first allocation, lock, system call or other blocking call anywhere below
// it, including inside the C library.

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <limits>

#include "../ProcessorHarness.h"
#include "AudioThread.h"

namespace
{
    void processOnTheAudioThread (GravelhoundAudioProcessor& p, juce::AudioBuffer<float>& buffer,
                                  juce::MidiBuffer& midi) AUDIO_THREAD_CONTEXT
    {
        p.processBlock (buffer, midi);
    }

    // Every kind of value a misbehaving source could deliver.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::array<float, 14> extremeSamples { 0.0f, 1.0f, -1.0f, 1.0e30f, -1.0e30f, FLT_MAX, -FLT_MAX,
                                                 FLT_MIN, 1.0e-40f, -1.0e-40f, inf, -inf,
                                                 std::numeric_limits<float>::quiet_NaN(), 0.25f };

    void fillWithExtremes (juce::AudioBuffer<float>& buffer, int offset)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, extremeSamples[(size_t) (i + offset + 5 * c) % extremeSamples.size()]);
    }

    void setKnobs (GravelhoundAudioProcessor& p, float normalised)
    {
        for (auto* id : { "Fuzz", "BPM", "Tone", "Bass", "Gate", "Bias" })
            p.parameters.getParameter (id)->setValueNotifyingHost (normalised);
    }
}

TEST (Realtime, ProcessBlockNeitherAllocatesNorBlocks)
{
    GravelhoundAudioProcessor p;
    harness::FakePlayHead playHead;
    juce::MidiBuffer midi;

    const int blockSizes[] { 1, 7, 64, 512, 4096 };
    const double rates[] { 8000.0, 44100.0, 48000.0, 96000.0, 192000.0 };

    for (const auto rate : rates)
    {
        for (const auto knobs : { 0.0f, 1.0f })
        {
            // Preparing may allocate (the warm-up buffer); only blocks are watched.
            setKnobs (p, knobs);
            p.prepareToPlay (rate, 4096);

            for (int switches = 0; switches < 16; ++switches)
            {
                harness::setPlain (p, "BPMMode", (switches & 1) ? 1.0f : 0.0f);
                harness::setPlain (p, "BPM_Host", (switches & 2) ? 1.0f : 0.0f);
                harness::setPlain (p, "GlassyCleans", (switches & 4) ? 1.0f : 0.0f);
                playHead.bpm = 300.0;
                playHead.hasPosition = (switches & 8) != 0;
                p.setPlayHead (&playHead);

                for (const auto blockSize : blockSizes)
                {
                    SCOPED_TRACE (::testing::Message() << rate << " Hz, knobs " << knobs << ", switches " << switches
                                                       << ", block " << blockSize);
                    juce::AudioBuffer<float> buffer (2, blockSize);
                    fillWithExtremes (buffer, switches);

                    const allocations::CountAllocations counter;
                    processOnTheAudioThread (p, buffer, midi);
                    ASSERT_EQ (counter.count(), 0u);
                }
            }
        }
    }
}

TEST (Realtime, TheAllocationCounterSeesAnAllocation)
{
    // Without this the test above could pass with the counter switched off.
    static int* volatile escaped = nullptr;
    const allocations::CountAllocations counter;
    escaped = new int (3);
    delete escaped;
    EXPECT_EQ (counter.count(), 2u);
}

TEST (Realtime, TakingOverAStateRestoredWhilePlayingNeitherAllocatesNorBlocks)
{
    // A host opens a project while the audio thread plays: the state settles
    // on the restoring thread, again and again here, and the audio thread
    // takes each settled state over at the start of a block.
    GravelhoundAudioProcessor source;
    harness::setPlain (source, "Fuzz", 11.0f);
    harness::setPlain (source, "Bias", 8.0f);
    harness::setPlain (source, "GlassyCleans", 1.0f);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    GravelhoundAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    const auto counts = audioThread::play (300, [&] (int) { buffer.clear(); },
                                           [&] (int) { processOnTheAudioThread (p, buffer, midi); },
                                           [&] { p.setStateInformation (blob.getData(), (int) blob.getSize()); });
    for (size_t block = 0; block < counts.size(); ++block)
        ASSERT_EQ (counts[block], 0u) << "block " << block;

    // The block after a restore plays from the settled state, exactly as an
    // instance given the values before it was prepared.
    GravelhoundAudioProcessor before;
    before.setStateInformation (blob.getData(), (int) blob.getSize());
    before.prepareToPlay (48000.0, 512);
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    juce::AudioBuffer<float> expected (2, 512);
    expected.clear();
    buffer.clear();
    before.processBlock (expected, midi);
    const allocations::CountAllocations counter;
    processOnTheAudioThread (p, buffer, midi);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (harness::identical (buffer, expected));
}

/*
 * Feeds silent blocks to the processor and checks how many beats it counts and how many samples
 * are left towards the next one. The helpers at the top prepare a processor, clear what the
 * warm-up counted, and push a given number of samples through processBlock. The tests read
 * beatCounter and beatSampleAccumulator straight from the processor, so expected values follow
 * from sample rate times 60 over tempo. Settings go in before the samples, since the count depends
 * on the tempo in force when a block runs.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ProcessorHarness.h"

using harness::FakePlayHead;
using harness::setPlain;

namespace
{
    // Prepared at the given rate, then with the clock emptied so that counting
    // starts from nothing.
    void prepareFromZero (GravelhoundAudioProcessor& p, double sampleRate)
    {
        // The order matters: prepareToPlay runs a warm-up that itself counts beats, so clearing
        // the two fields first would leave its beats in the result.
        p.prepareToPlay (sampleRate, 512);
        p.beatCounter = 0;
        p.beatSampleAccumulator = 0.0;
    }

    // Host tempo switched on and taken from the given play-head.
    void followHostTempo (GravelhoundAudioProcessor& p, FakePlayHead& playHead, double bpm)
    {
        // The processor keeps the pointer, so the play-head must outlive the processing, and a
        // later change to its bpm takes effect in the next block. Preparing comes last to wipe the
        // warm-up's beats.
        playHead.bpm = bpm;
        p.setPlayHead (&playHead);
        setPlain (p, "BPM_Host", 1.0f);
        prepareFromZero (p, 48000.0);
    }

    void processSamples (GravelhoundAudioProcessor& p, int numSamples)
    {
        // Tests pass far more samples here than the 512 announced to prepareToPlay, so
        // processBlock has to cope with oversized blocks.
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }
}

TEST (BeatClock, FirstBeatAt120BpmAnd48kLandsInBlock47)
{
    GravelhoundAudioProcessor p;
    prepareFromZero (p, 48000.0);

    // At the default 120 BPM a beat is 24000 samples. 46 blocks give 23552, still short of it; the
    // 47th gives 24064, one beat with 64 left over.
    for (int block = 1; block <= 46; ++block)
        processSamples (p, 512);
    EXPECT_EQ (p.beatCounter.load(), 0);

    processSamples (p, 512);
    EXPECT_EQ (p.beatCounter.load(), 1);
    EXPECT_EQ (p.beatSampleAccumulator, 64.0);
}

TEST (BeatClock, WarmUpCountsLikeAnyBlockAndNothingResetsTheCount)
{
    GravelhoundAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    // 5 beats of 24000 plus 2880 make 122880 samples, or 240 blocks of 512. Preparing again adds
    // the same amount to what is there, hence 10 beats and 5760.
    EXPECT_EQ (p.beatCounter.load(), 5);
    EXPECT_EQ (p.beatSampleAccumulator, 2880.0);

    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (p.beatCounter.load(), 10);
    EXPECT_EQ (p.beatSampleAccumulator, 5760.0);
}

TEST (BeatClock, TempoComesFromTheHostOnlyWhenAskedAndAvailable)
{
    struct Case
    {
        const char* name;
        bool hostSwitch;
        bool hasPlayHead;
        bool hasPosition;
        // Empty means the play-head has a position but reports no tempo. That case expects 120,
        // whereas an unusable tempo such as zero falls back to the parameter.
        std::optional<double> hostBpm;
        double expectedTempo;
    };

    // The "BPM" parameter is 90 throughout.
    const Case cases[] = {
        { "host tempo used",              true,  true,  true,  120.5, 120.5 },
        { "position without tempo",       true,  true,  true,  {},    120.0 },
        { "switch off",                   false, true,  true,  150.0, 90.0 },
        { "no play-head",                 true,  false, true,  150.0, 90.0 },
        { "no position",                  true,  true,  false, 150.0, 90.0 },
        { "host tempo zero",              true,  true,  true,  0.0,   90.0 },
        { "host tempo negative",          true,  true,  true,  -60.0, 90.0 },
        { "host tempo too small for float", true, true, true,  1.0e-50, 90.0 },
    };

    for (const auto& c : cases)
    {
        GravelhoundAudioProcessor p;
        FakePlayHead playHead;
        playHead.bpm = c.hostBpm;
        playHead.hasPosition = c.hasPosition;
        if (c.hasPlayHead)
            p.setPlayHead (&playHead);

        setPlain (p, "BPM", 90.0f);
        setPlain (p, "BPM_Host", c.hostSwitch ? 1.0f : 0.0f);
        prepareFromZero (p, 48000.0);

        processSamples (p, 100000);

        // The tempo is narrowed to float as the processor uses it, which is also why 1.0e-50
        // counts as zero. At 90 BPM a beat is 32000 samples, so 100000 samples give 3 beats and
        // leave 4000.
        const double beat = 48000.0 * 60.0 / (double) (float) c.expectedTempo;
        const auto whole = (int) (100000.0 / beat);
        EXPECT_EQ (p.beatCounter.load(), whole) << c.name;
        EXPECT_NEAR (p.beatSampleAccumulator, 100000.0 - whole * beat, 1.0e-6) << c.name;
    }
}

TEST (BeatClock, BpmZeroStopsTheClockWithoutAccumulating)
{
    GravelhoundAudioProcessor p;
    setPlain (p, "BPM", 0.0f);
    prepareFromZero (p, 48000.0);

    processSamples (p, 100000);
    EXPECT_EQ (p.beatCounter.load(), 0);
    EXPECT_EQ (p.beatSampleAccumulator, 0.0);

    // Exactly one beat's worth follows. Had the stopped clock stored its 100000 samples, the count
    // here would be 5.
    setPlain (p, "BPM", 120.0f);
    processSamples (p, 24000);
    EXPECT_EQ (p.beatCounter.load(), 1);
}

TEST (BeatClock, AShorterBeatCountsTheBacklogAtOnce)
{
    GravelhoundAudioProcessor p;
    setPlain (p, "BPM", 1.0f);
    prepareFromZero (p, 48000.0);
    // At 1 BPM a beat is 2880000 samples, so these stay as backlog. With the next block they make
    // 100512, which holds 17 beats of 5760.
    processSamples (p, 100000);
    EXPECT_EQ (p.beatCounter.load(), 0);

    setPlain (p, "BPM", 500.0f); // 5760 samples a beat
    processSamples (p, 512);
    EXPECT_EQ (p.beatCounter.load(), 17);
}

TEST (BeatClock, CounterWrapsLikeTwosComplement)
{
    GravelhoundAudioProcessor p;
    prepareFromZero (p, 48000.0);
    p.beatCounter = std::numeric_limits<std::int32_t>::max();
    processSamples (p, 24000);
    EXPECT_EQ (p.beatCounter.load(), std::numeric_limits<std::int32_t>::min());
}

TEST (BeatClock, AbsurdHostTempiCannotStallTheAudioThread)
{
    for (double bpm : { std::numeric_limits<double>::infinity(), 1.0e300, 1.0e30 })
    {
        GravelhoundAudioProcessor p;
        FakePlayHead playHead;
        followHostTempo (p, playHead, bpm);

        processSamples (p, 512);
        // At most one beat per sample.
        EXPECT_EQ (p.beatCounter.load(), 512) << bpm;
    }

    // Hours of near-zero tempo, then an enormous one: the backlog is spread
    // over several blocks instead of being counted in one go.
    GravelhoundAudioProcessor p;
    FakePlayHead playHead;
    followHostTempo (p, playHead, 1.0e-30);
    // Set after followHostTempo, which clears the accumulator. At one sample a beat about 1.0e12
    // beats are then due, but one block counts no more than 1048576.
    p.beatSampleAccumulator = 1.0e12;

    playHead.bpm = std::numeric_limits<double>::infinity();
    processSamples (p, 512);
    EXPECT_EQ (p.beatCounter.load(), 1 << 20);
}

TEST (BeatClock, TheHostsBypassedPathCountsNoBeatsAndLeavesTheAudio)
{
    // A VST3 host's bypass makes the client call processBlockBypassed instead
    // of processBlock: a minute at 500 BPM must leave the clock untouched.
    GravelhoundAudioProcessor p;
    setPlain (p, "BPMMode", 1.0f);
    setPlain (p, "BPM", 500.0f);
    prepareFromZero (p, 48000.0);

    auto buffer = harness::testSignal (2, 48000 * 60, 48000.0);
    const auto input = buffer;
    juce::MidiBuffer midi;
    p.processBlockBypassed (buffer, midi);

    EXPECT_EQ (p.beatCounter.load(), 0);
    EXPECT_EQ (p.beatSampleAccumulator, 0.0);
    EXPECT_TRUE (harness::identical (buffer, input));

    // The same minute through the normal path gives 2880000 / 5760 = 500 beats, which shows that
    // the settings would have counted had the bypassed path run the clock.
    processSamples (p, 48000 * 60);
    EXPECT_EQ (p.beatCounter.load(), 500);
}

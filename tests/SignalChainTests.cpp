/*
 * Renders a generated signal through whole plugin processors and checks both the audio and the
 * filter state they hold. The usual path is to construct a processor, set parameters by plain
 * value, prepare it and then process blocks. That order matters, because preparing warms the
 * filters up on silence with the settings in place at that moment. Comparisons between processors
 * are mostly exact to the bit, while the scalar model and the older recording get a bound of 1e-5.
 * The tests construct their own processors, so no filter state passes from one test to the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "ProcessorHarness.h"
#include "RecordedSound.h"
#include "ScalarChainModel.h"

using harness::setPlain;

namespace
{
    constexpr double rate = 48000.0;

    // The signal is generated anew on each call and processed in place, while p keeps its state
    // from call to call. It is always generated for 48 kHz, even when p was prepared at another
    // rate.
    juce::AudioBuffer<float> render (GravelhoundAudioProcessor& p, int blockSize, int samples = 24000, int channels = 2)
    {
        auto buffer = harness::testSignal (channels, samples, rate);
        harness::processInBlocks (p, buffer, blockSize);
        return buffer;
    }

    // Exact comparison: negative zero counts as zero, a NaN does not, and a buffer without samples
    // passes.
    bool isZero (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample (c, i) != 0.0f)
                    return false;
        return true;
    }

    // Flattens the history to x1, x2, y1, y2 of the first channel, then the same of the second, so
    // one vector comparison covers both channels.
    std::vector<float> glassyState (const GravelhoundAudioProcessor& p)
    {
        return { p.glassyX1[0], p.glassyX2[0], p.glassyY1[0], p.glassyY2[0],
                 p.glassyX1[1], p.glassyX2[1], p.glassyY1[1], p.glassyY2[1] };
    }

    // A parameter that is not listed keeps the value a newly constructed processor has. The values
    // are plain knob positions, as setPlain takes them, so Fuzz 11 is written 11.
    struct Settings
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values;
    };

    const Settings settingsTable[] = {
        { "defaults", {} },
        { "full fuzz, glassy", { { "Fuzz", 11.0f }, { "GlassyCleans", 1.0f } } },
        { "everything up", { { "Fuzz", 8.0f }, { "Tone", 11.0f }, { "Bass", 11.0f }, { "Gate", 2.0f }, { "Bias", 10.0f } } },
        { "everything down", { { "Tone", 0.0f }, { "Bias", 0.0f } } },
    };

    void apply (GravelhoundAudioProcessor& p, const Settings& s)
    {
        for (const auto& [id, value] : s.values)
            setPlain (p, id, value);
    }
}

// The 4096 run becomes the reference and the smaller sizes must match it bit for bit. The 24000
// samples are not a multiple of 4096, 512 or 7, and the sizes 7 and 1 put block boundaries where
// the reference has none. State carried wrongly across a boundary shows up as a difference.
TEST (SignalChain, OutputDoesNotDependOnTheBlockSize)
{
    for (const auto& settings : settingsTable)
    {
        SCOPED_TRACE (settings.name);
        // Declared inside the settings loop, so it is empty again for each entry and outputs of
        // different settings are never compared.
        std::optional<juce::AudioBuffer<float>> reference;

        for (int blockSize : { 4096, 512, 7, 1 })
        {
            GravelhoundAudioProcessor p;
            apply (p, settings);
            p.prepareToPlay (rate, blockSize);
            auto out = render (p, blockSize);

            // Has to come before the reference is stored: a NaN in the first run would otherwise
            // become the yardstick for the others.
            ASSERT_TRUE (harness::allFinite (out));
            if (! reference)
                reference = out;
            else
                EXPECT_TRUE (harness::identical (out, *reference)) << "block size " << blockSize;
        }
    }
}

TEST (SignalChain, FollowsTheSampleBySampleChainToWithinAHundredThousandth)
{
    // Two seconds, long enough for the 1 Hz trackers to carry any difference
    // in the drive or the shaper into everything after them.
    struct Case { const char* name; ScalarChainSettings settings; double rate; };
    // The settings are positional: fuzz, bias, tone, bass, gate, glassy. The last case therefore
    // means Fuzz 5.5, Bias 4, Tone 8, Bass 6, Gate 0.5, glassy off. An empty list takes the
    // defaults of ScalarChainSettings, and the loop below sets those on the processor explicitly,
    // so its own defaults play no part.
    const Case cases[] = {
        { "defaults", {}, 48000.0 },
        { "full fuzz, glassy", { 11.0f, 2.6f, 4.46f, 0.0f, 0.0f, true }, 48000.0 },
        { "everything up", { 8.0f, 10.0f, 11.0f, 11.0f, 2.0f, false }, 48000.0 },
        { "everything down", { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false }, 48000.0 },
        { "full fuzz, glassy, 44.1 kHz", { 11.0f, 2.6f, 4.46f, 0.0f, 0.0f, true }, 44100.0 },
        { "half fuzz, bass, 96 kHz", { 5.5f, 4.0f, 8.0f, 6.0f, 0.5f, false }, 96000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GravelhoundAudioProcessor p;
        const auto& s = c.settings;
        for (const auto& [id, value] : { std::pair { "Fuzz", s.fuzz }, { "Bias", s.bias }, { "Tone", s.tone },
                                         { "Bass", s.bass }, { "Gate", s.gate },
                                         { "GlassyCleans", s.glassyCleans ? 1.0f : 0.0f } })
            setPlain (p, id, value);
        p.prepareToPlay (c.rate, 512);

        auto out = harness::testSignal (2, (int) c.rate * 2, c.rate);
        // Processing overwrites out, so the model needs this copy of the dry input.
        const auto in = out;
        harness::processInBlocks (p, out, 512);

        // The constructor designs the filters once and runs 122880 silent samples through each
        // channel, the counterpart of prepareToPlay above. Both sides thus start the signal from a
        // settled state.
        ScalarChainModel model ((float) c.rate, s);
        float largest = 0.0f;
        // Each model.process call advances that channel's filters by one sample, so it must be
        // called exactly once per sample and in time order. Interleaving the channels is fine
        // because each has its own state.
        for (int i = 0; i < in.getNumSamples(); ++i)
            for (int channel = 0; channel < 2; ++channel)
                largest = std::max (largest, std::abs (out.getSample (channel, i)
                                                       - model.process (channel, in.getSample (channel, i))));

        // The bound leaves room for rounding only. The gate is a hard switch, so a sample that
        // fell on different sides of the threshold in the two chains would differ by about the
        // threshold itself.
        EXPECT_LE (largest, 1.0e-5f);
    }
}

// With silence in and no bias offset, the first tanh gives exactly 0, and every later stage only
// scales, adds or shapes zeros. Any offset at Bias 5 would settle into the DC trackers and fail
// the checks below.
TEST (SignalChain, SilenceWithCentredBiasStaysExactlySilent)
{
    GravelhoundAudioProcessor p;
    setPlain (p, "Bias", 5.0f);
    setPlain (p, "GlassyCleans", 1.0f);
    setPlain (p, "Bass", 6.0f);
    p.prepareToPlay (rate, 512);

    juce::AudioBuffer<float> silence (2, 4096);
    // A newly constructed JUCE buffer has undefined contents, so it must be cleared before it can
    // stand for silence.
    silence.clear();
    harness::processInBlocks (p, silence, 512);

    EXPECT_TRUE (isZero (silence));
    // Zero output alone proves little, since the gate turns small samples into zeros. The state of
    // the stages before it has to be zero as well.
    for (size_t c = 0; c < 2; ++c)
    {
        EXPECT_EQ (p.preShaperDc[c], 0.0);
        EXPECT_EQ (p.postShaperDc[c], 0.0);
        EXPECT_EQ (p.lowPassZ1[c], 0.0f);
        EXPECT_EQ (p.lowPassZ2[c], 0.0f);
        EXPECT_EQ (p.toneLowPass[c], 0.0f);
        EXPECT_EQ (p.bassEnvelope[c], 0.0f);
    }
    for (float v : glassyState (p))
        EXPECT_EQ (v, 0.0f);
}

// Tone and Gate accept 11, but the last step must change nothing: the renders at 10 and at 11 have
// to be identical, not merely close.
TEST (SignalChain, ToneAndGateStopAtTen)
{
    const struct { const char* id; } knobs[] = { { "Tone" }, { "Gate" } };

    for (const auto& knob : knobs)
    {
        GravelhoundAudioProcessor atTen, atEleven;
        setPlain (atTen, knob.id, 10.0f);
        setPlain (atEleven, knob.id, 11.0f);
        atTen.prepareToPlay (rate, 512);
        atEleven.prepareToPlay (rate, 512);

        EXPECT_TRUE (harness::identical (render (atTen, 512), render (atEleven, 512))) << knob.id;
    }
}

TEST (SignalChain, GlassyStateFreezesWhileOffAndResumes)
{
    GravelhoundAudioProcessor p;
    setPlain (p, "GlassyCleans", 1.0f);
    p.prepareToPlay (rate, 512);
    render (p, 512, 2048);
    // A copy, compared exactly after 2048 samples with the switch off. Neither clearing the
    // history nor letting it run on would pass.
    const auto frozen = glassyState (p);

    setPlain (p, "GlassyCleans", 0.0f);
    render (p, 512, 2048);
    EXPECT_EQ (glassyState (p), frozen);

    setPlain (p, "GlassyCleans", 1.0f);
    // One sample moves the history by a single step, so the old x1 must now be in x2. A longer
    // block would push it out before it could be checked.
    juce::AudioBuffer<float> one (2, 1);
    one.clear();
    juce::MidiBuffer midi;
    const float x1Before = p.glassyX1[0];
    p.processBlock (one, midi);
    // The first sample after switching on sees the frozen history.
    EXPECT_EQ (p.glassyX2[0], x1Before);
}

TEST (SignalChain, TheLowPassFollowsFuzzAndGlassyCleansFromTheNextBlock)
{
    // Hosts turn knobs while playing and restore projects after preparing:
    // the cutoff must move with the drive, at the same block, with the filter's
    // state carried over.
    GravelhoundAudioProcessor p;
    p.prepareToPlay (rate, 512);
    auto designed = [] (float fuzz, bool glassy) { return chain::designLowPass (fuzz, glassy, (float) rate); };
    auto coefficientsAre = [&p] (const chain::BiquadCoefficients& c)
    {
        // Compares bytes, so the coefficients must come out of the same design with the same float
        // inputs; even 0.0 and -0.0 count as different.
        return std::memcmp (&p.lowPass, &c, sizeof c) == 0;
    };
    // Nothing has been set yet, so this also pins the defaults: Fuzz 0 and Glassy Cleans off.
    EXPECT_TRUE (coefficientsAre (designed (0.0f, false)));

    const auto quiet = render (p, 512, 4096);
    setPlain (p, "Fuzz", 11.0f);
    const auto stateBefore = std::make_pair (p.lowPassZ1, p.lowPassZ2);
    // A block of zero samples still picks up the new design but runs no audio through the filter.
    // The low-pass state must therefore stay exactly as it was; a reset or a new warm-up on the
    // knob change would show here.
    juce::AudioBuffer<float> silence (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (silence, midi);
    EXPECT_TRUE (coefficientsAre (designed (11.0f, false)));
    EXPECT_EQ (std::make_pair (p.lowPassZ1, p.lowPassZ2), stateBefore);

    const auto loud = render (p, 512, 4096);
    EXPECT_GT (loud.getRMSLevel (0, 0, 4096), quiet.getRMSLevel (0, 0, 4096));

    setPlain (p, "GlassyCleans", 1.0f);
    // Exactly one block long, so the new design has no second block in which to arrive.
    render (p, 512, 512);
    EXPECT_TRUE (coefficientsAre (designed (11.0f, true)));

    // A ramp: every block runs with the cutoff of its own Fuzz value.
    for (int block = 0; block <= 22; ++block)
    {
        const auto fuzz = (float) block * 0.5f;
        setPlain (p, "Fuzz", fuzz);
        setPlain (p, "GlassyCleans", block % 2 == 0 ? 0.0f : 1.0f);
        render (p, 512, 512);
        EXPECT_TRUE (coefficientsAre (designed (fuzz, block % 2 != 0))) << "block " << block;
    }
}

TEST (SignalChain, KnobsSetBeforePreparingSoundAsTheyAlwaysHave)
{
    // The sound of the chain with its settings in place before preparing, as
    // the renderer and every offline bounce play it, recorded before the
    // low-pass followed the knobs during playback (commit 7c724af): following
    // them changed no bit of it. The recording predates the vector maths too,
    // whose tanh and arctangent differ from the C library's in the last bits,
    // so it now holds within the bound the sample-by-sample model sets. Two
    // settings one after the other, 8192 samples of the test signal each, in
    // blocks of 512, channel after channel.
    const std::vector<Settings> recorded = {
        { "Fuzz 8, Glassy Cleans", { { "Fuzz", 8.0f }, { "GlassyCleans", 1.0f } } },
        { "Fuzz 3, Bias 9", { { "Fuzz", 3.0f }, { "Bias", 9.0f } } },
    };
    constexpr int samples = 8192;

    juce::MemoryBlock reference;
    ASSERT_TRUE (juce::File (GRAVELHOUND_TEST_DATA).getChildFile ("knobs-set-before-preparing.f32").loadFileAsData (reference));
    // Two settings, two channels, 8192 samples of 4 bytes make 131072 bytes. The loops below read
    // that much through a bare pointer, so the size must be right before they start.
    ASSERT_EQ (reference.getSize(), recorded.size() * 2 * samples * sizeof (float));
    const auto* expected = static_cast<const float*> (reference.getData());

    for (const auto& settings : recorded)
    {
        GravelhoundAudioProcessor p;
        apply (p, settings);
        p.prepareToPlay (rate, 512);
        const auto output = render (p, 512, samples);

        // The expected pointer moves on one channel per pass and is not reset between settings, so
        // the order of the list above must match the order in the file.
        for (int c = 0; c < 2; ++c, expected += samples)
        {
            float largest = 0.0f;
            for (int i = 0; i < samples; ++i)
                largest = std::max (largest, std::abs (output.getSample (c, i) - expected[i]));
            EXPECT_LE (largest, 1.0e-5f) << settings.name << ", channel " << c;
        }
    }
}

TEST (SignalChain, AStateRestoredAfterPreparingSoundsAsIfItCameBefore)
{
    // A host opening a project restores its state into an instance it has
    // already prepared, or that is already playing. From the next block the
    // chain must sound, to the last bit, as it does with those values in place
    // before preparing: settled, not bursting out of filters settled for
    // others. The restore does not move the beat clock.
    const std::vector<Settings> restored = {
        { "Bias 8", { { "Bias", 8.0f }, { "BPMMode", 1.0f } } },
        { "Fuzz 11, Glassy Cleans, Tone 8.25, Bass 5.5, Bias 7.5",
          { { "Fuzz", 11.0f }, { "GlassyCleans", 1.0f }, { "Tone", 8.25f }, { "Bass", 5.5f }, { "Bias", 7.5f },
            { "BPMMode", 1.0f } } },
    };

    for (const auto& settings : restored)
    {
        SCOPED_TRACE (settings.name);
        GravelhoundAudioProcessor source;
        apply (source, settings);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);

        GravelhoundAudioProcessor before;
        // This instance is the reference, yet it loads the same blob as the others instead of
        // being set directly. Any rounding in saving and restoring then affects all three alike.
        before.setStateInformation (blob.getData(), (int) blob.getSize());
        before.prepareToPlay (rate, 512);

        // Restored once prepared, and again while playing.
        GravelhoundAudioProcessor prepared, playing;
        // Both are prepared with default values, so their filters have settled for settings other
        // than the ones about to be restored.
        prepared.prepareToPlay (rate, 512);
        playing.prepareToPlay (rate, 512);
        render (playing, 512, 4096);
        for (auto* p : { &prepared, &playing })
            p->setStateInformation (blob.getData(), (int) blob.getSize());

        // Must be read before anything is rendered. Only the prepared instance is compared,
        // because the playing one has already run 4096 samples.
        EXPECT_EQ (prepared.beatCounter.load(), before.beatCounter.load());
        EXPECT_EQ (prepared.beatSampleAccumulator, before.beatSampleAccumulator);

        const auto expected = render (before, 512);
        EXPECT_TRUE (harness::identical (render (prepared, 512), expected));
        EXPECT_TRUE (harness::identical (render (playing, 512), expected));
    }
}

TEST (SignalChain, EmptyBuffersAreHarmless)
{
    GravelhoundAudioProcessor p;
    p.prepareToPlay (rate, 512);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> noSamples (2, 0);
    p.processBlock (noSamples, midi);

    // No channels but 30000 samples, which is 0.625 seconds at 48 kHz and must contain one beat.
    // The clock counts the length of the block, not the audio in it.
    juce::AudioBuffer<float> noChannels (0, 30000);
    const auto beats = p.beatCounter.load();
    p.processBlock (noChannels, midi);
    EXPECT_EQ (p.beatCounter.load(), beats + 1); // the clock still runs
}

// The helper drives the processor through three callbacks, which prepare it, set a knob and
// process a block, and reduces the result to one digest per channel count. The match is exact, so
// a change in a single bit fails, and the digest does not tell where.
TEST (SignalChain, KeepsEveryBitOfItsSound)
{
    for (const auto& [channels, digest] : recordedSound::digests)
    {
        GravelhoundAudioProcessor p;
        juce::MidiBuffer midi;
        const auto rendered = recordedSound::render (
            channels,
            [&] (double sampleRate) { p.prepareToPlay (sampleRate, recordedSound::blockSize); },
            [&] (const char* id, float plain) { setPlain (p, id, plain); },
            [&] (float* const* block, int numChannels, int numSamples)
            {
                // Wraps the caller's channel pointers without copying, so processBlock writes
                // straight into the memory being rendered.
                juce::AudioBuffer<float> buffer (block, numChannels, numSamples);
                p.processBlock (buffer, midi);
            });

        EXPECT_EQ (rendered, digest) << channels << " channel(s): 0x" << std::hex << rendered;
    }
}

TEST (SignalChain, MonoUsesOnlyTheFirstSlotAndExtraChannelsAreLeftAlone)
{
    GravelhoundAudioProcessor mono;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (mono.setBusesLayout (layout));
    setPlain (mono, "GlassyCleans", 1.0f);
    // An off-centre bias leaves a DC offset for the tracker to hold. That makes the first slot
    // non-zero and gives the zeros in the second slot meaning: neither the warm-up nor the audio
    // may touch it.
    setPlain (mono, "Bias", 7.0f);
    mono.prepareToPlay (rate, 512);
    auto monoOut = render (mono, 512, 4096, 1);

    EXPECT_NE (mono.preShaperDc[0], 0.0);
    EXPECT_EQ (mono.preShaperDc[1], 0.0);
    EXPECT_EQ (mono.toneLowPass[1], 0.0f);
    EXPECT_EQ (mono.bassEnvelope[1], 0.0f);
    EXPECT_EQ (mono.glassyY1[1], 0.0f);

    // A buffer wider than the state: the first two channels are processed as
    // usual, the rest pass untouched.
    GravelhoundAudioProcessor wide, stereo;
    wide.prepareToPlay (rate, 512);
    stereo.prepareToPlay (rate, 512);
    auto wideOut = render (wide, 512, 4096, 4);
    const auto stereoOut = render (stereo, 512, 4096, 2);
    const auto input = harness::testSignal (4, 4096, rate);

    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (wideOut.getSample (0, i), stereoOut.getSample (0, i));
        ASSERT_EQ (wideOut.getSample (1, i), stereoOut.getSample (1, i));
        ASSERT_EQ (wideOut.getSample (2, i), input.getSample (2, i));
        ASSERT_EQ (wideOut.getSample (3, i), input.getSample (3, i));
    }
}

// A NaN that gets into a recursive filter stays there, because each new state is computed from the
// old one. An infinity is bounded by the first tanh, but the dry blend carries it past that into
// the later filters. The test therefore checks the block that was hit and also the one after it.
TEST (SignalChain, NonFiniteInputIsSilencedAndTheChannelRecovers)
{
    const float poison[] = { std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };

    for (float bad : poison)
        for (bool glassy : { false, true })
        {
            SCOPED_TRACE (juce::String (bad) + (glassy ? " glassy" : ""));

            GravelhoundAudioProcessor hit, clean;
            for (auto* p : { &hit, &clean })
            {
                setPlain (*p, "GlassyCleans", glassy ? 1.0f : 0.0f);
                setPlain (*p, "Fuzz", 6.0f);
                p->prepareToPlay (rate, 512);
            }

            auto block = harness::testSignal (2, 512, rate);
            auto cleanBlock = block;
            block.setSample (0, 100, bad);

            juce::MidiBuffer midi;
            hit.processBlock (block, midi);
            clean.processBlock (cleanBlock, midi);

            EXPECT_TRUE (harness::allFinite (block));
            // The samples ahead of the bad one must match bit for bit, so silencing may not reach
            // back to the start of the block.
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ (block.getSample (0, i), cleanBlock.getSample (0, i)) << "before the bad sample";
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (block.getSample (1, i), cleanBlock.getSample (1, i)) << "the other channel";

            // The next block is normal audio again: close to what a freshly
            // prepared chain makes of it.
            GravelhoundAudioProcessor fresh;
            setPlain (fresh, "GlassyCleans", glassy ? 1.0f : 0.0f);
            setPlain (fresh, "Fuzz", 6.0f);
            fresh.prepareToPlay (rate, 512);

            auto next = harness::testSignal (2, 512, rate);
            auto expected = next;
            hit.processBlock (next, midi);
            fresh.processBlock (expected, midi);

            EXPECT_TRUE (harness::allFinite (next));
            // Keeps a channel that simply stays silent from counting as recovered.
            EXPECT_GT (next.getRMSLevel (0, 0, 512), 0.1f);
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (next.getSample (0, i), expected.getSample (0, i), 1.0e-3f) << i;
        }
}

TEST (SignalChain, UnusableSampleRatesKeepTheLastGoodOne)
{
    // The last two are finite and positive as doubles but unusable as floats: 1.0e-320 becomes 0
    // and 1.0e300 is beyond the float range.
    const double bad[] = { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 1.0e-320, 1.0e300 };

    for (double sampleRate : bad)
    {
        GravelhoundAudioProcessor p;
        p.prepareToPlay (sampleRate, 512);
        // With no good rate seen yet, the processor stays at its initial 44100. After the 96000
        // call below, that becomes the rate to fall back on.
        EXPECT_EQ (p.sampleRate, 44100.0) << sampleRate;
        EXPECT_EQ (p.sampleRateFloat, 44100.0f);

        p.prepareToPlay (96000.0, 512);
        p.prepareToPlay (sampleRate, 512);
        EXPECT_EQ (p.sampleRate, 96000.0) << sampleRate;

        auto out = render (p, 512, 4096);
        EXPECT_TRUE (harness::allFinite (out)) << sampleRate;
    }
}

// At 8000 Hz only frequencies below 4000 Hz exist, and a filter designed too close to that limit
// can become unstable. The 16000 samples, two seconds at the lowest rate, give such growth time to
// show.
TEST (SignalChain, LowSampleRatesStillSoundFinite)
{
    for (double sampleRate : { 8000.0, 11025.0, 16000.0, 22050.0 })
        for (bool glassy : { false, true })
        {
            GravelhoundAudioProcessor p;
            setPlain (p, "GlassyCleans", glassy ? 1.0f : 0.0f);
            p.prepareToPlay (sampleRate, 512);
            auto out = render (p, 512, 16000);
            EXPECT_TRUE (harness::allFinite (out)) << sampleRate;
            // In the scalar model the last tanh caps a sample at one over clipNorm and the bass
            // blend only averages, so this checks the ceiling of the chain, not its loudness.
            EXPECT_LT (out.getMagnitude (0, 16000), 1.1f) << sampleRate;
        }
}

/*
 * Pins what the processor tells a host about its shape: its buses, the channel layouts it accepts,
 * and its answers about MIDI, programs, latency and precision. The tests talk to
 * GravelhoundAudioProcessor directly, without a host or prepareToPlay. The last one goes beyond
 * questions and sends a double precision block through, which must come back unchanged.
 */
#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

using juce::AudioChannelSet;

TEST (Layout, DeclaresOneStereoInputAndOneStereoOutput)
{
    GravelhoundAudioProcessor processor;

    // The bus counts are asserted first because the lines below dereference bus 0 on each side.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (Layout, AcceptsOnlyMonoToMonoAndStereoToStereo)
{
    // Equal input and output is not enough: 5.1 to 5.1, three discrete channels and disabled to
    // disabled match on both sides and are still refused.
    const struct { AudioChannelSet in, out; bool accepted; } cases[] = {
        { AudioChannelSet::mono(),   AudioChannelSet::mono(),   true },
        { AudioChannelSet::stereo(), AudioChannelSet::stereo(), true },
        { AudioChannelSet::mono(),   AudioChannelSet::stereo(), false },
        { AudioChannelSet::stereo(), AudioChannelSet::mono(),   false },
        { AudioChannelSet::create5point1(), AudioChannelSet::create5point1(), false },
        { AudioChannelSet::discreteChannels (3), AudioChannelSet::discreteChannels (3), false },
        { AudioChannelSet::disabled(), AudioChannelSet::stereo(), false },
        { AudioChannelSet::disabled(), AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        // setBusesLayout changes the processor when it succeeds, so each case starts from the
        // default stereo layout.
        GravelhoundAudioProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);

        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
        // The check above merely asks; this one tries to apply the layout, and its result must
        // agree with the answer.
        EXPECT_EQ (processor.setBusesLayout (layout), c.accepted);
    }
}

TEST (Layout, AnswersTheHostsQuestionsAsASingleProgramEffect)
{
    GravelhoundAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Gravelhound");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    // The processor offers no bypass parameter of its own. The Bypass that follows the nine in the
    // hosted test is seen through the built plugin alone.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (Layout, DoublePrecisionBlocksAreLeftUntouched)
{
    GravelhoundAudioProcessor processor;
    // Channel 0 runs from 0 to 3.75 and channel 1 from -1 to 2.75. They differ at every index, so
    // clearing, scaling or swapping channels would show. Steps of a quarter are exact in binary,
    // which suits the exact comparison below.
    juce::AudioBuffer<double> buffer (2, 16);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            buffer.setSample (c, i, 0.25 * i - c);

    // The copy has its own sample memory, so it keeps the input whatever processBlock does to
    // buffer.
    juce::AudioBuffer<double> original (buffer);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (buffer.getSample (c, i), original.getSample (c, i));
    // The block must not advance the beat count either.
    EXPECT_EQ (processor.beatCounter.load(), 0);
}

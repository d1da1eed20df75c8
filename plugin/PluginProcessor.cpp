#include "plugin/PluginProcessor.h"

#include <thread>

#include "editor/PluginEditor.h"
#include "plugin/Parameters.h"
#include "plugin/SavedStateRules.h"

namespace
{
    // The chain runs over this many silent samples whenever playback is
    // prepared or a state restored, so that the first block the host hears
    // starts from settled filters (2.56 s at 48 kHz).
    constexpr int warmUpSamples = 122880;

    juce::AudioParameterInt* intParameter (juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* parameter = dynamic_cast<juce::AudioParameterInt*> (tree.getParameter (id));
        jassert (parameter != nullptr);
        return parameter;
    }
}

GravelhoundAudioProcessor::GravelhoundAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier ("PARAMETERS"), createParameterLayout()),
      handles { parameters.getRawParameterValue (ParameterIDs::fuzz),
                parameters.getRawParameterValue (ParameterIDs::bpmHost),
                parameters.getRawParameterValue (ParameterIDs::tone),
                parameters.getRawParameterValue (ParameterIDs::bass),
                parameters.getRawParameterValue (ParameterIDs::gate),
                parameters.getRawParameterValue (ParameterIDs::bias),
                parameters.getRawParameterValue (ParameterIDs::glassyCleans),
                intParameter (parameters, ParameterIDs::bpm) }
{
}

GravelhoundAudioProcessor::~GravelhoundAudioProcessor() = default;

const juce::String GravelhoundAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void GravelhoundAudioProcessor::prepareToPlay (double newSampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    const std::lock_guard<std::mutex> turn (settling);

    // Hosts have been seen to prepare at 0 Hz. A rate the chain cannot run at
    // is ignored and the last usable one (44.1 kHz before any) stays in force.
    if (chain::isUsableSampleRate (newSampleRate))
    {
        sampleRateFloat = (float) newSampleRate;
        sampleRate = newSampleRate;
    }

    // A state settled for the last rate or layout is of no use now. No block
    // runs beside a prepare, so nothing is taking it over.
    handOver.store (empty);

    warmUpChannels = getTotalNumOutputChannels();
    warmUpBuffer.setSize (std::min (warmUpChannels, 1), warmUpSamples);

    // The warm-up counts beats like any block the host plays.
    advanceBeatClock (warmUpSamples);
    warmUp (*this, settlingScratch);
}

void GravelhoundAudioProcessor::warmUp (chain::State& state, Scratch& work)
{
    state.clearMemories();
    designLowPass (state, handles.fuzz->load(), isSwitchOn (handles.glassyCleans->load()));
    state.glassy = chain::designGlassy (sampleRateFloat);

    warmUpBuffer.clear();
    runStages (warmUpBuffer, state, work);
    if (warmUpChannels > 1)
        state.copyFirstChannelToAll();
}

void GravelhoundAudioProcessor::settleAfterRestore()
{
    const std::lock_guard<std::mutex> turn (settling);
    if (warmUpBuffer.getNumSamples() == 0)
        return;

    // The audio thread may be copying the last settled state out: a moment.
    for (auto expected = handOver.load();; expected = handOver.load())
    {
        if (expected != taking && handOver.compare_exchange_weak (expected, writing, std::memory_order_acquire))
            break;
        std::this_thread::yield();
    }

    warmUp (settled, settlingScratch);
    handOver.store (ready, std::memory_order_release);
}

void GravelhoundAudioProcessor::settleInPlace()
{
    if (warmUpBuffer.getNumSamples() == 0)
        return;

    // What an earlier restore settled was settled for older values.
    auto expected = (int) ready;
    handOver.compare_exchange_strong (expected, empty, std::memory_order_acquire);

    warmUp (*this, scratch);
}

void GravelhoundAudioProcessor::takeSettledState()
{
    auto expected = (int) ready;
    if (handOver.load (std::memory_order_relaxed) != ready
        || ! handOver.compare_exchange_strong (expected, taking, std::memory_order_acquire))
        return;

    static_cast<chain::State&> (*this) = settled;
    handOver.store (empty, std::memory_order_release);
}

void GravelhoundAudioProcessor::releaseResources() {}

bool GravelhoundAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The per-channel state has two slots: mono in to mono out, or stereo in to
    // stereo out, and nothing else.
    const auto& input = layouts.getMainInputChannelSet();
    const auto& output = layouts.getMainOutputChannelSet();

    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void GravelhoundAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    takeSettledState();
    processChain (buffer, midi);
}

void GravelhoundAudioProcessor::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

double GravelhoundAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool GravelhoundAudioProcessor::acceptsMidi() const { return false; }
bool GravelhoundAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* GravelhoundAudioProcessor::createEditor()
{
    return new GravelhoundAudioProcessorEditor (*this);
}

bool GravelhoundAudioProcessor::hasEditor() const { return true; }

int GravelhoundAudioProcessor::getNumPrograms() { return 1; }
int GravelhoundAudioProcessor::getCurrentProgram() { return 0; }
void GravelhoundAudioProcessor::setCurrentProgram (int) {}
const juce::String GravelhoundAudioProcessor::getProgramName (int) { return {}; }
void GravelhoundAudioProcessor::changeProgramName (int, const juce::String&) {}

void GravelhoundAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = parameters.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void GravelhoundAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    adoptState (data, sizeInBytes);
}

bool GravelhoundAudioProcessor::adoptState (const void* data, int sizeInBytes)
{
    // Data that does not unwrap to XML is ignored and the current values stay.
    // Whatever the root is called, the tree adopts it, and its name and foreign
    // children are saved again.
    if (! savedState::wrapsReadableText (data, sizeInBytes))
        return false;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! savedState::namesEachAttributeOnce (*xml))
        return false;

    parameters.replaceState (savedState::withUnreadableValuesKept (juce::ValueTree::fromXml (*xml), parameters));
    savedState::showRestoredSwitches (parameters);

    // Opening a project into a playing instance must sound as if its values
    // had been there when playback was prepared, not burst out of filters
    // settled for others.
    settleAfterRestore();
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravelhoundAudioProcessor();
}

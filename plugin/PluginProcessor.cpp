#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/Parameters.h"
#include "plugin/SavedStateRules.h"

namespace
{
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
    prepare (newSampleRate, getTotalNumOutputChannels(), knobs(), chooseTempo());
}

void GravelhoundAudioProcessor::settleInPlace()
{
    FuzzChain::settleInPlace (knobs());
}

chain::Knobs GravelhoundAudioProcessor::knobs() const
{
    return { handles.fuzz->load(), handles.bias->load(), handles.tone->load(), handles.bass->load(),
             handles.gate->load(), isSwitchOn (handles.glassyCleans->load()) };
}

float GravelhoundAudioProcessor::chooseTempo()
{
    const bool followHost = isSwitchOn (handles.bpmHost->load());
    double hostTempo = 0.0;

    if (auto* host = followHost ? getPlayHead() : nullptr)
    {
        // The legacy query is used on purpose: it reports 120 BPM for a host
        // position that carries no tempo, which is how the clock behaves.
        juce::AudioPlayHead::CurrentPositionInfo position;

        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        if (host->getCurrentPosition (position))
            hostTempo = position.bpm;
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }

    return chain::beatTempo (followHost, hostTempo, (float) handles.bpm->get());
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

void GravelhoundAudioProcessor::processChain (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    FuzzChain::processChain (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(),
                             knobs(), chooseTempo());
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
    if (xml == nullptr || ! savedState::namesEachAttributeOnce (*xml) || ! savedState::binaryValuesFit (*xml))
        return false;

    parameters.replaceState (savedState::withUnreadableValuesKept (juce::ValueTree::fromXml (*xml), parameters));
    savedState::showRestoredSwitches (parameters);

    // Opening a project into a playing instance must sound as if its values
    // had been there when playback was prepared, not burst out of filters
    // settled for others.
    settleAfterRestore (knobs());
    return true;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravelhoundAudioProcessor();
}

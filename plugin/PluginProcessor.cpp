#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/Parameters.h"
#include "plugin/SavedStateRules.h"

namespace
{
    // The chain runs over this many silent samples whenever playback is
    // prepared, so that the first block the host hears starts from settled
    // filters (2.56 s at 48 kHz).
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
    // Hosts have been seen to prepare at 0 Hz. A rate the chain cannot run at
    // is ignored and the last usable one (44.1 kHz before any) stays in force.
    if (chain::isUsableSampleRate (newSampleRate))
    {
        sampleRateFloat = (float) newSampleRate;
        sampleRate = newSampleRate;
    }

    preShaperDc = {};
    postShaperDc = {};
    lowPassZ1 = {};
    lowPassZ2 = {};
    toneLowPass = {};
    bassEnvelope = {};

    designLowPass (handles.fuzz->load(), isSwitchOn (handles.glassyCleans->load()));
    glassy = chain::designGlassy (sampleRateFloat);

    glassyX1 = {};
    glassyX2 = {};
    glassyY1 = {};
    glassyY2 = {};

    juce::AudioBuffer<float> warmUp (getTotalNumOutputChannels(), warmUpSamples);
    warmUp.clear();
    juce::MidiBuffer noMidi;
    processChain (warmUp, noMidi);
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
    // Data that does not unwrap to XML is ignored and the current values stay.
    // Whatever the root is called, the tree adopts it, and its name and foreign
    // children are saved again.
    if (! savedState::wrapsReadableText (data, sizeInBytes))
        return;

    if (const auto xml = getXmlFromBinary (data, sizeInBytes); xml != nullptr && savedState::namesEachAttributeOnce (*xml))
        parameters.replaceState (savedState::withUnreadableValuesKept (juce::ValueTree::fromXml (*xml), parameters));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravelhoundAudioProcessor();
}

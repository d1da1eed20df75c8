#include "plugin/PluginProcessor.h"

#include <cmath>
#include <string_view>

#include "editor/PluginEditor.h"
#include "plugin/Parameters.h"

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

    const float fuzz = handles.fuzz->load();
    const bool glassyCleans = isSwitchOn (handles.glassyCleans->load());

    lowPass = chain::designLowPass (fuzz, glassyCleans, sampleRateFloat);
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
    if (! wrapsReadableText (data, sizeInBytes))
        return;

    if (const auto xml = getXmlFromBinary (data, sizeInBytes); xml != nullptr && namesEachAttributeOnce (*xml))
        parameters.replaceState (withUnreadableValuesKept (juce::ValueTree::fromXml (*xml)));
}

bool GravelhoundAudioProcessor::namesEachAttributeOnce (const juce::XmlElement& element)
{
    // Well-formed XML names each attribute of an element once. The framework's
    // parser keeps repeats, and the tree made from them reads the first but
    // saves the last, so a project restored from such data would save other
    // values than it restored. Such data counts as unreadable.
    juce::StringArray names;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (! names.addIfNotAlreadyThere (element.getAttributeName (i)))
            return false;

    for (auto* child : element.getChildIterator())
        if (! namesEachAttributeOnce (*child))
            return false;

    return true;
}

bool GravelhoundAudioProcessor::wrapsReadableText (const void* data, int sizeInBytes)
{
    // A damaged project must not take the host down with it. Two kinds of
    // wrapped text do in the framework's XML reader, so both count as
    // unreadable; the bytes checked are the ones the framework would read.
    // Without eight bytes of header or with a length that is not positive,
    // the framework reads nothing.
    if (sizeInBytes <= 8)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = juce::jmin (sizeInBytes - 8, length);

    // Text that is not UTF-8: the reader decodes it unchecked, and a malformed
    // sequence sends its parser past the end of the data.
    if (! juce::CharPointer_UTF8::isValidString (text, available))
        return false;

    // A processing instruction inside an element with text after it: the
    // parser skips it, steps back, and loops for ever. Saved state has one only
    // as the XML declaration at the very start.
    const std::string_view xml (text, (size_t) available);
    const auto bytes = xml.substr (0, xml.find ('\0'));
    const auto declaration = bytes.find_first_not_of (" \t\r\n");
    const auto instruction = bytes.find ("<?");
    return instruction == std::string_view::npos
        || (instruction == declaration && bytes.find ("<?", instruction + 2) == std::string_view::npos);
}

juce::ValueTree GravelhoundAudioProcessor::withUnreadableValuesKept (juce::ValueTree state) const
{
    // A parameter the restored state does not name keeps its current value. The
    // tree would otherwise give it a fresh child with no value, which resets it
    // to its default: a project saved by an older version, or a partial preset,
    // would silently lose settings.
    //
    // So does a parameter whose stored value reads as not-a-number: the tree
    // would hand it on unclamped, and the chain would turn every sample into
    // NaN. Infinities need no help; the parameter clamps them into its range.
    // Every value naming a parameter is read here, by the plug-in's own reader.
    static const juce::Identifier idProperty ("id"), valueProperty ("value");

    for (auto* parameter : getParameters())
    {
        const auto& id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        const auto current = (double) parameters.getRawParameterValue (id)->load();
        bool named = false;

        // The tree gives a parameter the value of every child that names it,
        // the last one winning, so every such child is looked at.
        for (auto child : state)
        {
            if (child[idProperty].toString() != id)
                continue;

            named = true;
            if (child.hasProperty (valueProperty))
            {
                // Stored as the number it reads as, so that the framework never
                // reads the text itself (its reader overflows on long exponents).
                const auto value = numberFromText (child[valueProperty].toString());
                child.setProperty (valueProperty, std::isnan (value) ? current : value, nullptr);
            }
        }

        if (! named)
        {
            juce::ValueTree child ("PARAM");
            child.setProperty (idProperty, id, nullptr);
            child.setProperty (valueProperty, current, nullptr);
            state.appendChild (child, nullptr);
        }
    }

    return state;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new GravelhoundAudioProcessor();
}

#include "editor/PluginEditor.h"

#include "plugin/PluginProcessor.h"

GravelhoundAudioProcessorEditor::GravelhoundAudioProcessorEditor (GravelhoundAudioProcessor& owner)
    : AudioProcessorEditor (owner), processorRef (owner)
{
    setSize (960, 540);
}

GravelhoundAudioProcessorEditor::~GravelhoundAudioProcessorEditor() = default;

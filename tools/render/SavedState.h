#pragma once

// The saved states of the plug-in the renderer reads and writes, told apart by
// their content:
//   - a .vstpreset, as VST3 hosts (Cubase, REAPER, Bitwig) and Steinberg's SDK
//     write it: "VST3", the plug-in's class ID and its chunks;
//   - the plug-in's own state, as CLAP hosts store it: the framework's
//     binary XML around the parameters;
//   - the renderer's own files from before, the framework's VST3 host state:
//     the same binary XML around the VST3 component's and controller's
//     states.

#include <juce_audio_processors/juce_audio_processors.h>

// Puts the state on the hosted plug-in: empty, or the one line that says why
// it cannot be (the plug-in is then as it was, whatever the bytes hold).
juce::String loadSavedState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& bytes);

// The plug-in's state in the form the file's name asks for: a .vstpreset for
// that ending, the plug-in's own state otherwise. Empty when it has none.
juce::MemoryBlock savedStateFor (juce::AudioPluginInstance& plugin, const juce::File& file);

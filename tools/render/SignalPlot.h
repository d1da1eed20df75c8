#pragma once

// A picture of what a render did: the input and output waveforms over time
// and their average spectra, on labelled axes.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

// Stereo signals are shown as the mean of their two channels.
juce::Image drawSignalPlot (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                            double sampleRate, const juce::String& title);

inline constexpr int signalPlotWidth = 1600, signalPlotHeight = 1000;

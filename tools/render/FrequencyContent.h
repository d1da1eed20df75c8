#pragma once

// The average magnitude spectrum of a signal, for the renderer's plot: Hann
// windows of a power-of-two size, half overlapped, each transformed and their
// powers averaged. Free of the framework, so it can be checked on its own.

#include <cstddef>
#include <vector>

// Levels in dB relative to a full-scale sine, one per bin from 0 Hz to half
// the sample rate (fftSize / 2 + 1 values). A signal shorter than one window
// is padded with silence. fftSize must be a power of two, at least 2.
std::vector<double> averageSpectrumDb (const float* samples, std::size_t count, std::size_t fftSize);

/*
 * Measures a signal's average spectrum by windowing overlapped stretches, transforming each in
 * place and averaging the bins' powers before converting to dB. Averaging power rather than dB or
 * complex values keeps phase differences between stretches from cancelling.
 */
#include "FrequencyContent.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // In-place iterative radix-2 transform.
    void fft (std::vector<std::complex<double>>& x)
    {
        const auto n = x.size();

        // Puts the samples in bit-reversed order, with j counting as i does but from the top bit
        // down: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair
        // from being swapped back.
        for (std::size_t i = 1, j = 0; i < n; ++i)
        {
            auto bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;

            if (i < j)
                std::swap (x[i], x[j]);
        }

        // Merges neighbouring transforms of half the length until one spans the whole array.
        for (std::size_t length = 2; length <= n; length <<= 1)
        {
            const auto step = std::polar (1.0, -2.0 * pi / (double) length);

            for (std::size_t start = 0; start < n; start += length)
            {
                std::complex<double> w (1.0);
                for (std::size_t k = 0; k < length / 2; ++k)
                {
                    const auto even = x[start + k];
                    const auto odd = x[start + k + length / 2] * w;
                    x[start + k] = even + odd;
                    x[start + k + length / 2] = even - odd;
                    w *= step;
                }
            }
        }
    }
}

std::vector<double> averageSpectrumDb (const float* samples, std::size_t count, std::size_t fftSize)
{
    const auto bins = fftSize / 2 + 1;
    std::vector<double> window (fftSize), power (bins, 0.0);

    double windowSum = 0.0;
    for (std::size_t i = 0; i < fftSize; ++i)
    {
        window[i] = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) fftSize);
        windowSum += window[i];
    }

    std::vector<std::complex<double>> frame (fftSize);
    std::size_t frames = 0;

    // The first pass runs even when the signal is too short. With 10 samples and a size of 4, the
    // starts are 0, 2, 4 and 6; samples after the last full window are not read.
    for (std::size_t start = 0; frames == 0 || start + fftSize <= count; start += fftSize / 2)
    {
        for (std::size_t i = 0; i < fftSize; ++i)
            frame[i] = start + i < count ? (double) samples[start + i] * window[i] : 0.0;

        fft (frame);

        for (std::size_t k = 0; k < bins; ++k)
            power[k] += std::norm (frame[k]);

        ++frames;
    }

    // A full-scale sine centred on a bin reads 0 dB: its peak is half the
    // window's sum, counted once on each side of 0 Hz.
    const auto reference = 0.5 * windowSum;
    std::vector<double> levels (bins);
    // The floor keeps silence from reaching the logarithm of zero.
    for (std::size_t k = 0; k < bins; ++k)
        levels[k] = 10.0 * std::log10 (std::max (power[k] / (double) frames, 1e-30) / (reference * reference));

    return levels;
}

#include "editor/FrameLoading.h"

#include <atomic>
#include <thread>

namespace
{
    // What Image::rescaled() draws, drawn into a cleared picture. rescaled()
    // leaves its new picture uncleared, and the high-quality filter covers the
    // last column only almost fully: that column kept a trace of whatever the
    // memory held before, so two editors could show different pictures. On a
    // cleared picture the result is what rescaled() gives on fresh memory, every
    // time.
    juce::Image scaledCopy (const juce::Image& picture, int width, int height)
    {
        if (picture.getWidth() == width && picture.getHeight() == height)
            return picture;

        juce::Image scaled (picture.getFormat(), width, height, true, *picture.getPixelData()->createType());
        juce::Graphics g (scaled);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) width / (float) picture.getWidth(),
                                                                      (float) height / (float) picture.getHeight()),
                                false);
        return scaled;
    }
}

std::vector<juce::Image> loadFrames (const FrameTable& pictures, int width, int height)
{
    std::vector<juce::Image> frames (pictures.size());
    std::atomic<size_t> next { 0 };

    auto work = [&]
    {
        for (auto i = next++; i < pictures.size(); i = next++)
        {
            const auto image = juce::ImageFileFormat::loadFrom (pictures[i].data, (size_t) juce::jmax (0, pictures[i].size));
            frames[i] = image.isValid() ? scaledCopy (image, width, height) : juce::Image();
        }
    };

    const auto cores = std::max (1u, std::thread::hardware_concurrency());
    const auto helpers = std::min (cores - 1, (unsigned) pictures.size() - 1);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back (work);

    work();

    for (auto& t : threads)
        t.join();

    return frames;
}

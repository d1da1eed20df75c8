#include "editor/FrameLoading.h"

#include <atomic>
#include <thread>

std::vector<juce::Image> loadFrames (const FrameTable& pictures, int width, int height)
{
    std::vector<juce::Image> frames (pictures.size());
    std::atomic<size_t> next { 0 };

    auto work = [&]
    {
        for (auto i = next++; i < pictures.size(); i = next++)
        {
            const auto image = juce::ImageFileFormat::loadFrom (pictures[i].data, (size_t) juce::jmax (0, pictures[i].size));
            frames[i] = image.isValid() ? image.rescaled (width, height, juce::Graphics::highResamplingQuality)
                                        : juce::Image();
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

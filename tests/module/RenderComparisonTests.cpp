// One signal through the module on each platform. Every run leaves its render
// beside the test; a cross-built module's run (Windows, 64-bit ARM) also reads
// the main Linux build's render back and measures the difference. The modules
// are built from the same sources with the same floating-point settings.

#include <cstdio>
#include <string>

#include "HostedInstance.h"

using namespace moduleHost;

namespace
{
    constexpr Vst::ParamID fuzzId = 2201711, glassyId = 1086401095;
    constexpr int blocks = 188; // two seconds at 48 kHz

    std::vector<float> render (HostedInstance& instance)
    {
        std::vector<float> samples;
        for (int block = 0; block < blocks; ++block)
        {
            // The first second sweeps Fuzz up block by block, which moves the
            // drive and the low-pass together; the second is played at full
            // fuzz with Glassy Cleans on.
            ParameterChanges changes;
            if (block < blocks / 2)
                changes.set (fuzzId, (double) block / (blocks / 2));
            else if (block == blocks / 2)
            {
                changes.set (fuzzId, 1.0);
                changes.set (glassyId, 1.0);
            }

            const auto output = instance.process (pluckedNotes (block), &changes);
            for (const auto& channel : output.channels)
                samples.insert (samples.end(), channel.begin(), channel.end());
        }
        return samples;
    }

    bool write (const std::string& path, const std::vector<float>& samples)
    {
        auto* file = std::fopen (path.c_str(), "wb");
        if (file == nullptr)
            return false;
        const auto written = std::fwrite (samples.data(), sizeof (float), samples.size(), file);
        return std::fclose (file) == 0 && written == samples.size();
    }

#ifdef GRAVELHOUND_REFERENCE_RENDER
    std::vector<float> read (const std::string& path)
    {
        std::vector<float> samples;
        if (auto* file = std::fopen (path.c_str(), "rb"))
        {
            float sample = 0.0f;
            while (std::fread (&sample, sizeof (float), 1, file) == 1)
                samples.push_back (sample);
            std::fclose (file);
        }
        return samples;
    }
#endif
}

TEST_F (BuiltModule, RendersTheComparisonSignal)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    instance.startProcessing();

    const auto samples = render (instance);
    ASSERT_TRUE (std::all_of (samples.begin(), samples.end(), [] (float s) { return std::isfinite (s); }));
    ASSERT_TRUE (write (GRAVELHOUND_MODULE_RENDER, samples)) << GRAVELHOUND_MODULE_RENDER;

#ifdef GRAVELHOUND_REFERENCE_RENDER
    const auto reference = read (GRAVELHOUND_REFERENCE_RENDER);
    ASSERT_EQ (reference.size(), samples.size()) << GRAVELHOUND_REFERENCE_RENDER;

    double largest = 0.0, peak = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        largest = std::max (largest, (double) std::abs (samples[i] - reference[i]));
        peak = std::max (peak, (double) std::abs (reference[i]));
    }

    RecordProperty ("largest_difference", std::to_string (largest));
    std::printf ("largest difference from the main Linux build's module: %.3g (peak level %.3g)\n", largest, peak);
    // Every transcendental function the chain calls, per sample and per
    // block, is the same vector code on both platforms, and the rest is
    // IEEE arithmetic in the same order: the renders agree bit for bit.
    EXPECT_GT (peak, 0.1);
    EXPECT_EQ (largest, 0.0);
#endif
}

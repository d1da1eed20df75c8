// A Fuzz swell delivered as a host's automation, one parameter change per
// block at the module's interface, against the offline renderer playing the
// same lane with --automate: the renderer must be a faithful stand-in for a
// host, bit for bit.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "HostedInstance.h"

using namespace moduleHost;

namespace
{
    constexpr Vst::ParamID fuzzId = 2201711;
    constexpr int blocks = 375; // 4 s at 48 kHz

    // The lane "Fuzz=0:0,3:11" as the renderer reads it at a block's first
    // sample: the plain value on the straight line, then mapped onto 0 to 1.
    Vst::ParamValue fuzzLaneAt (int block)
    {
        const auto seconds = (double) (block * blockSize) / sampleRate;
        const auto plain = seconds < 3.0 ? 11.0 * (seconds / 3.0) : 11.0;
        return (float) (plain / 11.0);
    }

    void appendLittleEndian (std::string& bytes, uint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes += (char) ((value >> (8 * i)) & 0xFF);
    }

    // A stereo 32-bit float WAV file of the blocks, interleaved.
    bool writeWav (const std::string& path, const std::vector<StereoBlock>& audio)
    {
        std::string samples;
        for (const auto& block : audio)
            for (size_t i = 0; i < block.channels[0].size(); ++i)
                for (const auto& channel : block.channels)
                {
                    uint32 bits = 0;
                    std::memcpy (&bits, &channel[i], sizeof bits);
                    appendLittleEndian (samples, bits, 4);
                }

        std::string file = "RIFF";
        appendLittleEndian (file, (uint32) (36 + samples.size()), 4);
        file += "WAVEfmt ";
        appendLittleEndian (file, 16, 4);
        appendLittleEndian (file, 3, 2);   // IEEE float
        appendLittleEndian (file, 2, 2);
        appendLittleEndian (file, (uint32) sampleRate, 4);
        appendLittleEndian (file, (uint32) sampleRate * 8, 4);
        appendLittleEndian (file, 8, 2);
        appendLittleEndian (file, 32, 2);
        file += "data";
        appendLittleEndian (file, (uint32) samples.size(), 4);
        file += samples;

        std::ofstream out (path, std::ios::binary);
        out.write (file.data(), (std::streamsize) file.size());
        return out.good();
    }

    // The samples of a WAV file's data chunk, as 32-bit floats.
    std::vector<float> readFloatWav (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);
        const std::string file { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        auto fieldAt = [&] (size_t offset)
        {
            uint32 value = 0;
            for (size_t i = 4; i-- > 0;)
                value = (value << 8) | (uint8) file[offset + i];
            return value;
        };

        for (size_t chunk = 12; chunk + 8 <= file.size(); chunk += 8 + ((fieldAt (chunk + 4) + 1) & ~1u))
        {
            if (file.compare (chunk, 4, "data") != 0)
                continue;

            std::vector<float> samples (std::min ((size_t) fieldAt (chunk + 4), file.size() - chunk - 8) / sizeof (float));
            std::memcpy (samples.data(), file.data() + chunk + 8, samples.size() * sizeof (float));
            return samples;
        }
        return {};
    }
}

TEST_F (BuiltModule, AFuzzSwellAtTheInterfaceSoundsAsTheRenderersAutomation)
{
    std::vector<StereoBlock> input, automated;
    for (int block = 0; block < blocks; ++block)
        input.push_back (pluckedNotes (block));

    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());
    instance.startProcessing();
    for (int block = 0; block < blocks; ++block)
    {
        ParameterChanges changes;
        changes.set (fuzzId, fuzzLaneAt (block));
        automated.push_back (instance.process (input[(size_t) block], &changes));
    }

    const std::string folder = GRAVELHOUND_SCRATCH_FOLDER;
    const auto dry = folder + "/swell-in.wav", rendered = folder + "/swell-out.wav";
    ASSERT_TRUE (writeWav (dry, input));

    const auto command = std::string (GRAVELHOUND_RENDER_COMMAND) + " --plugin '" + GRAVELHOUND_BUILT_VST3
                       + "' --automate Fuzz=0:0,3:11 '" + dry + "' '" + rendered + "' > /dev/null";
    ASSERT_EQ (std::system (command.c_str()), 0) << command;

    const auto samples = readFloatWav (rendered);
    ASSERT_EQ (samples.size(), (size_t) blocks * blockSize * 2);

    size_t differing = 0;
    for (size_t n = 0; n < samples.size(); ++n)
    {
        const auto& block = automated[n / 2 / blockSize];
        const auto expected = block.channels[n % 2][(n / 2) % blockSize];
        differing += std::memcmp (&samples[n], &expected, sizeof expected) != 0 ? 1 : 0;
    }
    EXPECT_EQ (differing, 0u);

    // The swell is audible: the last second is louder than the first.
    double first = 0.0, last = 0.0;
    for (int block = 0; block < 94; ++block)
        for (int32 i = 0; i < blockSize; ++i)
        {
            first += std::abs (automated[(size_t) block].channels[0][(size_t) i]);
            last += std::abs (automated[(size_t) (blocks - 1 - block)].channels[0][(size_t) i]);
        }
    EXPECT_GT (last, first * 1.2);
}

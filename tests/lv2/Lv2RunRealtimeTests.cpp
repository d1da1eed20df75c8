// The LV2 plug-in's run as an LV2 host calls it on its audio thread, through
// lilv: the buffers connected and the control ports written beforehand, from
// the very first run after activation (which, given new values, settles the
// chain once), while the test's main thread idles the plug-in's editor as a
// host's message thread does, or no editor is open. The counting and the sanitizer's watch are the
// VST3 process call's (ProcessRealtimeTests.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "HostedInstance.h"
#include "Lv2Host.h"
#include "X11HostWindow.h"
#include "../realtime/AudioThread.h"

namespace
{
constexpr auto pluginUri = "urn:pellworth:gravelhound";
constexpr int blocks = 400;

void runOnTheAudioThread (lv2Host::Instance& instance, uint32_t samples) AUDIO_THREAD_CONTEXT
{
    instance.runPrepared (samples);
}

class Lv2Run : public ::testing::Test
{
protected:
    // Every parameter moved at the start of every run when asked, each to a
    // value of its own in each.
    std::vector<size_t> play (bool knobsMoving, bool editorOpen = false)
    {
        lv2Host::Instance instance (bundle, moduleHost::sampleRate);
        EXPECT_TRUE (instance.isValid());
        instance.activate();
        const auto parameters = bundle.parameters();

        std::vector<moduleHost::StereoBlock> inputs, outputs;
        for (int block = 0; block < blocks; ++block)
        {
            inputs.push_back (moduleHost::pluckedNotes (block));
            outputs.emplace_back (moduleHost::blockSize);
        }

        std::unique_ptr<X11HostWindow> window;
        std::unique_ptr<lv2Host::Editor> editor;
        if (editorOpen)
        {
            window = std::make_unique<X11HostWindow>();
            editor = std::make_unique<lv2Host::Editor> (bundle, window->id());
            EXPECT_TRUE (editor->isOpen());
        }

        return audioThread::play (blocks, [&] (int block)
        {
            for (size_t i = 0; knobsMoving && i < parameters.size(); ++i)
            {
                const auto& p = parameters[i];
                const auto share = (float) std::fmod (0.37 * (block + (int) i), 1.0);
                instance.set (p.symbol, p.toggled ? std::round (share) : p.minimum + share * (p.maximum - p.minimum));
            }
            const float* in[] = { inputs[(size_t) block].channels[0].data(), inputs[(size_t) block].channels[1].data() };
            float* out[] = { outputs[(size_t) block].channels[0].data(), outputs[(size_t) block].channels[1].data() };
            instance.prepareRun (in, out);
        }, [&] (int)
        {
            runOnTheAudioThread (instance, (uint32_t) moduleHost::blockSize);
        }, [&]
        {
            if (editor != nullptr)
                editor->idle();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        });
    }

    lv2Host::Bundle bundle { GRAVELHOUND_BUILT_LV2, pluginUri };
};

TEST_F (Lv2Run, KnobsStillAllocateNothing)
{
    const auto counts = play (false);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first run: " << counts[0];
}

TEST_F (Lv2Run, KnobsMovingEveryRunAllocateNothing)
{
    const auto counts = play (true);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first run: " << counts[0];
}

TEST_F (Lv2Run, KnobsMovingWithTheEditorOpenAllocateNothing)
{
    const auto counts = play (true, true);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first run: " << counts[0];
}
}

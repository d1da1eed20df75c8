// The CLAP plug-in's process call as a host's audio thread makes it, on the
// same terms as the VST3 module's and the LV2's (ProcessRealtimeTests.cpp):
// every buffer and event made beforehand, the call alone made from a function
// marked non-blocking, its allocations counted, while the test's main thread
// serves the host's timers as its main thread does, with the editor open in a
// window on the X display or not.

#include "ClapHost.h"
#include "X11HostWindow.h"
#include "../realtime/AudioThread.h"

using namespace clapHost;

namespace
{
constexpr int blocks = 400;

clap_process_status processOnTheAudioThread (const clap_plugin_t* plugin, const clap_process_t* call) AUDIO_THREAD_CONTEXT
{
    return plugin->process (plugin, call);
}

class ClapProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (library.isOpen()) << library.error();
    }

    // Every parameter, the bypass too, moved in every block when asked, at a
    // place of its own in the block: the bypass switches on one block in four.
    std::vector<std::unique_ptr<PreparedCall>> prepare (Instance& instance, bool knobsMoving)
    {
        std::vector<std::unique_ptr<PreparedCall>> calls;
        for (int block = 0; block < blocks; ++block)
        {
            std::vector<ParameterEvent> events;
            for (std::uint32_t i = 0; knobsMoving && i < instance.params->count (instance.plugin); ++i)
            {
                clap_param_info_t info {};
                instance.params->get_info (instance.plugin, i, &info);
                const auto value = (info.flags & CLAP_PARAM_IS_BYPASS) != 0
                                     ? (block % 4 == 3 ? 1.0 : 0.0)
                                     : info.min_value + std::fmod (0.37 * (block + (int) i), 1.0) * (info.max_value - info.min_value);
                events.push_back ({ info.id, value, (std::uint32_t) ((block * 7 + (int) i * 31) % moduleHost::blockSize) });
            }
            std::sort (events.begin(), events.end(), [] (auto& a, auto& b) { return a.time < b.time; });
            calls.push_back (std::make_unique<PreparedCall> (moduleHost::pluckedNotes (block), events, instance.sent));
        }
        return calls;
    }

    std::vector<size_t> play (bool knobsMoving, bool editorOpen = false)
    {
        Instance instance (library, host);
        EXPECT_TRUE (instance.isComplete());
        auto calls = prepare (instance, knobsMoving);

        X11HostWindow window;
        if (editorOpen)
        {
            EXPECT_TRUE (window.isOpen());
            clap_window_t parent { CLAP_WINDOW_API_X11, {} };
            parent.x11 = window.id();
            EXPECT_TRUE (instance.gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
            EXPECT_TRUE (instance.gui->set_parent (instance.plugin, &parent));
            EXPECT_TRUE (instance.gui->show (instance.plugin));
        }
        EXPECT_TRUE (instance.activate (moduleHost::sampleRate, moduleHost::blockSize));

        std::vector<clap_process_status> results ((size_t) blocks);
        const auto counts = audioThread::play (blocks, [] (int) {}, [&] (int block)
        {
            results[(size_t) block] = processOnTheAudioThread (instance.plugin, &calls[(size_t) block]->call);
        }, [&]
        {
            host.tick (instance.plugin);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        });

        if (editorOpen)
            instance.gui->destroy (instance.plugin);
        EXPECT_EQ (std::count (results.begin(), results.end(), CLAP_PROCESS_CONTINUE), blocks);
        return counts;
    }

    ClapLibrary library { clapUnderTest() };
    TestHost host;
};

TEST_F (ClapProcess, KnobsStillAllocateNothing)
{
    const auto counts = play (false);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first call: " << counts[0];
}

TEST_F (ClapProcess, KnobsMovingEveryBlockAllocateNothing)
{
    const auto counts = play (true);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first call: " << counts[0];
}

TEST_F (ClapProcess, KnobsMovingWithTheEditorOpenAllocateNothing)
{
    const auto counts = play (true, true);
    EXPECT_EQ (std::count (counts.begin(), counts.end(), 0u), blocks) << "allocations in the first call: " << counts[0];
}
}

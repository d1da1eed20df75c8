// The editor in a window of the host's, made, shown, hidden and destroyed on
// the host's main thread while its audio thread goes on processing, with knobs
// turned, and the knob dragged by the user, which the host must hear of: X11
// on a virtual display on Linux, Win32 under Wine on Windows.

#include <atomic>
#include <chrono>
#include <thread>

#include "ClapHost.h"
#include "ServeUntil.h"

#if defined (_WIN32)
 #include "Win32HostWindow.h"
#else
 #include "X11HostWindow.h"
#endif

using namespace clapHost;
using namespace moduleHost;

namespace
{
    constexpr clap_id fuzzId = 2201711;

    // What the editor shows inside the host's window.
    struct Shown { bool present, visible; int width, height; size_t colours; };

   #if defined (_WIN32)
    constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;

    // The host's window, its message loop serving the editor, and what the
    // editor shows in it.
    struct HostWindow
    {
        clap_window_t clapWindow() const
        {
            clap_window_t result { windowApi, {} };
            result.win32 = window.handle;
            return result;
        }

        // A turn of the host's main thread between the plug-in's calls: its
        // timers, and the Windows messages the editor paints and ticks with.
        void turn (TestHost&, const clap_plugin_t*)
        {
            win32Host::HostWindow::pumpMessages (10);
        }

        Shown editor() const
        {
            auto* child = GetWindow (window.handle, GW_CHILD);
            if (child == nullptr)
                return { false, false, 0, 0, 0 };
            RECT area {};
            GetClientRect (child, &area);
            return { true, IsWindowVisible (child) != FALSE, (int) (area.right - area.left), (int) (area.bottom - area.top),
                     win32Host::coloursShownBy (child, 960, 540).size() };
        }

        void drag (int fromX, int fromY, int toX, int toY)   { window.drag (fromX, fromY, toX, toY); }

        win32Host::HostWindow window;
    };
   #else
    constexpr const char* windowApi = CLAP_WINDOW_API_X11;

    struct HostWindow
    {
        clap_window_t clapWindow() const
        {
            clap_window_t result { windowApi, {} };
            result.x11 = window.id();
            return result;
        }

        // Linux hosts' timers drive the plug-in's message loop, and with it
        // the editor's X11 events and its own timers.
        void turn (TestHost& host, const clap_plugin_t* plugin)
        {
            host.tick (plugin);
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        Shown editor() const
        {
            const auto children = window.children();
            if (children.size() != 1)
                return { false, false, 0, 0, 0 };
            return { true, children[0].viewable, children[0].width, children[0].height, 0 };
        }

        void drag (int fromX, int fromY, int toX, int toY)   { window.drag (fromX, fromY, toX, toY); }

        X11HostWindow window;
    };
   #endif
}

TEST (BuiltClapEditor, LivesInTheHostsWindowWhileTheAudioThreadPlays)
{
    ClapLibrary library { clapUnderTest() };
    ASSERT_TRUE (library.isOpen()) << library.error();
    TestHost host;
    Instance instance (library, host);
    ASSERT_TRUE (instance.isComplete());
    ASSERT_NE (instance.gui, nullptr);
    const auto* gui = instance.gui;
    const auto* plugin = instance.plugin;

    EXPECT_TRUE (gui->is_api_supported (plugin, windowApi, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, windowApi, true));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_COCOA, false));
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &preferred, &floating));
    EXPECT_STREQ (preferred, windowApi);
    EXPECT_FALSE (floating);

    ASSERT_TRUE (instance.activate (48000.0, 512));
    std::atomic<bool> stop { false }, gestureEnded { false };
    std::atomic<int> blocks { 0 };
    // The host automates Fuzz in the knob's lower half only, so the user's
    // drag upwards always moves it: from the top of its range it could not.
    // What the plug-in sends comes with the audio thread's process calls, so
    // that thread alone reads it while it plays.
    std::thread audio ([&]
    {
        for (int block = 0; ! stop; ++block, ++blocks)
        {
            instance.process (pluckedNotes (block % 94), { { fuzzId, (block % 12) * 0.5, (std::uint32_t) block % 512 } });
            if (! instance.sent.empty() && instance.sent.back().type == CLAP_EVENT_PARAM_GESTURE_END)
                gestureEnded = true;
        }
    });

    HostWindow window;
    const auto turn = [&] { window.turn (host, plugin); };
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (gui->create (plugin, windowApi, false));
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (plugin, &width, &height));
        EXPECT_EQ (width, 960u);
        EXPECT_EQ (height, 540u);
        EXPECT_FALSE (gui->can_resize (plugin));
        EXPECT_TRUE (gui->set_size (plugin, 960, 540));
        EXPECT_FALSE (gui->set_size (plugin, 800, 600));

        const auto parent = window.clapWindow();
        ASSERT_TRUE (gui->set_parent (plugin, &parent));
        ASSERT_TRUE (gui->show (plugin));
        serveUntil (turn, [&]
        {
            const auto seen = window.editor();
           #if defined (_WIN32)
            return seen.visible && seen.colours > 16;
           #else
            return seen.visible;
           #endif
        });

        auto shown = window.editor();
        ASSERT_TRUE (shown.present);
        EXPECT_TRUE (shown.visible);
        EXPECT_EQ (shown.width, 960);
        EXPECT_EQ (shown.height, 540);
       #if defined (_WIN32)
        // A picture and a knob, not a blank window.
        EXPECT_GT (shown.colours, 16u);
       #endif

        // The user turns the knob up: the host hears a gesture on Fuzz, its
        // values, and the gesture's end, in that order.
        if (round == 0)
        {
            window.drag (480, 300, 480, 200);
            serveUntil (turn, [&] { return gestureEnded.load(); });
        }

        ASSERT_TRUE (gui->hide (plugin));
        serveUntil (turn, [&] { return ! window.editor().visible; });
        EXPECT_FALSE (window.editor().visible);

        gui->destroy (plugin);
        serveUntil (turn, [&] { return ! window.editor().present; });
        EXPECT_FALSE (window.editor().present);
    }

    stop = true;
    audio.join();
    EXPECT_GT (blocks.load(), 20);

    std::vector<std::uint16_t> fuzzEvents;
    for (const auto& event : instance.sent)
    {
        EXPECT_EQ (event.id, fuzzId);
        if (fuzzEvents.empty() || fuzzEvents.back() != event.type)
            fuzzEvents.push_back (event.type);
        if (event.type == CLAP_EVENT_PARAM_VALUE)
            EXPECT_TRUE (event.value >= 0.0 && event.value <= 11.0) << event.value;
    }
    EXPECT_EQ (fuzzEvents, (std::vector<std::uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                         CLAP_EVENT_PARAM_GESTURE_END }));
}

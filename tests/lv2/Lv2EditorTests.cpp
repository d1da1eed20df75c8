// The LV2 editor embedded in a window of the host's as LV2 hosts embed an
// X11 UI, given no access to the plug-in instance: it must follow the
// values the host tells it, tell the host what the user's drag changes, with
// touch gestures around it, and never echo a host's value back.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Lv2Host.h"
#include "ServeUntil.h"
#include "X11HostWindow.h"

namespace
{
constexpr auto pluginUri = "urn:pellworth:gravelhound";
constexpr uint32_t fuzzPort = 4, beatsPort = 16;

// A turn of the host's idle calls.
void idle (lv2Host::Editor& editor)
{
    editor.idle();
    std::this_thread::sleep_for (std::chrono::milliseconds (10));
}
}

using moduleHost::serveUntil;

TEST (Lv2Editor, FollowsTheHostsPortsAndSendsTheUsersDragBackWithTouches)
{
    lv2Host::Bundle bundle { GRAVELHOUND_BUILT_LV2, pluginUri };
    X11HostWindow window;
    lv2Host::Editor editor (bundle, window.id());
    ASSERT_TRUE (editor.isOpen());
    EXPECT_EQ (editor.requestedWidth, 960);
    EXPECT_EQ (editor.requestedHeight, 540);
    serveUntil ([&] { idle (editor); }, [&] { return window.children().size() == 1 && window.children()[0].viewable; });

    const auto children = window.children();
    ASSERT_EQ (children.size(), 1u);
    EXPECT_TRUE (children[0].viewable);
    EXPECT_EQ (children[0].width, 960);
    EXPECT_EQ (children[0].height, 540);

    // The host's values arrive, as at opening and on every change; none goes back.
    editor.portEvent (fuzzPort, 9.0f);
    editor.portEvent (beatsPort, 3.0f);
    serveUntil ([&] { idle (editor); }, {}, std::chrono::milliseconds (200));
    EXPECT_TRUE (editor.writes.empty());

    // The user drags the knob down a little: from where the host put it.
    window.drag (480, 300, 480, 330);
    serveUntil ([&] { idle (editor); }, [&] { return editor.touches.size() == 2; });
    ASSERT_FALSE (editor.writes.empty());
    for (const auto& write : editor.writes)
    {
        EXPECT_EQ (write.port, fuzzPort);
        EXPECT_LT (write.value, 9.0f);
        EXPECT_GT (write.value, 4.5f);
    }
    EXPECT_EQ (editor.touches, (std::vector<std::pair<uint32_t, bool>> { { fuzzPort, true }, { fuzzPort, false } }));
}

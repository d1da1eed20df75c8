// The app's settings file, looked at before the framework reads it at
// start-up: what the framework writes stays, and anything its reader cannot
// be trusted with, or that is not its settings, is moved aside once.

#include <gtest/gtest.h>

#include "app/DamagedSettings.h"

TEST (DamagedSettings, AreSetAsideOnceAndSoundOnesStay)
{
    const auto deep = []
    {
        juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>");
        text.preallocateBytes (30000 * 7 + 64);
        for (int i = 0; i < 30000; ++i)
            text += "<a>";
        return text;
    }();

    const struct { const char* name; juce::String text; bool sound; } cases[] = {
        { "as the framework writes it, the audio set-up and its MIDI inputs four levels down",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
          "    <DEVICESETUP deviceType=\"JACK\"><MIDIINPUT type=\"x\"/></DEVICESETUP>\n  </VALUE>\n"
          "  <VALUE name=\"filterState\" val=\"3.AAAA\"/>\n</PROPERTIES>\n", true },
        // The framework makes room for the size the plug-in's state states
        // before it reads it: a negative one ended the app at every start.
        { "the plug-in's state stating fewer bytes than none",
          "<PROPERTIES><VALUE name=\"filterState\" val=\"-1.\"/></PROPERTIES>", false },
        { "the plug-in's state stating more bytes than it carries",
          "<PROPERTIES><VALUE name=\"filterState\" val=\"2000000000.AAAA\"/></PROPERTIES>", false },
        { "30,000 levels deep", deep, false },
        { "a level deeper than the framework writes",
          "<PROPERTIES><VALUE><DEVICESETUP><MIDIINPUT><x/></MIDIINPUT></DEVICESETUP></VALUE></PROPERTIES>", false },
        { "cut short", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"audio", false },
        { "not the framework's settings", "<SOMETHING/>", false },
        { "a processing instruction inside", "<PROPERTIES><?pi?> text</PROPERTIES>", false },
        { "empty", "", false },
    };

    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto settings = folder.getFile().getChildFile ("Gravelhound.settings");
    const auto kept = folder.getFile().getChildFile ("Gravelhound.settings.damaged");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kept.deleteFile();
        ASSERT_TRUE (settings.replaceWithText (c.text, false, false, nullptr));

        const auto notice = damagedSettings::setAside (settings);
        if (c.sound)
        {
            EXPECT_TRUE (notice.isEmpty()) << notice;
            EXPECT_EQ (settings.loadFileAsString(), c.text);
            EXPECT_FALSE (kept.exists());
            continue;
        }

        EXPECT_TRUE (notice.contains ("starts with its defaults")) << notice;
        EXPECT_TRUE (notice.contains (kept.getFileName())) << notice;
        EXPECT_FALSE (settings.exists());
        EXPECT_EQ (kept.loadFileAsString(), c.text);

        // Nothing is left to set aside, so the next start says nothing.
        EXPECT_TRUE (damagedSettings::setAside (settings).isEmpty());
    }
    folder.getFile().deleteRecursively();
}

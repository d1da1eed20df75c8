/*
 * Opens the editor on a real processor and checks its layout, its link to Fuzz, its pictures and
 * the way its timer steps through them. The tests that step frames call timerCallback themselves,
 * so a tick happens exactly when they ask for it. Each tick reads the switches and the beat count
 * from the processor: with either switch on a changed count moves the show on one frame, otherwise
 * six ticks do. Painting goes into an off-screen image, so pixels can be compared with the decoded
 * frames.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "ProcessorHarness.h"
#include "editor/FrameLoading.h"
#include "editor/PluginEditor.h"

using harness::setPlain;

namespace
{
    // The knob is found by position, so a component added before it would change what these tests
    // receive.
    juce::Slider& knobOf (GravelhoundAudioProcessorEditor& editor)
    {
        auto* knob = dynamic_cast<juce::Slider*> (editor.getChildComponent (0));
        EXPECT_NE (knob, nullptr);
        return *knob;
    }

    juce::Image paintEditor (GravelhoundAudioProcessorEditor& editor)
    {
        // The image starts fully transparent, which isBlank relies on to tell that nothing was
        // drawn. Calling paint directly leaves child components out, so the knob never covers the
        // picture.
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    // Samples a grid of every seventh pixel in both directions, which is enough to notice a
    // full-window picture but could miss a tiny mark.
    bool isBlank (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); y += 7)
            for (int x = 0; x < image.getWidth(); x += 7)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return false;
        return true;
    }
}

TEST (Editor, OpensAtItsFixedSizeWithTheKnobInTheMiddle)
{
    GravelhoundAudioProcessor processor;
    GravelhoundAudioProcessorEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), 960);
    EXPECT_EQ (editor.getHeight(), 540);
    EXPECT_FALSE (editor.isResizable());
    ASSERT_EQ (editor.getNumChildComponents(), 1);

    auto& knob = knobOf (editor);
    // Centred in the window: (960 - 200) / 2 = 380 and (540 - 200) / 2 = 170.
    EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (380, 170, 200, 200));
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The custom look belongs to the knob alone; the editor must keep the one it would have
    // anyway.
    EXPECT_NE (dynamic_cast<GravelhoundLookAndFeel*> (&knob.getLookAndFeel()), nullptr);
    EXPECT_EQ (dynamic_cast<GravelhoundLookAndFeel*> (&editor.getLookAndFeel()), nullptr);

    const auto rotary = knob.getRotaryParameters();
    // The angles are 1.2 and 2.8 times pi, a sweep of 288 degrees with the gap at the bottom.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 3.7699115f);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 8.7964592f);
    EXPECT_TRUE (rotary.stopAtEnd);

    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 11.0);
    EXPECT_TRUE (knob.isDoubleClickReturnEnabled());
    EXPECT_EQ (knob.getDoubleClickReturnValue(), 0.0);

    EXPECT_EQ (editor.getCurrentFrame(), 0u);
    EXPECT_TRUE (editor.isTimerRunning());
    // In milliseconds. Free-running, six ticks make a step, so a frame stays for about 96 ms.
    EXPECT_EQ (editor.getTimerInterval(), 16);
}

TEST (Editor, KnobAndFuzzFollowEachOther)
{
    GravelhoundAudioProcessor processor;
    setPlain (processor, "Fuzz", 4.0f);
    GravelhoundAudioProcessorEditor editor (processor);
    auto& knob = knobOf (editor);

    EXPECT_FLOAT_EQ ((float) knob.getValue(), 4.0f);

    // The synchronous notification makes the attachment write the parameter before setValue
    // returns, so the next line can read it without a message loop. The other direction works
    // likewise, because the parameter is changed on the message thread.
    knob.setValue (7.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("Fuzz")->load(), 7.5f);

    setPlain (processor, "Fuzz", 2.0f); // host automation
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 2.0f);
}

TEST (Editor, FramesAreDecodedOnceAtTheWindowSize)
{
    GravelhoundAudioProcessor processor;
    GravelhoundAudioProcessorEditor editor (processor);

    ASSERT_EQ (editor.getFrames().size(), 12u);
    for (const auto& frame : editor.getFrames())
    {
        ASSERT_TRUE (frame.isValid());
        EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, 960, 540));
    }

    // Just after opening, frame 0 is painted pixel for pixel.
    const auto painted = paintEditor (editor);
    // Equal pixel values at corners and inside points mean that painting neither rescales nor
    // shifts the stored frame.
    const auto& first = editor.getFrames()[0];
    for (auto [x, y] : { std::pair { 0, 0 }, { 480, 100 }, { 959, 539 }, { 123, 456 } })
        EXPECT_EQ (painted.getPixelAt (x, y).getARGB(), first.getPixelAt (x, y).getARGB()) << x << "," << y;
}

TEST (Editor, FramesComeOutTheSameWhateverTheMemoryHeldBefore)
{
    const auto first = loadFrames (frameResources, 960, 540);

    // Memory that held something else, freed where the next pictures will go.
    for (int round = 0; round < 4; ++round)
    {
        // Each round fills 16 blocks of a picture's size, at three bytes a pixel, with one value:
        // 0x3f, 0x7f, 0xbf, then 0xff. They are freed when the round ends, so the second load may
        // be given memory with known leftovers, and a pixel the loader failed to write would
        // differ.
        std::vector<std::vector<unsigned char>> used;
        for (int i = 0; i < 16; ++i)
            used.emplace_back ((size_t) 960 * 3 * 540, (unsigned char) (0x40 * round + 0x3f));
    }

    const auto second = loadFrames (frameResources, 960, 540);
    ASSERT_EQ (first.size(), second.size());

    // Away from the last column, whose filter reaches past the picture, they
    // are exactly what the framework's rescaling draws.
    const auto decoded = juce::ImageFileFormat::loadFrom (frameResources[0].data, (size_t) frameResources[0].size);
    // This is the reference for the picture's content; comparing the two loads with each other
    // would not notice an error that both share.
    const auto rescaled = decoded.rescaled (960, 540, juce::Graphics::highResamplingQuality);
    for (int y = 0; y < 540; y += 3)
        for (int x = 0; x < 959; ++x)
            ASSERT_EQ (first[0].getPixelAt (x, y), rescaled.getPixelAt (x, y)) << x << "," << y;

    // Whole rows are compared here, including the last column that the check above leaves out.
    // Equal strides are asserted first because the byte comparison uses one length for both.
    for (size_t i = 0; i < first.size(); ++i)
    {
        const juce::Image::BitmapData a (first[i], juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (second[i], juce::Image::BitmapData::readOnly);
        ASSERT_EQ (a.lineStride, b.lineStride);
        for (int y = 0; y < a.height; ++y)
            ASSERT_EQ (std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) a.lineStride), 0)
                << "frame " << i << ", row " << y;
    }
}

TEST (Editor, TimerStepsTheShow)
{
    constexpr auto maxCount = std::numeric_limits<std::int32_t>::max();

    struct Tick
    {
        // An empty optional leaves the counter or switch as the previous tick left it, so a row
        // states just what changes.
        std::optional<std::int32_t> setCounter; // before the tick
        std::optional<float> host, mode;        // raw switch values before the tick
        std::uint64_t frameAfter;
    };

    struct Case
    {
        const char* name;
        std::int32_t counterAtOpen;
        std::vector<Tick> ticks;
    };

    // Builds ticks with both switches off. Integer division gives the steps: tick 5 is still on
    // the first frame, tick 6 on the next, and tick 72 has made 12 steps and is back where it
    // began. The 78 ticks asked for below therefore end on frame 1.
    auto freeRunning = [] (int count, std::uint64_t firstFrame)
    {
        std::vector<Tick> ticks;
        for (int i = 1; i <= count; ++i)
            ticks.push_back ({ {}, {}, {}, (firstFrame + (std::uint64_t) (i / 6)) % 12 });
        return ticks;
    };

    // The rows show that a step depends on the count being different, not larger: 6 to 9 is one
    // step, and so is the wrap from the largest value to the smallest. In the last row the
    // beat-locked ticks leave the free-running tick count alone, so three ticks before and three
    // after add up to a step.
    const Case cases[] = {
        { "free-running steps on every sixth tick and wraps after frame 11", 0, freeRunning (6 * 13, 0) },
        { "beat-locked, counter unchanged", 5,
          { { {}, 1.0f, {}, 0 }, { {}, {}, {}, 0 }, { {}, {}, {}, 0 } } },
        { "beat-locked, one step per change of the counter, however large", 5,
          { { 6, 1.0f, {}, 1 }, { 9, {}, {}, 2 }, { {}, {}, {}, 2 }, { 10, {}, {}, 3 } } },
        { "beat-locked through BPM Mode alone", 0,
          { { 1, 0.0f, 1.0f, 1 }, { {}, {}, {}, 1 }, { 2, {}, {}, 2 } } },
        { "counter wrapping from largest to smallest still steps", maxCount - 1,
          { { maxCount, 1.0f, {}, 1 }, { std::numeric_limits<std::int32_t>::min(), {}, {}, 2 } } },
        { "a raw value of exactly 0.5 is off", 0,
          { { 3, 0.5f, 0.5f, 0 }, { {}, {}, {}, 0 }, { {}, {}, {}, 0 }, { {}, {}, {}, 0 }, { {}, {}, {}, 0 },
            { {}, {}, {}, 1 } } },
        { "switching to beat-locked after the counter moved steps at once", 0,
          { { {}, {}, {}, 0 }, { 4, 1.0f, {}, 1 } } },
        { "back to free-running resumes the tick count it had", 0,
          { { {}, {}, {}, 0 }, { {}, {}, {}, 0 }, { {}, {}, {}, 0 },            // three free ticks
            { 1, 1.0f, {}, 1 }, { {}, {}, {}, 1 },                             // beat-locked
            { {}, 0.0f, {}, 1 }, { {}, {}, {}, 1 }, { {}, {}, {}, 2 } } },     // three more make six
    };

    for (const auto& c : cases)
    {
        GravelhoundAudioProcessor processor;
        // Set before the editor is built, because the editor takes the count it finds as already
        // seen. Set afterwards, a starting value of 5 would look like a beat and cause a step.
        processor.beatCounter = c.counterAtOpen;
        GravelhoundAudioProcessorEditor editor (processor);
        editor.stopTimer(); // the test is the clock

        int tickNumber = 0;
        for (const auto& tick : c.ticks)
        {
            ++tickNumber;
            if (tick.setCounter)
                processor.beatCounter = *tick.setCounter;
            // Raw values straight into the tree's atomics: a switch parameter
            // itself would snap 0.5 to on.
            if (tick.host)
                processor.parameters.getRawParameterValue ("BPM_Host")->store (*tick.host);
            if (tick.mode)
                processor.parameters.getRawParameterValue ("BPMMode")->store (*tick.mode);

            editor.timerCallback();
            // Stops at the first wrong frame, since later ticks build on it and would merely
            // repeat the failure.
            ASSERT_EQ (editor.getCurrentFrame(), tick.frameAfter) << c.name << ", tick " << tickNumber;
        }
    }
}

TEST (Editor, HostSwitchTakesPrecedenceOverBpmMode)
{
    GravelhoundAudioProcessor processor;
    setPlain (processor, "BPM_Host", 1.0f);
    setPlain (processor, "BPMMode", 0.0f);
    GravelhoundAudioProcessorEditor editor (processor);
    editor.stopTimer();

    // Free-running, these 12 ticks would have reached frame 2, so staying on frame 0 proves that
    // the host switch alone locks the show to the beat.
    for (int i = 0; i < 12; ++i)
        editor.timerCallback();
    EXPECT_EQ (editor.getCurrentFrame(), 0u); // beat-locked: no beats, no steps
}

TEST (Editor, APictureThatDoesNotDecodeKeepsItsPlaceAndPaintsNothing)
{
    auto pictures = frameResources;
    static const char notAPicture[] = "no";
    // Two kinds of bad entry: three bytes that are no picture, counting the terminating zero, and
    // no data at all. Both must give an invalid image in their own slot, or the later frames would
    // move up and the show would shorten.
    pictures[1] = { notAPicture, 3 };
    pictures[2] = { nullptr, 0 };

    GravelhoundAudioProcessor processor;
    GravelhoundAudioProcessorEditor editor (processor, pictures);
    editor.stopTimer();

    ASSERT_EQ (editor.getFrames().size(), 12u);
    EXPECT_TRUE (editor.getFrames()[0].isValid());
    EXPECT_FALSE (editor.getFrames()[1].isValid());
    EXPECT_FALSE (editor.getFrames()[2].isValid());
    EXPECT_TRUE (editor.getFrames()[3].isValid());

    // Six ticks make one step here because both switches are at their defaults.
    auto stepOnce = [&] { for (int i = 0; i < 6; ++i) editor.timerCallback(); };

    stepOnce();
    EXPECT_EQ (editor.getCurrentFrame(), 1u);
    EXPECT_TRUE (isBlank (paintEditor (editor)));

    // Two steps pass over frame 2, which is invalid as well, and the show has to carry on to the
    // valid frame 3.
    stepOnce();
    stepOnce();
    EXPECT_EQ (editor.getCurrentFrame(), 3u);
    EXPECT_FALSE (isBlank (paintEditor (editor)));
}

TEST (Editor, EveryOpenedEditorStartsAfreshWhileTheProcessorLivesOn)
{
    GravelhoundAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        // The editor is destroyed at the end of each round, before the next is opened. Frame and
        // tick count live in the editor, so frame 1 reached in one round must not carry over. Its
        // timer may keep running, as no message loop delivers ticks in between.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto* ours = dynamic_cast<GravelhoundAudioProcessorEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (ours->getCurrentFrame(), 0u);
        for (int t = 0; t < 6; ++t)
            ours->timerCallback();
        EXPECT_EQ (ours->getCurrentFrame(), 1u);
    }
}

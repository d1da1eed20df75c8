#include <gtest/gtest.h>

#include "editor/KnobLookAndFeel.h"

namespace
{
    constexpr float startAngle = 3.7699115f;
    constexpr float endAngle = 8.7964592f;

    juce::Image drawKnob (float position, int width = 200, int height = 200)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        GravelhoundLookAndFeel lookAndFeel;
        juce::Slider slider;
        lookAndFeel.drawRotarySlider (g, 0, 0, width, height, position, startAngle, endAngle, slider);
        return image;
    }

    bool near (juce::Colour actual, juce::uint32 expectedArgb, int tolerance = 3)
    {
        const juce::Colour expected (expectedArgb);
        return std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
            && std::abs (actual.getRed() - expected.getRed()) <= tolerance
            && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
            && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
    }
}

TEST (KnobLookAndFeel, ColoursAreTheFixedConstants)
{
    EXPECT_EQ (juce::Colours::brown.darker (0.2f).getARGB(), GravelhoundLookAndFeel::pointerArgb);
    EXPECT_EQ (juce::Colour (GravelhoundLookAndFeel::outerRingArgb).withAlpha (0.1f).getARGB(),
               GravelhoundLookAndFeel::innerRingArgb);
}

TEST (KnobLookAndFeel, PointerEndsWhereThePositionSays)
{
    // Pointer ends for the 200 x 200 knob; the pointer runs from the centre (100, 100).
    const struct { float position; float x, y; } cases[] = {
        { 0.0f,  62.38f, 151.78f },   // 7 o'clock
        { 0.25f, 39.13f, 80.22f },
        { 0.5f,  100.0f, 36.0f },     // straight up
        { 0.75f, 160.87f, 80.22f },
        { 1.0f,  137.62f, 151.78f },  // 5 o'clock
    };

    for (const auto& c : cases)
    {
        const auto image = drawKnob (c.position);

        // A little way back from the tip along the pointer, well inside its 5 px width.
        const float backX = c.x + (100.0f - c.x) * 0.1f;
        const float backY = c.y + (100.0f - c.y) * 0.1f;
        EXPECT_TRUE (near (image.getPixelAt ((int) backX, (int) backY), GravelhoundLookAndFeel::pointerArgb))
            << c.position << ": " << image.getPixelAt ((int) backX, (int) backY).toDisplayString (true);

        // Beyond the tip there is no pointer.
        const float pastX = c.x + (c.x - 100.0f) * 0.12f;
        const float pastY = c.y + (c.y - 100.0f) * 0.12f;
        EXPECT_FALSE (near (image.getPixelAt ((int) pastX, (int) pastY), GravelhoundLookAndFeel::pointerArgb, 40))
            << c.position;
    }
}

TEST (KnobLookAndFeel, RingOnTheBodyEdgeAndNothingOutside)
{
    const auto image = drawKnob (0.5f);

    // The body spans (20, 20) to (180, 180); the outer ring is stroked 1 px either side of it.
    for (auto [x, y] : { std::pair { 100, 19 }, { 19, 100 }, { 180, 100 }, { 100, 180 } })
        EXPECT_TRUE (near (image.getPixelAt (x, y), GravelhoundLookAndFeel::outerRingArgb, 8))
            << x << "," << y << ": " << image.getPixelAt (x, y).toDisplayString (true);

    // Shaded body inside, light towards the top-left corner.
    EXPECT_TRUE (near (image.getPixelAt (60, 60), GravelhoundLookAndFeel::bodyLightArgb, 6));

    // Outside the ring: nothing at all.
    for (int y = 0; y < 200; ++y)
    {
        for (int x = 0; x < 200; ++x)
        {
            const float dx = (float) x + 0.5f - 100.0f, dy = (float) y + 0.5f - 100.0f;
            if (dx * dx + dy * dy > 83.0f * 83.0f)
            {
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
            }
        }
    }
}

TEST (KnobLookAndFeel, NonSquareAreaGivesAnEllipseSizedByTheWidth)
{
    const auto image = drawKnob (0.5f, 200, 300);

    // Both dimensions shrink by 2 x 0.1 x width: the body spans y 20 to 280.
    EXPECT_TRUE (near (image.getPixelAt (100, 19), GravelhoundLookAndFeel::outerRingArgb, 8));
    EXPECT_TRUE (near (image.getPixelAt (100, 280), GravelhoundLookAndFeel::outerRingArgb, 8));
    EXPECT_EQ (image.getPixelAt (100, 16).getAlpha(), 0);
    // The pointer length follows the width alone: 64 px up from the centre (100, 150).
    EXPECT_TRUE (near (image.getPixelAt (100, 92), GravelhoundLookAndFeel::pointerArgb));
    EXPECT_FALSE (near (image.getPixelAt (100, 82), GravelhoundLookAndFeel::pointerArgb, 40));
}

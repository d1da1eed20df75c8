#include "editor/KnobLookAndFeel.h"

void GravelhoundLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle,
                                               float rotaryEndAngle, juce::Slider&)
{
    // The inset follows the width in both directions, so a non-square area
    // gives an elliptical body.
    const float inset = (float) width * 0.1f;
    const auto body = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (inset);
    const juce::Point<float> centre (body.getX() + body.getWidth() * 0.5f,
                                     body.getY() + body.getHeight() * 0.5f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (bodyLightArgb), body.getTopLeft(),
                                             juce::Colour (bodyShadeArgb), body.getBottomRight(), true));
    g.fillEllipse (body);

    g.setColour (juce::Colour (innerRingArgb));
    g.drawEllipse (body.reduced (2.0f), 1.5f);

    g.setColour (juce::Colour (outerRingArgb));
    g.drawEllipse (body, 2.0f);

    // JUCE measures slider angles clockwise from 12 o'clock; the screen's
    // angles start at 3 o'clock, a quarter turn earlier.
    const float length = body.getWidth() * 0.4f;
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle) - 1.5707964f;
    const juce::Point<float> tip (centre.x + length * std::cos (angle), centre.y + length * std::sin (angle));

    g.setColour (juce::Colour (pointerArgb));
    g.drawLine (centre.x, centre.y, tip.x, tip.y, 5.0f);
}

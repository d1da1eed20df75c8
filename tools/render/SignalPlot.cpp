/*
 * Draws a render's input and output as one picture, with the waveforms above and the average
 * spectra below. Both recordings are first mixed down to mono, and all curves come from those
 * mixes. Each graph has a Panel that maps values to pixels; the axes and then the curves are drawn
 * through the same Panel, which keeps the ticks true to the curves. Curves are clipped to their
 * panel, and the clip is lifted again before anything is written outside it.
 */
#include "SignalPlot.h"

#include <cmath>

#include "FrequencyContent.h"

namespace
{
    const juce::Colour background (0xffffffff), ink (0xff202020), grid (0xffe4e4e4),
                       inputColour (0xff3a6ea5), outputColour (0xffe07020);

    // Sets the spacing of the spectrum's points: at 48000 Hz, 48000 / 4096 is about 11.7 Hz.
    constexpr std::size_t spectrumSize = 4096;
    // The lowest frequency is the left end of a logarithmic axis and has to stay above 0.
    constexpr double lowestFrequency = 20.0, floorDb = -120.0;

    // Averages the channels, so a full-scale stereo file stays within full scale; channels of
    // opposite sign cancel out. A buffer without channels gives silence, as the division is then
    // not reached.
    std::vector<float> mixdown (const juce::AudioBuffer<float>& audio)
    {
        std::vector<float> mono ((size_t) audio.getNumSamples(), 0.0f);
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (size_t i = 0; i < mono.size(); ++i)
                mono[i] += audio.getSample (c, (int) i) / (float) audio.getNumChannels();
        return mono;
    }

    // A tick spacing of 1, 2 or 5 times a power of ten giving at most about
    // ten ticks over the span.
    double niceStep (double span)
    {
        // For a span of 9.8, raw is 0.98 and power 0.1; 0.1, 0.2 and 0.5 are too small, so the
        // step is 1.
        const auto raw = span / 10.0;
        const auto power = std::pow (10.0, std::floor (std::log10 (raw)));
        for (auto factor : { 1.0, 2.0, 5.0, 10.0 })
            if (raw <= factor * power)
                return factor * power;
        // Reached only when rounding leaves raw a hair above the largest factor.
        return 10.0 * power;
    }

    // Thousands are shortened by recursion: 20000 becomes "20k" and 1500 "1.5k".
    juce::String tickText (double value)
    {
        if (std::abs (value) >= 1000.0)
            return tickText (value / 1000.0) + "k";

        // The tolerance absorbs the error that ticksFrom gathers by repeated adding, so a tick a
        // hair off 3 still reads "3".
        if (std::abs (value - std::round (value)) < 1e-9)
            return juce::String ((juce::int64) std::llround (value));

        // One decimal where that is exact, as for 2.5, otherwise two, as for 0.25.
        return juce::String (value, std::abs (value * 10.0 - std::round (value * 10.0)) < 1e-9 ? 1 : 2);
    }

    // A plot panel: the area inside the axes and the mapping of values to it.
    struct Panel
    {
        juce::Rectangle<float> area;
        // Each maximum must differ from its minimum, or the mappings divide by zero; with logX,
        // xMin must also be above 0.
        double xMin, xMax, yMin, yMax;
        bool logX;

        // Not limited to the area, unlike y. On a logarithmic axis equal ratios take equal widths:
        // from 20 to 24000, the value 200 lies at log 10 / log 1200, about 0.32 of the way across.
        float x (double v) const
        {
            const auto t = logX ? std::log (v / xMin) / std::log (xMax / xMin) : (v - xMin) / (xMax - xMin);
            return area.getX() + (float) t * area.getWidth();
        }

        // Values out of range are held at the nearest edge, so a level under the floor runs along
        // the bottom. Subtracting from the bottom turns the axis over, since pixel rows count
        // downwards.
        float y (double v) const
        {
            const auto t = (juce::jlimit (yMin, yMax, v) - yMin) / (yMax - yMin);
            return area.getBottom() - (float) t * area.getHeight();
        }
    };

    // Tick texts and labels are placed outside the area, up to about 72 pixels or more to its left
    // and 46 below, so a panel needs those margins free.
    void drawAxes (juce::Graphics& g, const Panel& panel, const std::vector<double>& xTicks, const std::vector<double>& yTicks,
                   const juce::String& xLabel, const juce::String& yLabel)
    {
        g.setFont (15.0f);

        for (auto t : xTicks)
        {
            g.setColour (grid);
            g.drawVerticalLine ((int) panel.x (t), panel.area.getY(), panel.area.getBottom());
            g.setColour (ink);
            g.drawText (tickText (t), juce::Rectangle<float> (panel.x (t) - 40.0f, panel.area.getBottom() + 4.0f, 80.0f, 18.0f),
                        juce::Justification::centred);
        }

        for (auto t : yTicks)
        {
            g.setColour (grid);
            g.drawHorizontalLine ((int) panel.y (t), panel.area.getX(), panel.area.getRight());
            g.setColour (ink);
            g.drawText (tickText (t), juce::Rectangle<float> (panel.area.getX() - 66.0f, panel.y (t) - 9.0f, 60.0f, 18.0f),
                        juce::Justification::centredRight);
        }

        g.setColour (ink);
        g.drawRect (panel.area, 1.0f);
        g.setFont (17.0f);
        g.drawText (xLabel, juce::Rectangle<float> (panel.area.getX(), panel.area.getBottom() + 24.0f, panel.area.getWidth(), 22.0f),
                    juce::Justification::centred);

        // The label is laid out from the origin and then turned a quarter anticlockwise, so it
        // reads upwards. Starting half its width below the panel's centre puts its middle at the
        // centre.
        juce::GlyphArrangement label;
        label.addLineOfText (g.getCurrentFont(), yLabel, 0.0f, 0.0f);
        const auto width = label.getBoundingBox (0, -1, true).getWidth();
        label.draw (g, juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi)
                           .translated (panel.area.getX() - 72.0f, panel.area.getCentreY() + width / 2.0f));
    }

    // Starts at the first multiple of step not below low. The small slack at both ends keeps an
    // end tick that rounding has pushed just outside: -1 to 1 in steps of 0.2 gives eleven ticks,
    // the middle one snapped to an exact 0.
    std::vector<double> ticksFrom (double low, double high, double step)
    {
        std::vector<double> ticks;
        for (auto t = std::ceil (low / step - 1e-9) * step; t <= high + 1e-9 * step; t += step)
            ticks.push_back (std::abs (t) < 1e-12 ? 0.0 : t);
        return ticks;
    }

    // Draws one vertical line per pixel column, from the lowest to the highest sample in it, so
    // short peaks survive however long the recording is. Each signal is spread over the full width
    // by its own length; the two line up in time only if their lengths match.
    void drawWaveforms (juce::Graphics& g, const Panel& panel, const std::vector<float>& input,
                        const std::vector<float>& output)
    {
        const auto columns = (int) panel.area.getWidth();

        // The output first, so that the dry signal stays visible over it.
        for (const auto* signal : { &output, &input })
        {
            g.setColour ((signal == &input ? inputColour : outputColour).withAlpha (0.75f));

            for (int column = 0; column < columns; ++column)
            {
                // With 480000 samples and 1000 columns, column 1 covers samples 480 to 959. With
                // fewer samples than columns, neighbours share one: of 500 samples, columns 2 and
                // 3 both show sample 1. Taking at least first + 1 keeps the range from being
                // empty, which would make the dereference below invalid.
                const auto first = signal->size() * (size_t) column / (size_t) columns;
                const auto last = std::max (first + 1, signal->size() * (size_t) (column + 1) / (size_t) columns);
                if (first >= signal->size())
                    break;

                const auto [low, high] = std::minmax_element (signal->begin() + (long) first,
                                                              signal->begin() + (long) std::min (last, signal->size()));
                // The extra pixel keeps a column whose samples are all equal visible.
                g.drawVerticalLine ((int) panel.area.getX() + column, panel.y (*high), panel.y (*low) + 1.0f);
            }
        }
    }

    void drawSpectra (juce::Graphics& g, const Panel& panel, const std::vector<float>& input,
                      const std::vector<float>& output, double sampleRate)
    {
        for (const auto* signal : { &input, &output })
        {
            const auto levels = averageSpectrumDb (signal->data(), signal->size(), spectrumSize);
            juce::Path line;
            bool started = false;

            // Bin 0 is 0 Hz, which has no place on a logarithmic axis.
            for (size_t bin = 1; bin < levels.size(); ++bin)
            {
                const auto frequency = (double) bin * sampleRate / (double) spectrumSize;
                if (frequency < lowestFrequency)
                    continue;

                const juce::Point<float> point (panel.x (frequency), panel.y (levels[bin]));
                // The path begins at the first bin that isn't skipped, at 48000 Hz bin 2 with 23.4
                // Hz, so the bin number alone can't tell where to start.
                if (started)
                    line.lineTo (point);
                else
                    line.startNewSubPath (point);
                started = true;
            }

            g.setColour (signal == &input ? inputColour : outputColour);
            g.strokePath (line, juce::PathStrokeType (1.5f));
        }
    }

    void drawLegend (juce::Graphics& g, juce::Rectangle<float> area)
    {
        // The area is a copy that each entry cuts 88 pixels from, so two entries need 176.
        g.setFont (16.0f);
        for (auto [colour, name] : { std::pair { inputColour, "input" }, std::pair { outputColour, "output" } })
        {
            g.setColour (colour);
            g.fillRect (area.removeFromLeft (18.0f).withSizeKeepingCentre (18.0f, 10.0f));
            g.setColour (ink);
            g.drawText (name, area.removeFromLeft (70.0f).withTrimmedLeft (6.0f), juce::Justification::centredLeft);
        }
    }
}

juce::Image drawSignalPlot (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                            double sampleRate, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, signalPlotWidth, signalPlotHeight, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const auto in = mixdown (input), out = mixdown (output);
    // The time axis follows the input's length alone.
    const auto seconds = (double) in.size() / sampleRate;

    g.setColour (ink);
    g.setFont (22.0f);
    g.drawText (title, juce::Rectangle<float> (0.0f, 10.0f, (float) signalPlotWidth, 30.0f), juce::Justification::centred);
    drawLegend (g, { (float) signalPlotWidth - 220.0f, 14.0f, 200.0f, 22.0f });

    // Starting at 1 keeps quiet recordings on the same scale from plot to plot; only peaks above
    // full scale widen it, to the next half: 1.3 gives 1.5.
    float peak = 1.0f;
    for (const auto* signal : { &in, &out })
        for (auto s : *signal)
            peak = std::max (peak, std::abs (s));
    const auto yLimit = std::ceil (peak * 2.0) / 2.0;

    // The lower bound on the time range keeps an empty recording from dividing by zero.
    const Panel wave { { 100.0f, 60.0f, (float) signalPlotWidth - 140.0f, 380.0f }, 0.0, std::max (seconds, 1e-3),
                       -yLimit, yLimit, false };
    // For an empty recording the time step comes out as 0 and the first tick as NaN, which fails
    // the loop's test, so no time ticks are drawn.
    drawAxes (g, wave, ticksFrom (0.0, seconds, niceStep (seconds)), ticksFrom (-yLimit, yLimit, niceStep (2.0 * yLimit)),
              "time (s)", "amplitude");
    g.saveState();
    g.reduceClipRegion (wave.area.toNearestInt());
    drawWaveforms (g, wave, in, out);
    g.restoreState();

    const auto nyquist = sampleRate / 2.0;
    const Panel spectrum { { 100.0f, 540.0f, (float) signalPlotWidth - 140.0f, 380.0f }, lowestFrequency, nyquist,
                           floorDb, 0.0, true };
    std::vector<double> frequencyTicks;
    // At 48000 Hz this gives 20, 50, 100 and so on up to 20k; 10 falls below the axis and 50k
    // beyond it.
    for (auto decade = 10.0; decade < nyquist; decade *= 10.0)
        for (auto factor : { 1.0, 2.0, 5.0 })
            if (decade * factor >= lowestFrequency && decade * factor <= nyquist)
                frequencyTicks.push_back (decade * factor);
    drawAxes (g, spectrum, frequencyTicks, ticksFrom (floorDb, 0.0, 20.0), "frequency (Hz)", "level (dB)");
    g.saveState();
    g.reduceClipRegion (spectrum.area.toNearestInt());
    drawSpectra (g, spectrum, in, out, sampleRate);
    g.restoreState();

    return image;
}

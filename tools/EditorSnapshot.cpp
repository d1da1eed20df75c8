// Renders the editor, as a host would show it, into a PNG: no host or display
// needed.
//
//   gravelhound-editor-snapshot --out editor.png [--frame 0..11] [--fuzz 0..11]

#include <iostream>

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"

namespace
{
    // Always returns 1, so that main can report a problem and leave with that exit code in one
    // statement.
    int fail (const juce::String& message)
    {
        std::cerr << "gravelhound-editor-snapshot: " << message << "\n";
        return 1;
    }
}

int main (int argc, char** argv)
{
    // Declared before the processor and the editor, so it is destroyed after them: JUCE's GUI
    // classes need it for as long as they live.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Gives the argument after the name. A name that is absent or comes last gives the fallback.
    auto option = [&] (const char* name, const juce::String& fallback)
    {
        const int at = args.indexOf (name);
        return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
    };

    const auto out = option ("--out", {});
    const int frame = option ("--frame", "0").getIntValue();
    const float fuzz = option ("--fuzz", "0").getFloatValue();

    if (out.isEmpty())
        return fail ("usage: --out PNG [--frame 0..11] [--fuzz 0..11]");
    if (frame < 0 || frame > 11)
        return fail ("--frame must be 0 to 11");
    if (fuzz < 0.0f || fuzz > 11.0f)
        return fail ("--fuzz must be 0 to 11");

    GravelhoundAudioProcessor processor;
    auto* fuzzParameter = processor.parameters.getParameter ("Fuzz");
    // The host-facing setter takes 0 to 1, so the knob value goes through the parameter's own
    // range first.
    fuzzParameter->setValueNotifyingHost (fuzzParameter->convertTo0to1 (fuzz));

    GravelhoundAudioProcessorEditor editor (processor);
    // With the timer stopped, the calls below alone move the show on, so the same --frame gives
    // the same step however long rendering takes.
    editor.stopTimer();

    // Free-running, the show steps once every so many ticks.
    for (int tick = 0; tick < frame * GravelhoundAudioProcessorEditor::ticksPerFreeRunningStep; ++tick)
        editor.timerCallback();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (out);
    // JUCE's FileOutputStream opens an existing file at its end, so an old PNG left here would
    // stay in front of the new one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
        return fail ("cannot write " + file.getFullPathName());

    std::cout << "wrote " << file.getFullPathName() << "\n";
    return 0;
}

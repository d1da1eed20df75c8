#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The processor's parameter tree and the editor expect JUCE's message manager.
int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

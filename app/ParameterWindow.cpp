#include "app/ParameterWindow.h"

ParameterWindow::ParameterWindow (juce::AudioProcessor& processor)
    : DocumentWindow (title,
                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    // The generic editor writes the parameters as a host does, with a gesture
    // around each change, and follows them when anything else moves them.
    setContentOwned (new juce::GenericAudioProcessorEditor (processor), true);
    setResizable (true, false);
}

void ParameterWindow::closeButtonPressed()
{
    setVisible (false);
}

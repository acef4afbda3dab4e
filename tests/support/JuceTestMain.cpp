#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// GoogleTest main for code that needs JUCE's message manager (processors, components).
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}

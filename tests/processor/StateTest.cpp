/*
 * Saves a processor's parameters to a memory block and restores them into another instance, then
 * checks the block's XML shape and that unusable blocks change nothing. The round trip sets plain
 * values through the harness and reads the parameter tree of a fresh processor, so no value can
 * survive merely by staying in place.
 */
#include "ProcessorHarness.h"

TEST (PlainState, ParametersSurviveASaveAndRestore)
{
    ProcessorHarness source;
    source.setPlain ("separation", 83.4f);
    source.setPlain ("monitor", 2.0f);
    source.setPlain ("rearHighCut", 5000.0f);
    source.setPlain ("excludeLfe", 0.0f);
    juce::MemoryBlock state;
    source.processor->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    BrellwickHalvaneUpmixProcessor restored;
    restored.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    auto& tree = restored.getParameterTree();
    EXPECT_NEAR (tree.getRawParameterValue ("separation")->load(), 83.4f, 1e-4f);
    EXPECT_EQ (tree.getRawParameterValue ("monitor")->load(), 2.0f);
    EXPECT_EQ (tree.getRawParameterValue ("rearHighCut")->load(), 5000.0f);
    EXPECT_EQ (tree.getRawParameterValue ("excludeLfe")->load(), 0.0f);
    // The source left this parameter alone, so the restored instance must still read 25.
    EXPECT_EQ (tree.getRawParameterValue ("directWidth")->load(), 25.0f);
}

TEST (PlainState, IsBinaryXmlUnderParameters)
{
    BrellwickHalvaneUpmixProcessor processor;
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));
    // The pointer is dereferenced below, so a block that is not XML has to stop the test here.
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    // One element per parameter, then the A/B slots.
    ASSERT_EQ (xml->getNumChildElements(), 36);
    // Index 35 is the last of the 36 children, which leaves 35 elements before the slots.
    EXPECT_TRUE (xml->getChildElement (35)->hasTagName ("AB"));
}

TEST (PlainState, MalformedDataIsIgnoredWhole)
{
    ProcessorHarness harness;
    harness.setPlain ("separation", 12.0f);

    const char garbage[] = "not a state block";
    harness.processor->setStateInformation (garbage, sizeof (garbage));
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), foreign);
    harness.processor->setStateInformation (foreign.getData(), static_cast<int> (foreign.getSize()));
    harness.processor->setStateInformation (nullptr, 0);

    // One check covers all three attempts: a load that fell back to defaults or applied part of a
    // block would move the value away from 12.
    EXPECT_EQ (harness.processor->getParameterTree().getRawParameterValue ("separation")->load(), 12.0f);
}

// State blocks whose text is not valid UTF-8 are ignored whole. The framework's XML reader
// trusts its text to be UTF-8 and reads past the end of a malformed sequence; run under
// AddressSanitizer, these blocks would stop the host.
#include "ParameterEventLog.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace stateblocks;

TEST (MalformedTextState, BlocksWithBrokenUtf8ChangeNothing)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    std::vector<Case> cases;
    {
        // Found by the state fuzzer: an XML declaration full of 0xFF bytes.
        juce::MemoryOutputStream fromFuzzer;
        ASSERT_TRUE (juce::Base64::convertFromBase64 (fromFuzzer, "VkMyIbwIAAA8P3htbBZ2ZXJzaW9uPf////////////////////////////////////////////////////////////////////////////////9VVEYtOCI/PgEAAABSQU1FVEVSUyB1aUV4cGFuZGVkPSIwIj48VEFSQU0caWQwIA=="));
        cases.push_back ({ "0xFF bytes in the declaration", fromFuzzer.getMemoryBlock() });
    }
    cases.push_back ({ "a lead byte cut off at the end", blockOf (std::string ("<PARAMETERS uiExpanded=\"1\"/>") + "\xE2") });
    cases.push_back ({ "a lone continuation byte", blockOf (std::string ("<PARAMETERS uiExpanded=\"1\" x=\"") + "\x80" + "\"/>") });

    for (const auto& c : cases)
    {
        BrellwickHalvaneUpmixProcessor processor;
        ParameterAccess params { processor };
        params.setPlain ("separation", 66.0f);
        const auto before = saved (processor);
        restore (processor, c.block);
        EXPECT_EQ (saved (processor), before) << c.name;
        EXPECT_FALSE (processor.uiExpanded) << c.name;
    }
}

// The stored state block as a host keeps it: binary XML, byte for byte.
#include "ParameterEventLog.h"
#include "StateBlocks.h"

#include <gtest/gtest.h>

using namespace stateblocks;

namespace
{
// Checks the exact form of what getStateInformation writes, from the raw header bytes up to the
// parsed XML. The first test reads the block as bytes and text; the other two parse the text and
// compare its elements with the live processor. The helpers here supply the two sides of those
// comparisons: IDs from the processor and attribute names from the XML, each in its own order.
// Saving also captures the active slot, so a block holds a filled slot even when no slot was ever
// selected.
std::vector<juce::String> parameterIds (juce::AudioProcessor& processor, bool withBypass)
{
    std::vector<juce::String> ids;
    for (auto* p : processor.getParameters())
    {
        // A reference cast throws std::bad_cast for a parameter without an ID, so none is skipped
        // silently.
        const auto id = dynamic_cast<juce::HostedAudioProcessorParameter&> (*p).getParameterID();
        if (withBypass || id != "bypass")
            ids.push_back (id);
    }
    return ids;
}

std::vector<juce::String> attributeNames (const juce::XmlElement& e)
{
    std::vector<juce::String> names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.push_back (e.getAttributeName (i));
    return names;
}

/** The attribute holds `value` as a double: it reads back as exactly that float and differs
    from the float widened to double only in the last digits of a double. */
::testing::AssertionResult holdsWidened (const juce::XmlElement& e, const juce::String& name, float value)
{
    const double stored = e.getDoubleAttribute (name);
    // Two conditions, because the first alone accepts short text: "0.7" reads back as 0.7f, but
    // the widened float is about 0.699999988, some 1.2e-8 away, which fails the second.
    if (static_cast<float> (stored) != value || std::abs (stored - static_cast<double> (value)) > 1e-15)
        return ::testing::AssertionFailure() << name << "=\"" << e.getStringAttribute (name) << "\" for " << value;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST (StateBlock, IsMagicLengthSingleLineXmlAndATrailingZero)
{
    BrellwickHalvaneUpmixProcessor processor;
    const auto block = saved (processor);
    // Eight header bytes and the trailing zero make 9, so this demands some text and keeps the
    // size - 9 in textOf from wrapping round.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());

    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The same four bytes read low byte first: 'V' is 0x56, 'C' 0x43, '2' 0x32 and '!' 0x21.
    EXPECT_EQ (readLittleEndian32 (block, 0), 0x21324356u);
    // The length counts the text alone: 100 bytes of text make a 109-byte block with 100 stored
    // here.
    EXPECT_EQ (readLittleEndian32 (block, 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = textOf (block);
    EXPECT_EQ (text.find ('\0'), std::string::npos);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\r'), std::string::npos);
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ (text.rfind (R"(<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS uiExpanded="0">)", 0), 0u) << text.substr (0, 80);
    const std::string ending = R"(<SLOT index="1" valid="0"/></AB></PARAMETERS>)";
    // Without this, a shorter text would wrap the unsigned subtraction below and make substr
    // throw.
    ASSERT_GE (text.size(), ending.size());
    EXPECT_EQ (text.substr (text.size() - ending.size()), ending);
}

TEST (StateBlock, SavedRightAfterConstructionHoldsTheDefaultsAndSlotACaptured)
{
    BrellwickHalvaneUpmixProcessor processor;
    const auto block = saved (processor);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (block).c_str()));
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->hasTagName ("PARAMETERS"));
    EXPECT_EQ (attributeNames (*xml), std::vector<juce::String> { "uiExpanded" });
    EXPECT_EQ (xml->getStringAttribute ("uiExpanded"), "0");

    // One "PARAM" per parameter, value in its own units, then "AB" last.
    ASSERT_EQ (xml->getNumChildElements(), 36);
    std::vector<juce::String> paramIds;
    for (int i = 0; i < 35; ++i)
    {
        const auto* param = xml->getChildElement (i);
        ASSERT_TRUE (param->hasTagName ("PARAM"));
        EXPECT_EQ (attributeNames (*param), (std::vector<juce::String> { "id", "value" }));
        const auto id = param->getStringAttribute ("id");
        paramIds.push_back (id);
        EXPECT_EQ (static_cast<float> (param->getDoubleAttribute ("value")), processor.getParameterTree().getRawParameterValue (id)->load()) << id;
    }
    auto expectedIds = parameterIds (processor, true);
    // Sorted on both sides, so the order of the PARAM elements is left open while a missing, extra
    // or repeated ID still fails.
    std::sort (paramIds.begin(), paramIds.end());
    std::sort (expectedIds.begin(), expectedIds.end());
    EXPECT_EQ (paramIds, expectedIds);

    const auto* ab = xml->getChildElement (35);
    ASSERT_TRUE (ab->hasTagName ("AB"));
    EXPECT_EQ (attributeNames (*ab), std::vector<juce::String> { "active" });
    EXPECT_EQ (ab->getStringAttribute ("active"), "0");
    ASSERT_EQ (ab->getNumChildElements(), 2);

    const auto* slotA = ab->getChildElement (0);
    ASSERT_TRUE (slotA->hasTagName ("SLOT"));
    // Attribute order does count here: index and valid, then the 34 IDs in parameter order, with
    // bypass left out.
    auto expectedA = std::vector<juce::String> { "index", "valid" };
    for (const auto& id : parameterIds (processor, false))
        expectedA.push_back (id);
    EXPECT_EQ (attributeNames (*slotA), expectedA);
    EXPECT_EQ (expectedA.size(), 2u + 34u);
    EXPECT_EQ (slotA->getStringAttribute ("index"), "0");
    EXPECT_EQ (slotA->getStringAttribute ("valid"), "1");
    // Each entry is the parameter's normalised float widened to double: written with a double's
    // digits (more than a float needs), so it reads back as that same float.
    for (const auto& id : parameterIds (processor, false))
        EXPECT_TRUE (holdsWidened (*slotA, id, processor.getParameterTree().getParameter (id)->getValue())) << id;

    const auto* slotB = ab->getChildElement (1);
    ASSERT_TRUE (slotB->hasTagName ("SLOT"));
    // B was never captured, so it has no entries, only its index and an invalid mark.
    EXPECT_EQ (attributeNames (*slotB), (std::vector<juce::String> { "index", "valid" }));
    EXPECT_EQ (slotB->getStringAttribute ("index"), "1");
    EXPECT_EQ (slotB->getStringAttribute ("valid"), "0");
}

TEST (StateBlock, CarriesTheViewFlagTheActiveSlotAndBothSlots)
{
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
    params.setPlain ("separation", 70.0f);
    processor.selectSlot (1);
    // Selecting B stored 70 in A and copied it to B, so this 20 exists only in the live parameter
    // until the save captures it.
    params.setPlain ("separation", 20.0f);
    processor.uiExpanded = true;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (textOf (saved (processor)).c_str()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("uiExpanded"), "1");
    const auto* ab = xml->getChildByName ("AB");
    ASSERT_NE (ab, nullptr);
    EXPECT_EQ (ab->getIntAttribute ("active"), 1);
    const auto& separation = params["separation"];
    EXPECT_TRUE (holdsWidened (*ab->getChildElement (0), "separation", separation.convertTo0to1 (70.0f)));
    EXPECT_TRUE (holdsWidened (*ab->getChildElement (1), "separation", separation.getValue())) << "the active slot is captured at save";
    EXPECT_NEAR (separation.getValue(), 0.2f, 1e-6f);
    EXPECT_EQ (xml->getNumChildElements(), 36) << "a single AB, however often the state is saved";
    EXPECT_EQ (juce::parseXML (juce::String::fromUTF8 (textOf (saved (processor)).c_str()))->getNumChildElements(), 36);
}

// Blocks that are not this plug-in's state change nothing and never crash.
#include "ParameterEventLog.h"
#include "StateBlocks.h"
#include "processor/StateBlock.h"

#include <gtest/gtest.h>

#include <functional>

using namespace stateblocks;

namespace
{
/** A processor away from every default, and a valid block of another setting to spoil. */
class HostileBlocks : public ::testing::Test
{
protected:
    // The order matters. The tick lets the watcher apply preset 3, which sets separation to 55,
    // and only then is it edited to 61. If a rejected block made the watcher forget its last
    // index, the next tick would apply the preset again and 61 would turn back into 55.
    void SetUp() override
    {
        params.setPlain ("separation", 66.0f);
        processor.selectSlot (1);
        params.setPlain ("lfeGain", -5.0f);
        params.setPlain ("preset", 3.0f);
        processor.timerCallback();
        params.setPlain ("separation", 61.0f);
        processor.uiExpanded = true;
        before = saved (processor);
        // Taken from the engine and not from the parameter, so the later check compares the engine
        // with itself and does not depend on when it picks up an edit.
        engineSeparation = processor.getEngine().settings().separation;

        // The valid block comes from a second processor with separation 5. Were a spoiled copy of
        // it accepted, the saved text would differ from `before`.
        BrellwickHalvaneUpmixProcessor other;
        ParameterAccess { other }.setPlain ("separation", 5.0f);
        other.selectSlot (1);
        valid = saved (other);
    }

    /** Everything the user had is still there: parameters, slots, view flag, the watcher's
        last index (no preset is re-applied) and the engine's settings. */
    void expectUnchanged (const std::string& what)
    {
        SCOPED_TRACE (what);
        // The tick comes before the comparison, so that a preset waiting to be applied again has
        // its effect first and shows up in the saved text.
        processor.timerCallback();
        EXPECT_EQ (textOf (saved (processor)), textOf (before));
        EXPECT_EQ (processor.getEngine().settings().separation, engineSeparation);
    }

    void restoreBytes (const void* data, size_t size)
    {
        // The host interface takes the size as an int, hence the cast. Tests use this helper to
        // pass a pointer and a size that do not belong together.
        processor.setStateInformation (data, static_cast<int> (size));
    }

    // `params` refers to `processor`, so the order of these two members must be kept.
    BrellwickHalvaneUpmixProcessor processor;
    ParameterAccess params { processor };
    juce::MemoryBlock before, valid;
    float engineSeparation = 0.0f;
};

std::string repeated (const std::string& piece, int times)
{
    std::string s;
    // Reserving once avoids repeated reallocation. The largest use here joins 2000000 pieces of 12
    // bytes, about 24 MB.
    s.reserve (piece.size() * static_cast<size_t> (times));
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}
} // namespace

TEST_F (HostileBlocks, AValidBlockWithABrokenHeaderChangesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::MemoryBlock&)> spoil;
    };
    // A block starts with a 4-byte magic number and a 4-byte text length, both little-endian, and
    // the XML text follows at offset 8. The first two cases spoil the magic, the others the
    // length, including values that are negative when read as a signed int.
    const Case cases[] {
        { "wrong magic", [] (juce::MemoryBlock& b) { writeLittleEndian32 (b, 0, 0x21324357); } },
        { "magic in the wrong byte order", [] (juce::MemoryBlock& b) { writeLittleEndian32 (b, 0, 0x56433221); } },
        { "length 0", [] (juce::MemoryBlock& b) { writeLittleEndian32 (b, 4, 0); } },
        { "length -1", [] (juce::MemoryBlock& b) { writeLittleEndian32 (b, 4, 0xffffffff); } },
        { "length -2^31", [] (juce::MemoryBlock& b) { writeLittleEndian32 (b, 4, 0x80000000); } },
        { "length cutting the text short", [] (juce::MemoryBlock& b) { writeLittleEndian32 (b, 4, static_cast<std::uint32_t> (b.getSize() / 2)); } },
        { "length beyond data that was cut short",
          [] (juce::MemoryBlock& b) {
              // This is the largest signed 32-bit length, so adding the 8 header bytes to it would
              // overflow. A reader that limits the length to the data present could still find a
              // complete text, which is why the data is halved as well.
              writeLittleEndian32 (b, 4, 0x7fffffff);
              b.setSize (b.getSize() / 2);
          } },
    };
    for (const auto& c : cases)
    {
        // Each case spoils its own copy, so the damage does not add up.
        auto block = valid;
        c.spoil (block);
        restore (processor, block);
        expectUnchanged (c.name);
    }
}

TEST_F (HostileBlocks, TruncatedDataChangesNothingWhereverItIsCut)
{
    // Every cut that loses at least the closing '>' of the root.
    const auto text = textOf (valid);
    // The text must end with the root's closing bracket. If anything followed it, a cut could
    // remove only that and leave a complete document.
    ASSERT_EQ (text.back(), '>');
    for (size_t size = 0; size < 8 + text.size() - 1; ++size)
        restoreBytes (valid.getData(), size);
    // One check after the loop is enough: an accepted block would have replaced the state, and
    // nothing later in the loop puts the old one back.
    expectUnchanged ("truncated");
}

TEST_F (HostileBlocks, RandomBytesChangeNothing)
{
    // The fixed seed produces the same blocks on every run, so a failure can be repeated.
    juce::Random random (4);
    for (int i = 0; i < 2000; ++i)
    {
        juce::MemoryBlock block (static_cast<size_t> (random.nextInt (600)), false);
        random.fillBitsRandomly (block.getData(), block.getSize());
        // Half of them with a valid header, so the XML reader sees the noise.
        if (i % 2 == 0 && block.getSize() > 8)
        {
            writeLittleEndian32 (block, 0, magic);
            // The length leaves out the 8 header bytes and one closing byte. A block of 599 bytes
            // claims 590 bytes of text, and the smallest one that gets here, 9 bytes, claims 0.
            writeLittleEndian32 (block, 4, static_cast<std::uint32_t> (block.getSize() - 9));
        }
        restore (processor, block);
    }
    expectUnchanged ("random bytes");

    // Noise inside the XML of a valid block: one byte changed at a time.
    const int checked = static_cast<int> (valid.getSize()) - 9;
    // A single changed byte can leave readable XML, for instance another digit in a value, so
    // these blocks may be accepted. The test therefore asks only that parameters stay finite and
    // between 0 and 1, and it restores into a scratch processor to leave the fixture alone.
    for (int i = 0; i < 2000; ++i)
    {
        auto block = valid;
        // The offset starts behind the header and ends before the closing byte, so only the text
        // is touched.
        static_cast<char*> (block.getData())[8 + random.nextInt (checked)] = static_cast<char> (random.nextInt (256));
        BrellwickHalvaneUpmixProcessor scratch;
        restore (scratch, block);
        for (auto* p : scratch.getParameters())
            ASSERT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f);
    }
}

TEST_F (HostileBlocks, MarkupBeyondTheLimitsIsIgnoredQuickly)
{
    // The clock starts before the large texts are built, so the time limit at the end covers
    // building them too.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    std::string manyAttributes = declaration + "<PARAMETERS><AB active=\"1\"><SLOT index=\"0\" valid=\"1\"";
    // The names p0, p1 and so on are all different, so the block is refused for the number of
    // attributes and not for a repeated one.
    for (int i = 0; i < 200000; ++i)
        manyAttributes += " p" + std::to_string (i) + "=\"0.5\"";
    manyAttributes += "/></AB></PARAMETERS>";

    const std::pair<const char*, std::string> cases[] {
        { "a huge attribute count", manyAttributes },
        { "deeply nested XML", declaration + "<PARAMETERS>" + repeated ("<a>", 1000000) + repeated ("</a>", 1000000) + "</PARAMETERS>" },
        { "deeply nested, never closed", repeated ("<PARAMETERS>", 2000000) },
        { "many elements", declaration + "<PARAMETERS>" + repeated ("<PARAM id=\"separation\" value=\"1\"/>", 100000) + "</PARAMETERS>" },
        { "a comment", declaration + "<PARAMETERS><!-- <PARAM id=\"separation\" value=\"1\"/> --></PARAMETERS>" },
        { "a DOCTYPE", declaration + "<!DOCTYPE PARAMETERS><PARAMETERS><PARAM id=\"separation\" value=\"1\"/></PARAMETERS>" },
        { "CDATA", declaration + "<PARAMETERS><![CDATA[<a>]]><PARAM id=\"separation\" value=\"1\"/></PARAMETERS>" },
        { "a '<' in a value", declaration + "<PARAMETERS><PARAM id=\"separation\" value=\"<1\"/></PARAMETERS>" },
        // Not well-formed: the framework would read the first value and write back the last.
        { "an attribute given twice", declaration + "<PARAMETERS><PARAM id=\"separation\" value=\"10\" value=\"90\"/></PARAMETERS>" },
        { "a slot naming a parameter twice",
          declaration + "<PARAMETERS><AB active=\"1\"><SLOT index=\"1\" valid=\"1\" separation=\"0.2\" separation=\"0.9\"/></AB></PARAMETERS>" },
        // The framework's number reader would overflow an int adding up these exponents.
        { "a value with a ten-digit exponent", declaration + "<PARAMETERS><PARAM id=\"separation\" value=\"1e-0004000000000\"/></PARAMETERS>" },
        { "a slot value with a ten-digit exponent",
          declaration + "<PARAMETERS><AB active=\"1\"><SLOT index=\"1\" valid=\"1\" separation=\"0.E6666668653\"/></AB></PARAMETERS>" },
    };
    for (const auto& [name, text] : cases)
    {
        // blockOf() adds a correct header, so the refusal has to come from the text itself.
        restore (processor, blockOf (text));
        expectUnchanged (name);
    }
    // Nine digits after the leading zeros still read, and only a number has an exponent.
    juce::ValueTree readable ("PARAM");
    // Leading zeros do not count towards the nine digits. 999999999 fits a 32-bit int, whose
    // maximum is 2147483647, while the 4000000000 used above does not. The values in "c" and "d"
    // have no digit before the "e", so they are not numbers.
    readable.setProperty ("a", "-1.5e-000000000999999999", nullptr).setProperty ("b", " +7E+999999999", nullptr);
    readable.setProperty ("c", "e1234567890", nullptr).setProperty ("d", ".e1234567890", nullptr);
    EXPECT_FALSE (hvup::hasOversizedExponent (readable));
    // Linear work only: a few hundred milliseconds even in a sanitizer build.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
}

TEST_F (HostileBlocks, OverlongUtf8ChangesNothing)
{
    // "PARAM" with its "A" spelt in two, three and four bytes: read as a character that is
    // written back in other bytes, it would leave a block that does not restore to itself.
    for (const char* overlong : { "\xc1\x81", "\xe0\x81\x81", "\xf0\x80\x81\x81" })
    {
        auto text = textOf (valid);
        // The space in the search text skips "<PARAMETERS", and an offset of 2 from the "<" lands
        // on the "A". In the two-byte form, 0xC1 contributes 1 and 0x81 contributes 1, giving 1 *
        // 64 + 1 = 65, the code of "A".
        text.replace (text.find ("<PARAM ") + 2, 1, overlong);
        restore (processor, blockOf (text));
        expectUnchanged ("overlong UTF-8");
    }
    // The same characters in their shortest forms are read.
    EXPECT_FALSE (hvup::hasOverlongUtf8 ("A \xc2\x80 \xe0\xa0\x80 \xf0\x90\x80\x80 \xe1\x80\x80", 18));
}

TEST_F (HostileBlocks, RootsOtherThanParametersChangeNothing)
{
    // The names include near misses of PARAMETERS, one letter shorter and one longer, and elements
    // that are valid only inside it.
    for (const char* root : { "PARAMETER", "OTHER", "AB", "SLOT", "PARAM", "PARAMETERSX" })
    {
        // Apart from its root the block is sound, and its separation of 12 differs from the
        // fixture's 61, so an accepted root would be noticed.
        auto xml = parametersXml ({ { "separation", "12" } });
        xml->setTagName (root);
        restore (processor, blockOf (*xml));
        expectUnchanged (root);
    }
}

TEST_F (HostileBlocks, NoDataAtAllChangesNothing)
{
    restoreBytes (nullptr, 0);
    // A null pointer with a size of 100: the size alone must not lead to a read.
    restoreBytes (nullptr, 100);
    restoreBytes (valid.getData(), 0);
    // A correct magic number, a length of 1 and a single zero byte as text. The header is
    // consistent, yet there is no XML behind it.
    const std::uint8_t nineBytes[] { 0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0, 0 };
    restoreBytes (nineBytes, sizeof (nineBytes));
    restore (processor, blockOf (std::string ("not xml at all")));
    restore (processor, blockOf (std::string ("<?xml version=\"1.0\"?>")));
    expectUnchanged ("empty or no XML");
}

TEST (StateXmlScan, AcceptsWhatTheWriterWritesWithinTheLimits)
{
    using Limits = hvup::StateBlockLimits;
    // These two helpers build texts that reach exactly one limit: `nested` goes down `depth`
    // levels, and `attributes` puts `count` differently named attributes on one element.
    const auto nested = [] (int depth) { return repeated ("<a>", depth) + repeated ("</a>", depth); };
    const auto attributes = [] (int count) {
        std::string s = "<a";
        for (int i = 0; i < count; ++i)
            s += " b" + std::to_string (i) + "='1'";
        return s + "/>";
    };
    // Each limit is tested as a pair, the last accepted size and the first refused one. The root
    // counts as an element, so maxElements - 1 children are still accepted. A ">" inside quotes
    // does not end a tag, while unclosed tags, a stray closing tag and a processing instruction
    // inside the root are refused.
    const std::pair<std::string, bool> cases[] {
        { R"(<?xml version="1.0" encoding="UTF-8"?><PARAMETERS a="1"><PARAM id="x" value="1.5"/><AB><SLOT b="&lt;&gt;"/></AB></PARAMETERS>)", true },
        { nested (Limits::maxDepth), true },
        { nested (Limits::maxDepth + 1), false },
        { attributes (Limits::maxAttributes), true },
        { attributes (Limits::maxAttributes + 1), false },
        { "<a>" + repeated ("<b/>", Limits::maxElements - 1) + "</a>", true },
        { "<a>" + repeated ("<b/>", Limits::maxElements) + "</a>", false },
        { "<a x='>'/>", true },
        { "</a>", false },
        { "<a><?pi?></a>", false },
        { "<?xml never closed", false },
        { "<a><b></b>", false },
        { "<a></a", false },
        { "<a/><b", false },
    };
    // The scan is called directly, without a header or a processor. The message shows only the
    // first 100 characters, because the texts at the limits can be very long.
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ (hvup::isPlausibleStateXml (text.data(), text.size()), accepted) << text.substr (0, 100);
}

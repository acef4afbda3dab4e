/*
 * Checks which bus layouts the processor takes. One table of layouts with their expected answers
 * drives two tests: the first only asks whether a layout is supported, the second applies it and
 * looks at the layout that results. A third test pins down the buses a new instance declares, from
 * which the second one starts.
 */
#include "ProcessorHarness.h"

namespace
{
using Set = juce::AudioChannelSet;

// One layout and the answer expected for it; `what` names the case in failure messages.
struct LayoutCase
{
    const char* what;
    juce::AudioProcessor::BusesLayout layout;
    bool accepted;
};

// Built anew on each call, so no channel sets stay behind in a global once the tests are done.
std::vector<LayoutCase> layoutCases()
{
    const Set bed714 = Set::create7point1point4(), stereo = Set::stereo(), mono = Set::mono(), off = Set::disabled();
    // The arguments run input, bed, direct stem, ambience stem, LFE stem. Accepted cases have a
    // mono or stereo input, a 7.1.4 or stereo bed, and stems that are each on or off on their own:
    // direct and ambience in stereo, LFE in mono. Each refused case departs from that in a single
    // bus, so a failure points at the rule concerned.
    return {
        { "stereo in, 7.1.4 bed, stems off", ProcessorHarness::layoutOf (stereo, bed714), true },
        { "mono in, 7.1.4 bed", ProcessorHarness::layoutOf (mono, bed714), true },
        { "stereo in, stereo bed", ProcessorHarness::layoutOf (stereo, stereo), true },
        { "stereo in, 7.1.4 bed, every stem", ProcessorHarness::withAllStems(), true },
        { "mono in, 7.1.4 bed, every stem", ProcessorHarness::withAllStems (mono), true },
        { "stereo in, stereo bed, every stem", ProcessorHarness::withAllStems (stereo, stereo), true },
        { "direct stem only", ProcessorHarness::layoutOf (stereo, bed714, stereo, off, off), true },
        { "ambience stem only", ProcessorHarness::layoutOf (stereo, bed714, off, stereo, off), true },
        { "LFE stem only", ProcessorHarness::layoutOf (stereo, bed714, off, off, mono), true },
        { "disabled input", ProcessorHarness::layoutOf (off, bed714), false },
        { "disabled bed", ProcessorHarness::layoutOf (stereo, off), false },
        { "5.1 bed", ProcessorHarness::layoutOf (stereo, Set::create5point1()), false },
        { "quad bed", ProcessorHarness::layoutOf (stereo, Set::quadraphonic()), false },
        { "7.1 bed", ProcessorHarness::layoutOf (stereo, Set::create7point1()), false },
        { "mono bed", ProcessorHarness::layoutOf (stereo, mono), false },
        { "stereo LFE stem", ProcessorHarness::layoutOf (stereo, bed714, off, off, stereo), false },
        { "mono direct stem", ProcessorHarness::layoutOf (stereo, bed714, mono, off, off), false },
        { "mono ambience stem", ProcessorHarness::layoutOf (stereo, bed714, off, mono, off), false },
        { "5.1 input", ProcessorHarness::layoutOf (Set::create5point1(), bed714), false },
        { "LCR input", ProcessorHarness::layoutOf (Set::createLCR(), bed714), false },
        { "7.1.4 input", ProcessorHarness::layoutOf (bed714, bed714), false },
    };
}
} // namespace

TEST (BusLayouts, AcceptsAndRefusesAsTheRulesSay)
{
    BrellwickHalvaneUpmixProcessor processor;

    // Asking does not change the processor's layout, so one instance can serve all the cases.
    for (const auto& c : layoutCases())
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

TEST (BusLayouts, RefusedLayoutsLeaveTheCurrentOneInPlace)
{
    for (const auto& c : layoutCases())
    {
        SCOPED_TRACE (c.what);
        // A new instance per case keeps an accepted layout from becoming the starting point of the
        // next one.
        BrellwickHalvaneUpmixProcessor processor;
        const auto before = processor.getBusesLayout();
        EXPECT_EQ (processor.setBusesLayout (c.layout), c.accepted);
        // An accepted layout must be taken exactly as requested, not replaced by a near match; a
        // refused one must change no bus.
        EXPECT_TRUE (processor.getBusesLayout() == (c.accepted ? c.layout : before));
    }
}

TEST (BusLayouts, NewInstanceDeclaresTheFiveBuses)
{
    BrellwickHalvaneUpmixProcessor processor;
    struct Expected
    {
        bool isInput;
        int index;
        const char* name;
        Set defaultSet;
        bool enabled;
    };
    // The stems start disabled yet still declare a default set, the one a host gets when it
    // switches them on.
    const Expected buses[] { { true, 0, "Input", Set::stereo(), true },
                             { false, 0, "7.1.4 Bed", Set::create7point1point4(), true },
                             { false, 1, "Direct / Lead", Set::stereo(), false },
                             { false, 2, "Ambience / Height", Set::stereo(), false },
                             { false, 3, "LFE", Set::mono(), false } };

    // The loop below visits just the buses listed above, so an additional one would show up in
    // these counts alone.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 4);

    for (const auto& e : buses)
    {
        SCOPED_TRACE (e.name);
        auto* bus = processor.getBus (e.isInput, e.index);
        ASSERT_NE (bus, nullptr);
        EXPECT_EQ (bus->getName(), e.name);
        EXPECT_EQ (bus->getDefaultLayout(), e.defaultSet);
        // The current state and the declared default are separate answers, and on a new instance
        // they must agree.
        EXPECT_EQ (bus->isEnabled(), e.enabled);
        EXPECT_EQ (bus->isEnabledByDefault(), e.enabled);
    }
    // Disabled buses add no channels, so this is the bed alone: 7 + 1 + 4 = 12. With the three
    // stems on it would be 12 + 2 + 2 + 1 = 17.
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 12);
}

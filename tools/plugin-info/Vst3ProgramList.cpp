/*
 * Reaches past the framework's hosting layer to the plug-in's own VST3 component and collects its
 * program names. The names of all lists are joined into one flat array, in list order, without
 * marking where a list ends.
 */
#include "Vst3ProgramList.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wsign-conversion", "-Wzero-as-null-pointer-constant", "-Wextra-semi", "-Wpedantic")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace hvhost
{
namespace
{
struct ComponentFinder : juce::ExtensionsVisitor
{
    // Called back during getExtensions if the instance is a VST3; otherwise the pointer stays
    // null. It is borrowed, so it is not released here.
    void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

    Steinberg::Vst::IComponent* component = nullptr;
};

juce::String toJuceString (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

juce::StringArray vst3ProgramListNames (juce::AudioPluginInstance& instance)
{
    juce::StringArray names;
    ComponentFinder finder;
    instance.getExtensions (finder);

    if (finder.component == nullptr)
        return names;

    // A successful query adds a reference, which the release at the end gives back; the early
    // return holds none.
    Steinberg::Vst::IUnitInfo* units = nullptr;
    if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**> (&units)) != Steinberg::kResultOk
        || units == nullptr)
        return names;

    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
            continue;

        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};
            // A name that cannot be read becomes an empty string, so later programs keep their
            // positions.
            names.add (units->getProgramName (info.id, program, name) == Steinberg::kResultOk ? toJuceString (name) : juce::String());
        }
    }

    units->release();
    return names;
}
} // namespace hvhost

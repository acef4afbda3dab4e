#include "renderer/report/PageNames.h"

namespace hvup::render
{
namespace
{
/** A name with its leading dots removed, so that the page is not a hidden file. */
juce::String visible (const juce::String& name, const juce::String& fallback)
{
    const auto shown = name.trimCharactersAtStart (".");
    return shown.isEmpty() ? fallback : shown;
}
} // namespace

juce::String uniquePageName (const juce::String& path)
{
    const auto name = juce::File (path).getFileNameWithoutExtension().retainCharacters (
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.");
    return visible (name.substring (0, 60), "page") + "-" + juce::String::toHexString (path.hashCode64()).paddedLeft ('0', 16) + ".html";
}

juce::StringArray pageNamesFor (const juce::StringArray& inputPaths)
{
    juce::StringArray readable;
    for (const auto& path : inputPaths)
        readable.add (visible (juce::File (path).getFileName(), "input") + ".html");

    juce::StringArray names;
    for (int i = 0; i < readable.size(); ++i)
    {
        int alike = 0;
        for (const auto& other : readable)
            alike += other.equalsIgnoreCase (readable[i]) ? 1 : 0;
        // Compared without case, as a page folder may be on a file system that ignores it.
        names.add (alike > 1 ? uniquePageName (inputPaths[i]) : readable[i]);
    }
    return names;
}
} // namespace hvup::render

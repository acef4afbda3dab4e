#include "renderer/cli/OutputCollisions.h"

#include <sys/stat.h>

namespace hvup::render
{
FileIdentity identityOf (const juce::File& file)
{
    // stat follows symlinks, so a link and its target, or two hard links, are one identity.
    juce::String below;
    for (auto existing = file;; existing = existing.getParentDirectory())
    {
        struct stat status
        {};
        if (::stat (existing.getFullPathName().toRawUTF8(), &status) == 0)
            return { status.st_dev, status.st_ino, below };
        if (existing.getParentDirectory() == existing)
            return { 0, 0, file.getFullPathName() }; // nothing on the path exists: the spelling is all there is
        below = existing.getFileName() + (below.isEmpty() ? "" : "/" + below);
    }
}

void OutputCollisions::addInput (const juce::File& file, const juce::String& role)
{
    inputs.push_back ({ file, identityOf (file), role, {} });
}

void OutputCollisions::addOutput (const juce::File& file, const juce::String& role, const juce::String& where)
{
    outputs.push_back ({ file, identityOf (file), role, where });
}

juce::StringArray OutputCollisions::find() const
{
    // A path spelled otherwise than the file it collides with is named too, so that a symlink
    // or a hard link is visible in the message.
    auto alias = [] (const Entry& output, const Entry& other) {
        return other.file == output.file ? juce::String() : " (" + other.file.getFullPathName() + ", the same file)";
    };
    juce::StringArray messages;
    for (size_t i = 0; i < outputs.size(); ++i)
    {
        const auto& output = outputs[i];
        const auto opening = output.where + output.file.getFullPathName() + ": " + output.role;
        juce::String message;
        for (const auto& input : inputs)
            if (message.isEmpty() && input.identity == output.identity)
                message = opening + " is " + input.role + alias (output, input) + "; refusing to overwrite it";
        for (size_t j = 0; j < i && message.isEmpty(); ++j)
            if (outputs[j].identity == output.identity)
                message = opening + " is also " + outputs[j].role + alias (output, outputs[j]) + "; give one of them another name";
        if (message.isNotEmpty())
            messages.add (message);
    }
    return messages;
}
} // namespace hvup::render

#include "renderer/output/PendingOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvup::render
{
namespace
{
mode_t newFileMode = 0644;

juce::String systemError()
{
    return std::strerror (errno);
}

/** rename() that fails with EEXIST instead of replacing an existing file. */
int renameWithoutReplacing (const std::string& from, const std::string& to)
{
    if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;

    // A file system without renameat2: a hard link cannot replace a file either.
    if (::link (from.c_str(), to.c_str()) != 0)
        return -1;
    ::unlink (from.c_str());
    return 0;
}
} // namespace

void PendingOutput::rememberUmask()
{
    const mode_t mask = ::umask (0);
    ::umask (mask);
    newFileMode = static_cast<mode_t> (0666 & ~mask);
}

PendingOutput::~PendingOutput()
{
    discard();
}

juce::String PendingOutput::add (const juce::File& target, juce::String& error)
{
    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory())
    {
        error = "cannot write in " + folder.getFullPathName() + ": no such folder";
        return {};
    }

    auto pattern = (folder.getChildFile ("." + target.getFileName() + ".partial-XXXXXX")).getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
    {
        error = "cannot write in " + folder.getFullPathName() + ": " + systemError();
        return {};
    }
    ::fchmod (fd, newFileMode);
    ::close (fd);

    entries.push_back ({ target, juce::String (pattern), false });
    return entries.back().temporaryPath;
}

bool PendingOutput::commit (juce::String& failedTarget, juce::String& error)
{
    for (auto& entry : entries)
    {
        const auto targetPath = entry.target.getFullPathName().toStdString();
        const auto temporaryPath = entry.temporaryPath.toStdString();
        int result = 0;
        if (force)
            result = std::rename (temporaryPath.c_str(), targetPath.c_str());
        else
            result = renameWithoutReplacing (temporaryPath, targetPath);

        if (result != 0)
        {
            failedTarget = entry.target.getFullPathName();
            error = errno == EEXIST ? juce::String ("already exists (use --force to overwrite)")
                                    : "cannot rename the finished file into place: " + systemError();
            // All or nothing: files already moved into place by this render go too.
            for (auto& done : entries)
                if (done.committed)
                {
                    ::unlink (done.target.getFullPathName().toRawUTF8());
                    done.committed = false;
                }
            discard();
            return false;
        }
        entry.committed = true;
    }
    entries.clear();
    return true;
}

void PendingOutput::discard() noexcept
{
    for (auto& entry : entries)
        if (! entry.committed)
            ::unlink (entry.temporaryPath.toRawUTF8());
    entries.clear();
}
} // namespace hvup::render

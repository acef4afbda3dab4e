#include "renderer/output/PendingOutput.h"

#include "renderer/output/PartialFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

bool namedPartialsRequested()
{
    const char* value = std::getenv ("HALVANE_NAMED_PARTIALS");
    return value != nullptr && std::strcmp (value, "1") == 0;
}

juce::String descriptorPath (int fd)
{
    return "/proc/self/fd/" + juce::String (fd);
}

/** An unnamed file in `folder`, opened for writing, or -1 when the file system (or /proc, through
    which it is reopened and linked) cannot provide one. */
int openUnnamed (const juce::File& folder)
{
    if (namedPartialsRequested())
        return -1;
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode);
    if (fd < 0)
        return -1;
    if (::access (descriptorPath (fd).toRawUTF8(), W_OK) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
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

int linkUnnamed (int fd, const std::string& to)
{
    return ::linkat (AT_FDCWD, descriptorPath (fd).toRawUTF8(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
}

/** Replaces `target` with the unnamed file: a link cannot replace a file, so it gets a hidden
    name first (still locked through `fd`, so no other run takes it for abandoned) and is renamed
    over the target. */
int replaceWithUnnamed (int fd, const juce::File& target)
{
    // The host and process are in the name; a counter keeps this process's names apart.
    static std::atomic<unsigned> counter { 0 };
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto name = partialPattern (target);
        const auto suffix = juce::String::toHexString (static_cast<int> (counter++ & 0xffffffu)).paddedLeft ('0', 6);
        name.replace (name.size() - 6, 6, suffix.toStdString());
        if (linkUnnamed (fd, name) != 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (std::rename (name.c_str(), target.getFullPathName().toRawUTF8()) == 0)
            return 0;
        const int cause = errno;
        ::unlink (name.c_str());
        errno = cause;
        return -1;
    }
    errno = EEXIST;
    return -1;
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
    removeAbandonedPartials (folder);

    Entry entry { target, {}, openUnnamed (folder), true, false };
    if (entry.descriptor >= 0)
        entry.temporaryPath = descriptorPath (entry.descriptor);
    else
    {
        std::string path;
        entry.unnamed = false;
        entry.descriptor = createLockedPartial (target, newFileMode, path);
        if (entry.descriptor < 0)
        {
            error = "cannot write in " + folder.getFullPathName() + ": " + systemError();
            return {};
        }
        entry.temporaryPath = juce::String (path);
    }
    entries.push_back (entry);
    return entries.back().temporaryPath;
}

bool PendingOutput::place (Entry& entry)
{
    const auto targetPath = entry.target.getFullPathName().toStdString();
    if (entry.unnamed)
        return (force ? replaceWithUnnamed (entry.descriptor, entry.target) : linkUnnamed (entry.descriptor, targetPath)) == 0;
    const auto temporaryPath = entry.temporaryPath.toStdString();
    return (force ? std::rename (temporaryPath.c_str(), targetPath.c_str()) : renameWithoutReplacing (temporaryPath, targetPath)) == 0;
}

bool PendingOutput::commit (juce::String& failedTarget, juce::String& error)
{
    for (auto& entry : entries)
    {
        if (! place (entry))
        {
            failedTarget = entry.target.getFullPathName();
            error = errno == EEXIST ? juce::String ("already exists (use --force to overwrite)")
                                    : "cannot put the finished file in place: " + systemError();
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
    discard();
    return true;
}

void PendingOutput::discard() noexcept
{
    for (auto& entry : entries)
    {
        if (! entry.committed && ! entry.unnamed)
            ::unlink (entry.temporaryPath.toRawUTF8());
        if (entry.descriptor >= 0)
            ::close (entry.descriptor);
    }
    entries.clear();
}
} // namespace hvup::render

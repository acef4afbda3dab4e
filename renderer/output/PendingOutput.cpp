#include "renderer/output/PendingOutput.h"

#include "renderer/output/PartialFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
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

/** An unnamed file in `folder`, opened for writing and locked, or -1 when the file system (or
    /proc, through which it is reopened and linked) cannot provide one. The lock is taken before
    the file has any name: every name it gets later (the hidden one of a replacing commit) is
    locked from the moment it exists, since flock locks the file, not the name. */
int openUnnamed (const juce::File& folder)
{
    if (namedPartialsRequested())
        return -1;
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_RDWR | O_CLOEXEC, newFileMode);
    if (fd < 0)
        return -1;
    if (::access (descriptorPath (fd).toRawUTF8(), W_OK) != 0 || ::flock (fd, LOCK_EX) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}

/** The test hook that holds a commit for HALVANE_TEST_HOLD_COMMIT seconds at the instant a
    finished file has its second name (the hidden one before the rename), so that a test can kill
    the writer or run a neighbour there. Says so on stderr, so the test knows when it is there. */
void holdInCommitWindow (const std::string& secondName)
{
    const char* value = std::getenv ("HALVANE_TEST_HOLD_COMMIT");
    if (value == nullptr || *value == 0)
        return;
    std::fprintf (stderr, "halvane-upmix: holding the commit at %s (HALVANE_TEST_HOLD_COMMIT)\n", secondName.c_str());
    std::fflush (stderr);
    ::usleep (static_cast<useconds_t> (std::atof (value) * 1.0e6));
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
    name first (locked through `fd`, so no other run takes it for abandoned; after a SIGKILL here
    the lock is free and the next run in the folder removes it) and is renamed over the target. */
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
        holdInCommitWindow (name);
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
    // A target that does not exist yet is made in one step, without a second name; only a
    // replacement needs one.
    const auto targetPath = entry.target.getFullPathName().toStdString();
    const auto temporaryPath = entry.temporaryPath.toStdString();
    if ((entry.unnamed ? linkUnnamed (entry.descriptor, targetPath) : renameWithoutReplacing (temporaryPath, targetPath)) == 0)
        return true;
    if (errno != EEXIST || ! force)
        return false;
    entry.replaced = true;
    if (entry.unnamed)
        return replaceWithUnnamed (entry.descriptor, entry.target) == 0;
    holdInCommitWindow (temporaryPath);
    return std::rename (temporaryPath.c_str(), targetPath.c_str()) == 0;
}

namespace
{
/** Deletes a target that a failed commit created, if its name still holds the file this run
    wrote (a neighbour may have put another there since). */
void removeCreatedTarget (const juce::File& target, int descriptor)
{
    struct stat placed = {};
    struct stat written = {};
    const auto path = target.getFullPathName();
    if (::fstat (descriptor, &written) == 0 && ::stat (path.toRawUTF8(), &placed) == 0 && placed.st_dev == written.st_dev
        && placed.st_ino == written.st_ino)
        ::unlink (path.toRawUTF8());
}

/** Makes the new names in `folder` durable; a file system that cannot sync a folder is left to
    its own order. */
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
}
} // namespace

bool PendingOutput::commit (juce::String& failedTarget, juce::String& error)
{
    // Every byte is on the disk before any name is given: a crash after the commit cannot leave a
    // named file with a hole in it.
    for (auto& entry : entries)
        if (::fsync (entry.descriptor) != 0)
        {
            failedTarget = entry.target.getFullPathName();
            error = "cannot write the finished file to the disk: " + systemError();
            discard();
            return false;
        }

    for (auto& entry : entries)
    {
        if (! place (entry))
        {
            failedTarget = entry.target.getFullPathName();
            error = errno == EEXIST && ! entry.replaced ? juce::String ("already exists (use --force to overwrite)")
                                                        : "cannot put the finished file in place: " + systemError();
            rollBack (error);
            return false;
        }
        entry.committed = true;
    }
    for (const auto& entry : entries)
        syncFolder (entry.target.getParentDirectory());
    discard();
    return true;
}

void PendingOutput::rollBack (juce::String& error)
{
    // All or nothing, as far as it can be: files this commit created go again. A file it put
    // over an earlier one stays, since the earlier one is gone and removing it would leave
    // neither.
    juce::StringArray kept;
    for (auto& done : entries)
        if (done.committed)
        {
            if (done.replaced)
                kept.add (done.target.getFileName());
            else
                removeCreatedTarget (done.target, done.descriptor);
            done.committed = false;
        }
    if (! kept.isEmpty())
        error << " (already replaced, kept new: " << kept.joinIntoString (", ") << ")";
    discard();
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

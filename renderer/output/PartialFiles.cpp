#include "renderer/output/PartialFiles.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hvup::render
{
namespace
{
const juce::String partialMarker (".partial-");

juce::String hostName()
{
    char name[256] = {};
    if (::gethostname (name, sizeof (name) - 1) != 0 || name[0] == 0)
        return "localhost";
    // A dash separates the fields of the name, a slash would make it a path.
    return juce::String (name).replaceCharacters ("-/", "__");
}

juce::String ownFields()
{
    return hostName() + "-" + juce::String (static_cast<int> (::getpid())) + "-";
}

/** Who writes a partial file, as its name `.NAME.partial-HOST-PID-XXXXXX` says. */
struct Writer
{
    juce::String host;
    int pid = 0;
};

std::optional<Writer> writerOf (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.contains (partialMarker))
        return std::nullopt;
    const auto fields = fileName.fromLastOccurrenceOf (partialMarker, false, false);
    const int suffixDash = fields.lastIndexOfChar ('-');
    const int pidDash = suffixDash > 0 ? fields.substring (0, suffixDash).lastIndexOfChar ('-') : -1;
    // A partial from a version that named neither host nor process is left alone: its writer
    // cannot be told from a live one.
    if (pidDash <= 0 || fields.length() - suffixDash != 7)
        return std::nullopt;
    const auto pid = fields.substring (pidDash + 1, suffixDash);
    if (pid.isEmpty() || ! pid.containsOnly ("0123456789"))
        return std::nullopt;
    return Writer { fields.substring (0, pidDash), pid.getIntValue() };
}

/** True when this process writes the partial: a lock taken through another descriptor of the
    same process may not conflict on file systems that emulate flock with POSIX locks (NFS). */
bool writtenByThisProcess (const Writer& writer)
{
    return writer.host == hostName() && writer.pid == static_cast<int> (::getpid());
}

/** True when the partial was written on this machine by a process that has ended. */
bool writerEndedHere (const Writer& writer)
{
    return writer.host == hostName() && writer.pid > 0 && ::kill (writer.pid, 0) != 0 && errno == ESRCH;
}

/** True when `path` still names the file open as `fd`. */
bool namesFile (const std::string& path, int fd)
{
    struct stat named = {};
    struct stat opened = {};
    return ::fstat (fd, &opened) == 0 && opened.st_nlink > 0 && ::stat (path.c_str(), &named) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino;
}

/** Deletes the partial `fileName` in `folder` if no live writer holds its lock. An empty file only
    just made may be one whose writer is between creating and locking it: unless its writer
    has visibly ended, it waits for a later run (a writer of this version would make another,
    one of an earlier version would fail). */
bool removeIfAbandoned (const juce::File& folder, const juce::String& fileName, const Writer& writer)
{
    const auto path = folder.getChildFile (fileName).getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat info
    {};
    const bool mayBeStarting = ::fstat (fd, &info) == 0 && info.st_size == 0 && ::time (nullptr) - info.st_mtime < 5;
    if ((! mayBeStarting || writerEndedHere (writer)) && ::flock (fd, LOCK_EX | LOCK_NB) == 0 && namesFile (path, fd))
        removed = ::unlink (path.c_str()) == 0;
    ::close (fd);
    return removed;
}
} // namespace

std::string partialPattern (const juce::File& target)
{
    const auto name = "." + target.getFileName() + partialMarker + ownFields() + "XXXXXX";
    return target.getParentDirectory().getChildFile (name).getFullPathName().toStdString();
}

int createLockedPartial (const juce::File& target, mode_t mode, std::string& path)
{
    // A name cannot be made locked: between mkostemp and flock a neighbour may take the new file
    // for abandoned and delete it. Once the lock is held no neighbour can, so a file whose name
    // is gone by then is given up for a new one.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        path = partialPattern (target);
        const int fd = ::mkostemp (path.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        ::fchmod (fd, mode);
        if (::flock (fd, LOCK_EX) != 0)
        {
            const int cause = errno;
            ::unlink (path.c_str());
            ::close (fd);
            errno = cause;
            return -1;
        }
        if (namesFile (path, fd))
            return fd;
        ::close (fd);
    }
    errno = EAGAIN;
    return -1;
}

int removeAbandonedPartials (const juce::File& folder)
{
    static std::mutex mutex;
    static std::set<juce::String> visited;
    {
        std::lock_guard<std::mutex> lock (mutex);
        if (! visited.insert (folder.getFullPathName()).second)
            return 0;
    }

    DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());
    if (dir == nullptr)
        return 0;
    int removed = 0;
    while (const auto* entry = ::readdir (dir))
    {
        const juce::String name (juce::CharPointer_UTF8 (entry->d_name));
        const auto writer = writerOf (name);
        if (writer.has_value() && ! writtenByThisProcess (*writer) && removeIfAbandoned (folder, name, *writer))
            ++removed;
    }
    ::closedir (dir);
    return removed;
}
} // namespace hvup::render

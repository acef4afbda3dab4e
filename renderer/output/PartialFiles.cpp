#include "renderer/output/PartialFiles.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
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

/** True when this process writes the partial: a lock taken through another descriptor of the
    same process may not conflict on file systems that emulate flock with POSIX locks (NFS). */
bool writtenByThisProcess (const juce::String& fileName)
{
    const auto fields = fileName.fromLastOccurrenceOf (partialMarker, false, false);
    return fields.startsWith (ownFields()) && fields.length() == ownFields().length() + 6;
}

/** True when the partial's name says it was written on this machine by a process that has ended. */
bool writerEndedHere (const juce::String& fileName)
{
    const auto fields = fileName.fromLastOccurrenceOf (partialMarker, false, false);
    if (! fields.startsWith (hostName() + "-"))
        return false;
    const auto pid = fields.upToLastOccurrenceOf ("-", false, false).fromLastOccurrenceOf ("-", false, false).getIntValue();
    return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
}

/** Deletes the partial `fileName` in `folder` if no live writer holds its lock. An empty file only
    just made may be one whose writer is between creating and locking it: unless its writer
    has visibly ended, it waits for a later run. */
bool removeIfAbandoned (const juce::File& folder, const juce::String& fileName)
{
    const auto path = folder.getChildFile (fileName).getFullPathName().toStdString();
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat info
    {};
    const bool mayBeStarting = ::fstat (fd, &info) == 0 && info.st_size == 0 && ::time (nullptr) - info.st_mtime < 5;
    if ((! mayBeStarting || writerEndedHere (fileName)) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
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

bool isPartialName (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.contains (partialMarker))
        return false;
    // HOST-PID-XXXXXX: a partial from a version that named neither is left alone, as its
    // writer cannot be told from a live one.
    const auto fields = fileName.fromLastOccurrenceOf (partialMarker, false, false);
    const auto pid = fields.upToLastOccurrenceOf ("-", false, false).fromLastOccurrenceOf ("-", false, false);
    return fields.fromLastOccurrenceOf ("-", false, false).length() == 6 && pid.isNotEmpty() && pid.containsOnly ("0123456789")
           && fields.upToLastOccurrenceOf ("-", false, false).upToLastOccurrenceOf ("-", false, false).isNotEmpty();
}

int createLockedPartial (const juce::File& target, mode_t mode, std::string& path)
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
    return fd;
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
        if (isPartialName (name) && ! writtenByThisProcess (name) && removeIfAbandoned (folder, name))
            ++removed;
    }
    ::closedir (dir);
    return removed;
}
} // namespace hvup::render

/*
 * Writes text out by way of a PendingOutput: add gives a temporary path, the bytes go in through a
 * second descriptor, and commit syncs and names the file. Returning before commit leaves the
 * temporary file to the PendingOutput's destructor, which deletes it.
 */
#include "renderer/output/TextOutput.h"

#include "renderer/output/PendingOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hvup::render
{
bool writeAllBytes (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            // A write that returns 0 sets no errno, so without this the caller would report a
            // stale cause.
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

bool writeTextFile (const juce::File& target, const juce::String& text, bool replace, juce::String& error)
{
    PendingOutput pending (replace);
    const auto temporary = pending.add (target, error);
    if (temporary.isEmpty())
        return false;

    const int fd = ::open (temporary.toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const auto bytes = text.toRawUTF8();
    const bool written = fd >= 0 && writeAllBytes (fd, bytes, std::strlen (bytes));
    // Kept before close, which can overwrite errno; a close error is reported only when the
    // writing itself succeeded.
    const int cause = errno;
    if (fd >= 0 && ::close (fd) != 0 && written)
    {
        error = "cannot write the file: " + juce::String (std::strerror (errno));
        return false;
    }
    if (! written)
    {
        error = "cannot write the file: " + juce::String (std::strerror (cause));
        return false;
    }
    juce::String failed;
    return pending.commit (failed, error);
}
} // namespace hvup::render

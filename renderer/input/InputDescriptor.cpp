#include "renderer/input/InputDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace hvup::render
{
namespace
{
juce::String cannotBeRead()
{
    return "cannot be read (" + juce::String (std::strerror (errno)) + ")";
}

/** What a file that is not a regular file is, as the refusal names it. */
juce::String whatItIs (mode_t mode)
{
    if (S_ISFIFO (mode))
        return "is a pipe";
    if (S_ISCHR (mode))
        return "is a character device";
    if (S_ISBLK (mode))
        return "is a block device";
    if (S_ISSOCK (mode))
        return "is a socket";
    if (S_ISDIR (mode))
        return "is a folder";
    return "is not a regular file";
}
} // namespace

InputDescriptor::InputDescriptor (InputDescriptor&& other) noexcept
    : descriptor (std::exchange (other.descriptor, -1))
{}

InputDescriptor& InputDescriptor::operator= (InputDescriptor&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);
        descriptor = std::exchange (other.descriptor, -1);
    }
    return *this;
}

InputDescriptor::~InputDescriptor()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

InputDescriptor openRegularFile (const juce::File& file, juce::String& error)
{
    // O_NONBLOCK: a pipe with no writer opens at once instead of waiting for one.
    InputDescriptor opened (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (! opened.isOpen())
    {
        error = cannotBeRead();
        return {};
    }
    struct stat status
    {};
    if (::fstat (opened.get(), &status) != 0)
    {
        error = cannotBeRead();
        return {};
    }
    if (! S_ISREG (status.st_mode))
    {
        error = whatItIs (status.st_mode) + ": the renderer reads its input twice (length, then audio); give it a file";
        return {};
    }
    // O_NONBLOCK means nothing to a regular file's reads; libsndfile gets a plain descriptor.
    const int flags = ::fcntl (opened.get(), F_GETFL);
    if (flags < 0 || ::fcntl (opened.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        error = cannotBeRead();
        return {};
    }
    return opened;
}
} // namespace hvup::render

// Opening an input file for reading without ever blocking on a pipe or a device.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** A file descriptor that closes itself. */
class InputDescriptor
{
public:
    InputDescriptor() = default;
    explicit InputDescriptor (int fd) noexcept
        : descriptor (fd)
    {}
    InputDescriptor (InputDescriptor&& other) noexcept;
    InputDescriptor& operator= (InputDescriptor&& other) noexcept;
    InputDescriptor (const InputDescriptor&) = delete;
    InputDescriptor& operator= (const InputDescriptor&) = delete;
    ~InputDescriptor();

    int get() const noexcept { return descriptor; }
    bool isOpen() const noexcept { return descriptor >= 0; }

private:
    int descriptor = -1;
};

/** Opens `file` for reading if it is a regular file. The renderer reads an input twice (its
    length when the job is planned, then its audio) and seeks in it, which a pipe, a terminal
    or a socket cannot give; and an open() of a pipe with no writer would wait for one, deaf
    to SIGINT and SIGTERM. So the file is opened without blocking, its type is checked on the
    descriptor that was opened (not on the name, which could change in between), and anything
    but a regular file is refused: `error` then says what it is, in one line without the file
    name ("is a pipe: ..."). */
InputDescriptor openRegularFile (const juce::File& file, juce::String& error);
} // namespace hvup::render

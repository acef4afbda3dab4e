// Stopping a render cleanly on SIGINT, SIGTERM or SIGHUP.
#pragma once

namespace hvup::render
{
/** Catches SIGINT, SIGTERM and SIGHUP so that a render can stop between blocks and delete
    its temporary files instead of dying with a partial file on disk. */
void installInterruptHandlers();

/** A signal has arrived. */
bool interrupted() noexcept;
} // namespace hvup::render

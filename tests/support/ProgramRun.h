#pragma once

// Runs a program to its end and keeps what a test needs to judge the run.

#include <juce_core/juce_core.h>

namespace testsupport
{
struct ProgramRun
{
    bool started = false;
    bool finished = false;
    juce::uint32 exitCode = 0;
    juce::String log;
};

/** Starts the program (arguments[0]) with the rest as its arguments, reads all it prints and
    waits up to the timeout for it to end. */
inline ProgramRun runProgram (const juce::StringArray& arguments, int timeoutMs)
{
    ProgramRun run;
    juce::ChildProcess program;
    run.started = program.start (arguments);
    if (! run.started)
        return run;
    run.log = program.readAllProcessOutput();
    run.finished = program.waitForProcessToFinish (timeoutMs);
    run.exitCode = program.getExitCode();
    return run;
}
} // namespace testsupport

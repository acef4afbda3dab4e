/*
 * Turns the outcome of each job into a line of JSON and appends it to a file named after the
 * worker's shard. toJson and jobRecordFromJson are the two directions of the same format, so a key
 * changed in one must change in the other. A WorkerSummary is opened once, before threads share
 * it; after that a mutex takes their appends one at a time, and the destructor closes the
 * descriptor.
 */
#include "renderer/catalogue/WorkerSummary.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace hvup::render
{
namespace
{
// Rounds to three decimals, so 1.23456 becomes 1.235.
juce::var milliseconds (double seconds)
{
    return std::round (seconds * 1000.0) / 1000.0;
}
} // namespace

juce::var toJson (const JobRecord& r)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("line", r.line);
    o->setProperty ("input", r.input);
    o->setProperty ("output", r.output);
    if (r.manifest.isNotEmpty())
        o->setProperty ("manifest", r.manifest);
    o->setProperty ("status", r.status);
    o->setProperty ("startedAt", r.startedAt);
    o->setProperty ("finishedAt", r.finishedAt);
    o->setProperty ("seconds", milliseconds (r.seconds));
    // A failed job has no render figures or verdict, so its record ends with the cause. Other
    // records carry no "error" key.
    if (r.status == "failed")
    {
        o->setProperty ("error", r.error);
        return o;
    }
    o->setProperty ("renderSeconds", milliseconds (r.renderSeconds));
    o->setProperty ("audioSeconds", milliseconds (r.audioSeconds));
    o->setProperty ("verdict", r.verdict);
    o->setProperty ("qcPass", r.qcPass);
    o->setProperty ("warnings", r.warnings);
    return o;
}

// Keys that toJson left out read as zero, false or empty text, so a failed record comes back with
// qcPass false and a record without a manifest with an empty one.
JobRecord jobRecordFromJson (const juce::var& json)
{
    JobRecord r;
    r.line = json["line"];
    r.input = json["input"].toString();
    r.output = json["output"].toString();
    r.manifest = json["manifest"].toString();
    r.status = json["status"].toString();
    r.startedAt = json["startedAt"].toString();
    r.finishedAt = json["finishedAt"].toString();
    r.seconds = json["seconds"];
    r.renderSeconds = json["renderSeconds"];
    r.audioSeconds = json["audioSeconds"];
    r.verdict = json["verdict"].toString();
    r.qcPass = json["qcPass"];
    if (const auto* warnings = json["warnings"].getArray())
        for (const auto& w : *warnings)
            r.warnings.add (w.toString());
    r.error = json["error"].toString();
    return r;
}

// Shard 1 of 4 gives summary-1-of-4.jsonl. With the count in the name, runs split differently do
// not share a file.
juce::File WorkerSummary::fileFor (const juce::File& folder, const Shard& shard)
{
    return folder.getChildFile ("summary-" + juce::String (shard.index) + "-of-" + juce::String (shard.count) + ".jsonl");
}

// Sets file and descriptor without the mutex, so it has to finish before any thread appends.
bool WorkerSummary::open (const juce::File& folder, const Shard& shard, juce::String& error)
{
    if (! folder.isDirectory())
    {
        // Workers started together race to make the folder: one that lost the race finds it made.
        const auto created = folder.createDirectory();
        if (created.failed() && ! folder.isDirectory())
        {
            error = folder.getFullPathName() + ": cannot create the summary folder: " + created.getErrorMessage();
            return false;
        }
    }
    file = fileFor (folder, shard);
    // Without O_TRUNC, the lines of an earlier run stay. O_CLOEXEC keeps the descriptor out of
    // programs this process may start.
    descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
    {
        error = file.getFullPathName() + ": cannot open the summary: " + juce::String (std::strerror (errno));
        return false;
    }
    return true;
}

WorkerSummary::~WorkerSummary()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool WorkerSummary::append (const JobRecord& record, juce::String& error)
{
    std::lock_guard<std::mutex> lock (mutex);
    // A summary that was never opened accepts records and drops them, so callers need not ask
    // whether one is wanted.
    if (descriptor < 0)
        return true;
    // One write of the whole line: with O_APPEND the kernel puts it at the end in one piece.
    // One that is cut short (a full disk) leaves a line that the merge skips; the job is then
    // reported as failed here.
    const auto line = (juce::JSON::toString (toJson (record), true) + "\n").toStdString();
    const auto written = ::write (descriptor, line.data(), line.size());
    // A short write is a success to the kernel and sets no errno, so it needs its own message with
    // the byte counts, such as 100 of 180.
    if (written >= 0 && written < static_cast<ssize_t> (line.size()))
    {
        error = file.getFullPathName() + ": cannot append the job record: " + juce::String (written) + " of "
            + juce::String (line.size()) + " bytes written (is the disk full?)";
        return false;
    }
    // After a failed write, fsync is not tried. When fsync itself fails the result is also false,
    // although the line may already be in the file.
    if (written < 0 || ::fsync (descriptor) != 0)
    {
        error = file.getFullPathName() + ": cannot append the job record: " + juce::String (std::strerror (errno));
        return false;
    }
    return true;
}
} // namespace hvup::render

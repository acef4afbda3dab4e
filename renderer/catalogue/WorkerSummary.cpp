#include "renderer/catalogue/WorkerSummary.h"

#include <cmath>

namespace hvup::render
{
namespace
{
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
    o->setProperty ("status", r.status);
    o->setProperty ("startedAt", r.startedAt);
    o->setProperty ("finishedAt", r.finishedAt);
    o->setProperty ("seconds", milliseconds (r.seconds));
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

JobRecord jobRecordFromJson (const juce::var& json)
{
    JobRecord r;
    r.line = json["line"];
    r.input = json["input"].toString();
    r.output = json["output"].toString();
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

juce::File WorkerSummary::fileFor (const juce::File& folder, const Shard& shard)
{
    return folder.getChildFile ("summary-" + juce::String (shard.index) + "-of-" + juce::String (shard.count) + ".jsonl");
}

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
    const auto file = fileFor (folder, shard);
    stream = std::make_unique<juce::FileOutputStream> (file); // appends to an existing file
    if (! stream->openedOk())
    {
        error = file.getFullPathName() + ": " + stream->getStatus().getErrorMessage();
        stream.reset();
        return false;
    }
    return true;
}

void WorkerSummary::append (const JobRecord& record)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (stream == nullptr)
        return;
    stream->writeText (juce::JSON::toString (toJson (record), true) + "\n", false, false, nullptr);
    stream->flush();
}
} // namespace hvup::render

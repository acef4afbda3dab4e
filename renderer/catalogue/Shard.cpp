/*
 * Works out which share of a manifest this worker takes, as a zero-based index and a count. The
 * sources are tried in a fixed order: the --shard option, then the Kubernetes completion index,
 * then the Slurm array variables, and finally the whole manifest. Each source records its name in
 * the shard before parsing, because the range check that the three of them end with uses it in its
 * messages. On failure the error text is set and the shard may be half filled, so it must not be
 * used.
 */
#include "renderer/catalogue/Shard.h"

namespace hvup::render
{
namespace
{
// Takes digits alone, so a sign is refused and the result cannot be negative. The limit of nine
// digits keeps the largest value, 999999999, within a 32-bit int. `value` is left untouched on
// failure.
bool parseWholeNumber (const juce::String& text, int& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789") || trimmed.length() > 9)
        return false;
    value = trimmed.getIntValue();
    return true;
}

/** A variable that must hold a whole number when it is set; `fallback` when it is not. */
bool readVariable (const EnvironmentLookup& environment, const char* name, int fallback, int& value, juce::String& error)
{
    const char* text = environment (name);
    // A variable set to an empty string counts as not set.
    if (text == nullptr || *text == 0)
    {
        value = fallback;
        return true;
    }
    if (! parseWholeNumber (juce::String (juce::CharPointer_UTF8 (text)), value))
    {
        error = juce::String (name) + "=" + text + ": expected a whole number";
        return false;
    }
    return true;
}

// The index has no lower check because its callers cannot produce a negative one. With a count of
// 4, indices 0 to 3 pass and 4 fails.
bool checkRange (const Shard& shard, juce::String& error)
{
    if (shard.count < 1)
    {
        error = shard.source + ": the shard count must be at least 1";
        return false;
    }
    if (shard.index >= shard.count)
    {
        error = shard.source + ": shard index " + juce::String (shard.index) + " is not below the count " + juce::String (shard.count);
        return false;
    }
    return true;
}

bool fromOption (const juce::String& option, Shard& shard, juce::String& error)
{
    shard.source = "--shard " + option;
    // The split is at the first slash, so "1/4/2" leaves "4/2" as the count, which is refused for
    // not being all digits.
    if (! option.containsChar ('/') || ! parseWholeNumber (option.upToFirstOccurrenceOf ("/", false, false), shard.index)
        || ! parseWholeNumber (option.fromFirstOccurrenceOf ("/", false, false), shard.count))
    {
        error = shard.source + ": expected INDEX/COUNT, e.g. 0/4";
        return false;
    }
    return checkRange (shard, error);
}

bool fromKubernetes (const juce::String& countOption, const EnvironmentLookup& environment, Shard& shard, juce::String& error)
{
    shard.source = "JOB_COMPLETION_INDEX";
    if (! readVariable (environment, "JOB_COMPLETION_INDEX", 0, shard.index, error))
        return false;
    // The option wins over the variable, which is then not read at all, so a bad value in it does
    // no harm here.
    if (countOption.isNotEmpty())
    {
        if (! parseWholeNumber (countOption, shard.count))
        {
            error = "--shard-count " + countOption + ": expected a whole number";
            return false;
        }
    }
    else if (environment (shardCountVariable) != nullptr && *environment (shardCountVariable) != 0)
    {
        if (! readVariable (environment, shardCountVariable, 1, shard.count, error))
            return false;
    }
    else
    {
        // Guessing a count here could make workers render the same jobs or leave some out, so the
        // run stops instead.
        error = juce::String ("JOB_COMPLETION_INDEX is set but not the shard count: pass --shard-count N or set ") + shardCountVariable
            + " (the Job's completions)";
        return false;
    }
    return checkRange (shard, error);
}

// Task IDs may start above zero and skip numbers, so the ID is converted to a position in the
// array. For --array=1-7:2 the minimum is 1, the step 2 and the count 4, and task 7 becomes index
// (7 - 1) / 2 = 3.
bool fromSlurm (const EnvironmentLookup& environment, Shard& shard, juce::String& error)
{
    shard.source = "SLURM_ARRAY_TASK_ID";
    int id = 0, minimum = 0, step = 1;
    if (! readVariable (environment, "SLURM_ARRAY_TASK_ID", 0, id, error)
        || ! readVariable (environment, "SLURM_ARRAY_TASK_MIN", 0, minimum, error)
        || ! readVariable (environment, "SLURM_ARRAY_TASK_STEP", 1, step, error)
        || ! readVariable (environment, "SLURM_ARRAY_TASK_COUNT", 0, shard.count, error))
        return false;
    // A count that is set but empty gets past this test as 0 and is then refused by the range
    // check.
    if (environment ("SLURM_ARRAY_TASK_COUNT") == nullptr)
    {
        error = "SLURM_ARRAY_TASK_ID is set but not SLURM_ARRAY_TASK_COUNT";
        return false;
    }
    // The step is tested before the remainder is taken, since a step of 0 would divide by zero. An
    // uneven array can pass here and still fail later: ID 10 with minimum 1, step 1 and count 3
    // gives index 9.
    if (id < minimum || step < 1 || (id - minimum) % step != 0)
    {
        error = "SLURM_ARRAY_TASK_ID=" + juce::String (id) + " is not on the array's range (minimum " + juce::String (minimum) + ", step "
            + juce::String (step) + "); use an evenly spaced array such as --array=0-15";
        return false;
    }
    shard.index = (id - minimum) / step;
    return checkRange (shard, error);
}
} // namespace

bool resolveShard (const juce::String& shardOption, const juce::String& shardCountOption, const EnvironmentLookup& environment,
                   Shard& shard, juce::String& error)
{
    shard = {};
    if (shardOption.isNotEmpty())
    {
        if (shardCountOption.isNotEmpty())
        {
            error = "--shard-count goes with JOB_COMPLETION_INDEX; --shard already gives the count";
            return false;
        }
        return fromOption (shardOption, shard, error);
    }
    // An empty index variable falls through to the next source.
    if (const char* index = environment ("JOB_COMPLETION_INDEX"); index != nullptr && *index != 0)
        return fromKubernetes (shardCountOption, environment, shard, error);
    // Without an index the count has no use; ignoring it would let each worker take the whole
    // manifest.
    if (shardCountOption.isNotEmpty())
    {
        error = "--shard-count needs JOB_COMPLETION_INDEX, which is not set";
        return false;
    }
    if (const char* id = environment ("SLURM_ARRAY_TASK_ID"); id != nullptr && *id != 0)
        return fromSlurm (environment, shard, error);
    // Index and count keep the defaults set by the reset at the top.
    shard.source = "the whole manifest";
    return true;
}
} // namespace hvup::render

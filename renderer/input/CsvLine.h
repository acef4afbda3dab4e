// One line of a CSV file (a catalogue manifest, a list of a mix's stems) split into its fields.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render
{
/** Splits one CSV line into its fields; false with `error` set when a quote is left open or text
    follows a closing quote. Fields may be double-quoted ("" is a quote inside one); unquoted
    fields lose the blanks around them. */
bool splitCsvLine (const juce::String& line, juce::StringArray& fields, juce::String& error);
} // namespace hvup::render

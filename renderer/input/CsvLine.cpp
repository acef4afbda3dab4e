/*
 * Walks the line once with a single character pointer, one field per pass of the outer loop, so a
 * failure leaves the fields read so far in `fields`; `error` is written only on failure.
 */
#include "renderer/input/CsvLine.h"

namespace hvup::render
{
bool splitCsvLine (const juce::String& line, juce::StringArray& fields, juce::String& error)
{
    fields.clear();
    auto p = line.getCharPointer();
    for (;;)
    {
        juce::String field;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p == '"')
        {
            ++p;
            for (;;)
            {
                if (p.isEmpty())
                {
                    error = "a quoted field is not closed";
                    return false;
                }
                const auto c = p.getAndAdvance();
                if (c == '"')
                {
                    // A doubled quote adds one quote and reading goes on, a lone one ends the
                    // field: "a ""b""" gives a "b".
                    if (*p != '"')
                        break;
                    ++p;
                }
                field += juce::String::charToString (c);
            }
            while (*p == ' ' || *p == '\t')
                ++p;
            if (! p.isEmpty() && *p != ',')
            {
                error = "text after a closing quote";
                return false;
            }
        }
        else
        {
            while (! p.isEmpty() && *p != ',')
                field += juce::String::charToString (p.getAndAdvance());
            field = field.trimEnd();
        }
        fields.add (field);
        // Tested after the add, so an empty line gives one empty field and "a," gives two.
        if (p.isEmpty())
            return true;
        ++p; // the comma
    }
}
} // namespace hvup::render

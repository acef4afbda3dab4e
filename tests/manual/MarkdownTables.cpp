/*
 * Turns the lines of a file that form pipe tables into MarkdownTable values, and reads figures out
 * of cell text. readMarkdownTables makes one pass over the lines; its inTable flag decides whether
 * a bar line extends the last table found or is tried as a new header. Cell splitting and the test
 * for a rule row sit in two local helpers.
 */
#include "MarkdownTables.h"

#include <regex>

namespace
{
juce::StringArray cellsOf (const juce::String& line)
{
    auto inner = line.trim();
    // Without the outer bars no empty cell appears at either end: "| a | b |" gives "a" and "b". A
    // missing closing bar costs nothing, as the end is then kept.
    inner = inner.substring (1, inner.endsWithChar ('|') ? inner.length() - 1 : inner.length());
    juce::StringArray cells;
    cells.addTokens (inner, "|", {});
    for (auto& cell : cells)
        cell = cell.trim();
    return cells;
}

bool isRule (const juce::StringArray& cells)
{
    for (const auto& cell : cells)
        if (cell.isEmpty() || ! cell.containsOnly ("-:"))
            return false;
    // No cells at all would pass the loop above, so a blank line has to be refused here.
    return ! cells.isEmpty();
}
} // namespace

bool MarkdownTable::startsWith (const juce::StringArray& cells) const
{
    if (header.size() < cells.size())
        return false;
    for (int i = 0; i < cells.size(); ++i)
        if (header[i] != cells[i])
            return false;
    return true;
}

std::vector<MarkdownTable> readMarkdownTables (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);

    std::vector<MarkdownTable> tables;
    bool inTable = false;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (! line.startsWithChar ('|'))
        {
            inTable = false;
            continue;
        }
        if (! inTable)
        {
            // A table starts with a header row followed by its rule row.
            if (i + 1 < lines.size() && isRule (cellsOf (lines[i + 1])))
            {
                tables.push_back ({ cellsOf (line), {} });
                inTable = true;
                // Steps over the rule row, which would otherwise become the first body row.
                ++i;
            }
            continue;
        }
        tables.back().rows.push_back (cellsOf (line));
    }
    return tables;
}

std::vector<double> numbersIn (const juce::String& text)
{
    // Minus signs may be written as U+2212 in prose; the tables use "-".
    static const std::regex number (R"([-+]?[0-9]+(\.[0-9]+)?)");
    // The iterators point into this string, so it needs a name that outlives the loop.
    const auto s = text.toStdString();
    std::vector<double> values;
    // A hyphen right before a digit counts as its sign: "-24 to 6 dB" gives -24 and 6, but "10-20"
    // gives 10 and -20.
    for (auto it = std::sregex_iterator (s.begin(), s.end(), number); it != std::sregex_iterator(); ++it)
        values.push_back (std::stod (it->str()));
    return values;
}

// Leaves `value` untouched when the text holds no number.
bool firstNumber (const juce::String& text, double& value)
{
    const auto values = numbersIn (text);
    if (values.empty())
        return false;
    value = values.front();
    return true;
}

juce::String withoutBackticks (const juce::String& text)
{
    return text.removeCharacters ("`");
}

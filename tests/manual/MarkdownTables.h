#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The pipe tables of a Markdown document: each one's header cells and body rows, cells
    trimmed. Enough for the manual, whose cells hold no escaped bars. */
struct MarkdownTable
{
    juce::StringArray header;
    std::vector<juce::StringArray> rows;

    /** Index of the header cell named `name`, or -1. */
    int column (const juce::String& name) const { return header.indexOf (name); }

    /** True when the header begins with the given cells. */
    bool startsWith (const juce::StringArray& cells) const;
};

std::vector<MarkdownTable> readMarkdownTables (const juce::File& file);

/** The first number in a text ("-24 to 6 dB" gives -24; "16000 Hz" gives 16000), and whether
    there was one. */
bool firstNumber (const juce::String& text, double& value);

/** Every number in a text, in order. */
std::vector<double> numbersIn (const juce::String& text);

/** The text without the backticks that mark code. */
juce::String withoutBackticks (const juce::String& text);

// The parts that every QC page shares: escaping, number formats and the page shell with its
// style sheet, so a page opens offline and shows everything without a script.
#pragma once

#include <juce_core/juce_core.h>

namespace hvup::render::html
{
/** Text made safe for an element or a quoted attribute. */
juce::String escape (const juce::String& text);

/** A figure of the JSON report as the summary prints it (figureText), with `decimals` decimals;
    a missing value (null, the loudness of silence) reads "-inf". */
juce::String number (const juce::var& value, int decimals = 1);

/** A whole page: doctype, title, the shared style sheet plus `extraStyle`, then `body`. */
juce::String page (const juce::String& title, const juce::String& body, const juce::String& extraStyle = {});

/** A table row of label and value cells. */
juce::String row (const juce::String& label, const juce::String& valueHtml);
} // namespace hvup::render::html

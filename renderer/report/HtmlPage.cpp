#include "renderer/report/HtmlPage.h"

#include "renderer/report/FigureText.h"

#include <algorithm>

namespace hvup::render::html
{
namespace
{
// Sized for a 1280-pixel window: the widest thing on a page is the content column, and long
// paths wrap inside it rather than push the page sideways.
const char* const sharedStyle = R"(
*{box-sizing:border-box}
body{margin:0;font:14px/1.4 system-ui,sans-serif;color:#1d232a;background:#f4f2ee}
main{max-width:1120px;margin:0 auto;padding:16px 24px 40px}
h1{font-size:20px;margin:8px 0 4px;overflow-wrap:anywhere}
h2{font-size:16px;margin:24px 0 8px}
table{border-collapse:collapse;background:#fff}
td,th{padding:3px 8px;border-bottom:1px solid #e2ddd5;text-align:left;vertical-align:top;overflow-wrap:anywhere}
.verdict{display:inline-block;padding:6px 12px;border-radius:4px;font-weight:600;color:#fff}
.verdict.pass{background:#2d7a4b}.verdict.warn{background:#b5651d}.verdict.failed{background:#a32a2a}
.note{color:#5b6470;max-width:900px}
figure{margin:0 0 16px;background:#fff;padding:8px 12px;border:1px solid #e2ddd5}
figcaption{font-weight:600;margin-bottom:4px}
svg{display:block;width:100%;height:auto}
)";
} // namespace

juce::String escape (const juce::String& text)
{
    return text.replace ("&", "&amp;").replace ("<", "&lt;").replace (">", "&gt;").replace ("\"", "&quot;");
}

juce::String number (const juce::var& value, int decimals)
{
    if (value.isVoid() || value.isUndefined())
        return "-inf";
    // Through the report's rounding first, as the summary prints it: a figure the report keeps
    // unrounded (the normalisation gain) reads the same in both.
    return figureText (storedFigure (static_cast<double> (value), std::max (decimals, levelDecimals)), decimals);
}

juce::String page (const juce::String& title, const juce::String& body, const juce::String& extraStyle)
{
    juce::String text;
    text << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         << "<meta name=\"viewport\" content=\"width=device-width\"><title>" << escape (title) << "</title>"
         << "<style>" << sharedStyle << extraStyle << "</style></head>\n<body><main>\n"
         << body << "</main></body></html>\n";
    return text;
}

juce::String row (const juce::String& label, const juce::String& valueHtml)
{
    return "<tr><th>" + escape (label) + "</th><td>" + valueHtml + "</td></tr>\n";
}
} // namespace hvup::render::html

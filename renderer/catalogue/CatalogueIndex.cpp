/*
 * Builds the HTML pages for a catalogue of render jobs: one sortable index, and a page for each
 * job with a report or an error to show. Worker records and jobs that were not run become rows of
 * one shape, and a sidecar is read only while its row is made; the report kept there feeds both
 * the index cells and the job's page. Rows are sorted first, then the pages are written and the
 * index last, so its links lead to files already on disk.
 */
#include "renderer/catalogue/CatalogueIndex.h"

#include "renderer/catalogue/Sidecar.h"
#include "renderer/output/TextOutput.h"
#include "renderer/report/HtmlPage.h"
#include "renderer/report/HtmlReport.h"
#include "renderer/report/PageNames.h"

#include <algorithm>
#include <cmath>

namespace hvup::render
{
namespace
{
using namespace html;

/** One row of the index: what the worker recorded, and what the job's sidecar adds. */
struct IndexRow
{
    // The word is also the row's CSS class, the key of rank and what countsHtml counts, so a new
    // or renamed one must change in all of those places.
    juce::String verdictWord; // failed, not run, warn, pass: the order of the rows
    juce::String verdictText;
    int line = 0;
    juce::String output, pageName, detail;
    juce::var report; // the sidecar's report; void when it could not be read
};

// A word not listed here ranks 3, level with pass. The number is also the verdict cell's data-v,
// so a click on that heading sorts by severity, not alphabetically.
int rank (const juce::String& word)
{
    return word == "failed" ? 0 : word == "notrun" ? 1
        : word == "warn"                           ? 2
                                                   : 3;
}

// A failed record returns before its sidecar is looked at, so its report stays void even if a
// sidecar exists on disk.
IndexRow rowFor (const JobRecord& record)
{
    IndexRow row;
    row.line = record.line;
    row.output = record.output;
    row.pageName = uniquePageName (record.output);
    if (record.status == "failed")
    {
        row.verdictWord = "failed";
        row.verdictText = "FAILED";
        row.detail = record.error;
        return row;
    }
    row.verdictWord = record.qcPass ? "pass" : "warn";
    row.verdictText = record.verdict;
    row.detail = record.warnings.joinIntoString ("; ");
    // A missing or malformed sidecar parses to a void value, whose "report" is no object either,
    // so the row keeps its void report and no error is raised.
    const auto sidecar = juce::JSON::parse (sidecarFor (juce::File (record.output)).loadFileAsString());
    if (sidecar["report"].isObject())
        row.report = sidecar["report"];
    return row;
}

/** A cell that sorts by `sortValue` (a number, or empty to sort as missing). */
juce::String numberCell (const juce::var& value, int decimals = 1)
{
    // The empty data-v becomes Infinity in the sort script, so missing values come last in an
    // ascending sort and first in a descending one.
    if (value.isVoid() || value.isUndefined())
        return "<td data-v=\"\">-</td>";
    // The sort key is rounded to `decimals` places: with one decimal, -14.04 is stored as -14.0
    // and ties with -14.01.
    return "<td data-v=\"" + juce::String (static_cast<double> (value), decimals) + "\">" + number (value, decimals) + "</td>";
}

juce::String rowHtml (const IndexRow& row, const juce::String& pagesFolderName)
{
    juce::String text;
    text << "<tr class=\"" << row.verdictWord << "\"><td data-v=\"" << rank (row.verdictWord) << "\">" << escape (row.verdictText) << "</td>"
         << "<td data-v=\"" << row.line << "\">" << row.line << "</td><td>";
    // This test must agree with the one in writeCatalogueIndex that decides which pages are
    // written, or the index would link to a page that does not exist.
    if (row.report.isObject() || row.verdictWord == "failed")
        text << "<a href=\"" << escape (pagesFolderName + "/" + row.pageName) << "\">" << escape (row.output) << "</a>";
    else
        text << escape (row.output);
    text << "</td>";
    const auto& loudness = masterLoudness (row.report);
    text << numberCell (loudness["integratedLufs"]) << numberCell (loudness["truePeakDbtp"]);
    // Second 0 is a real answer, so -1 stands for no report, and a negative result shows as a
    // dash.
    const int worst = row.report.isObject() ? worstSecond (row.report) : -1;
    text << (worst >= 0 ? "<td data-v=\"" + juce::String (worst) + "\">" + juce::String (worst) + "</td>" : juce::String ("<td data-v=\"\">-</td>"));
    text << "<td>" << escape (row.detail) << "</td></tr>\n";
    return text;
}

// Sorting by a column: numbers by their data-v, text as text; a second click reverses. The
// table reads in the written order (failures first) without the script.
const char* const sortScript = R"(
document.querySelectorAll('#jobs th').forEach(function (th, column) {
  th.addEventListener('click', function () {
    var body = document.querySelector('#jobs tbody'), rows = Array.from(body.rows);
    var down = th.getAttribute('aria-sort') === 'ascending';
    document.querySelectorAll('#jobs th').forEach(function (h) { h.removeAttribute('aria-sort'); });
    th.setAttribute('aria-sort', down ? 'descending' : 'ascending');
    var key = function (row) {
      var cell = row.cells[column], v = cell.getAttribute('data-v');
      return v === null ? cell.textContent : v === '' ? Infinity : parseFloat(v);
    };
    var keyed = rows.map(function (row) { return [key(row), row]; });
    keyed.sort(function (a, b) {
      var r = typeof a[0] === 'number' ? a[0] - b[0] : String(a[0]).localeCompare(String(b[0]));
      return (down ? -r : r) || 0;
    });
    body.append.apply(body, keyed.map(function (k) { return k[1]; }));
  });
});
)";

// A fixed table layout: the browser sizes the columns once instead of measuring every row.
const char* const indexStyle = R"(
#jobs{width:100%;table-layout:fixed}
#jobs th{cursor:pointer;position:sticky;top:0;background:#e9e4db}
#jobs th[aria-sort=ascending]::after{content:" \25B2"}#jobs th[aria-sort=descending]::after{content:" \25BC"}
#jobs tr.failed td:first-child{color:#a32a2a;font-weight:600}#jobs tr.warn td:first-child{color:#b5651d;font-weight:600}
#jobs tr.notrun td:first-child{color:#5b6470}
#counts{list-style:none;padding:0;display:flex;gap:16px}#counts li{padding:4px 10px;background:#fff;border:1px solid #e2ddd5}
)";

juce::String countsHtml (const std::vector<IndexRow>& rows)
{
    juce::String text = "<ul id=\"counts\">";
    for (const auto& [word, label] : { std::pair { "failed", "failed" }, { "notrun", "not run" }, { "warn", "QC WARN" }, { "pass", "QC PASS" } })
    {
        const auto n = std::count_if (rows.begin(), rows.end(), [w = juce::String (word)] (const IndexRow& r) { return r.verdictWord == w; });
        text << "<li data-verdict=\"" << word << "\" data-count=\"" << static_cast<int> (n) << "\"><b>" << static_cast<int> (n) << "</b> " << label
             << "</li>";
    }
    return text + "</ul>\n";
}

// Expects rows already sorted, since the note describes their order. The seven column widths add
// up to 100% (13 + 6 + 31 + 9 + 9 + 8 + 24); a new column needs a width, a heading and a cell at
// the same position in rowHtml.
juce::String indexPage (const std::vector<IndexRow>& rows, const juce::String& pagesFolderName)
{
    juce::String body;
    body << "<h1>Catalogue QC: " << static_cast<int> (rows.size()) << " jobs</h1>\n"
         << countsHtml (rows)
         << "<p class=\"note\">Failures first, then jobs not run, QC warnings and passes, each in manifest order. Click a heading to sort by it. "
            "Worst second: where the fold-down is furthest from the master's level, among the seconds that failed if any did.</p>\n"
         << "<table id=\"jobs\"><colgroup><col style=\"width:13%\"><col style=\"width:6%\"><col style=\"width:31%\"><col style=\"width:9%\">"
            "<col style=\"width:9%\"><col style=\"width:8%\"><col style=\"width:24%\"></colgroup>\n"
         << "<thead><tr><th>verdict</th><th>line</th><th>output</th><th>loudness LUFS</th><th>true peak dBTP</th><th>worst second</th><th>detail</th></tr></thead>\n<tbody>\n";
    // Rows collect in a stream because a juce::String looks for its own end at each append, which
    // would add up over thousands of rows.
    juce::MemoryOutputStream table;
    for (const auto& row : rows)
        table << rowHtml (row, pagesFolderName);
    body << table.toString() << "</tbody></table>\n<script>" << sortScript << "</script>\n";
    return page ("Catalogue QC", body, indexStyle);
}

// The smallest report a failed job's page is made from; the row keeps no input path, so the output
// path fills that property.
juce::var failedReport (const IndexRow& row)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("input", row.output);
    o->setProperty ("ok", false);
    o->setProperty ("error", row.detail);
    return o;
}
} // namespace

// Only the last extension goes: qc.v2.html gives qc.v2-jobs.
juce::File jobPagesFolder (const juce::File& index)
{
    return index.getSiblingFile (index.getFileNameWithoutExtension() + "-jobs");
}

bool writeCatalogueIndex (const juce::File& index, const std::vector<JobRecord>& jobs, const std::vector<ManifestJob>& notRun, juce::String& error)
{
    std::vector<IndexRow> rows;
    for (const auto& record : jobs)
        rows.push_back (rowFor (record));
    for (const auto& job : notRun)
    {
        // Report and page name stay unset, so the row gets no link and the page loop below passes
        // over it.
        IndexRow row;
        row.verdictWord = "notrun";
        row.verdictText = "NOT RUN";
        row.line = job.lineNumber;
        row.output = job.output.getFullPathName();
        row.detail = "in the manifest, in no summary";
        rows.push_back (row);
    }
    std::stable_sort (rows.begin(), rows.end(), [] (const IndexRow& a, const IndexRow& b) {
        return rank (a.verdictWord) != rank (b.verdictWord) ? rank (a.verdictWord) < rank (b.verdictWord) : a.line < b.line;
    });

    const auto folder = jobPagesFolder (index);
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        error = folder.getFullPathName() + ": cannot create the folder for the job pages";
        return false;
    }
    for (const auto& row : rows)
    {
        const auto report = row.verdictWord == "failed" ? failedReport (row) : row.report;
        if (report.isObject() && ! writeTextFile (folder.getChildFile (row.pageName), htmlReportPage (report), true, error))
        {
            error = folder.getChildFile (row.pageName).getFullPathName() + ": " + error;
            return false;
        }
    }
    // Passing only the folder's name makes the links relative, so the index and its folder can
    // move together. A page that fails returns above, before the index is touched.
    if (! writeTextFile (index, indexPage (rows, folder.getFileName()), true, error))
    {
        error = index.getFullPathName() + ": " + error;
        return false;
    }
    return true;
}
} // namespace hvup::render

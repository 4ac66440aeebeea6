/*
 * Writes the report's page as two pieces of HTML, before and after the plot, and wraps them in a
 * gnuplot program that prints them around it. The top opens elements that only the bottom closes,
 * so the two belong together and in that order. Text from the runs is escaped by htmlText, for
 * table cells within cell, and printLines then quotes the finished HTML for gnuplot.
 */
#include "report/html_page.h"

#include "report/display_text.h"
#include "report/fleet_table.h"
#include "report/narrow_table.h"

namespace tav49 {
namespace {

// The class names are those set in the functions below and must change with them. The pre-wrap
// keeps the blanks with which incidentList lines up its names.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1em auto;max-width:1200px;padding:0 0.5em;"
    "color:#111;line-height:1.4}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.5em}"
    ".incidents li{font-family:monospace;white-space:pre-wrap;margin:0.2em 0}"
    ".scroll{overflow-x:auto}"
    "table{border-collapse:collapse;font-size:0.9em}"
    "th,td{border:1px solid #bbb;padding:0.2em 0.5em;white-space:nowrap}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "tr.fleet td{font-weight:bold;border-top:2px solid #333}"
    "tr.failed td{color:#b00000}"
    "figure{margin:0}figure svg{width:100%;height:auto}"
    "@media print{body{max-width:none}.scroll{overflow:visible}"
    "figure{page-break-before:always}}";

// Takes plain text: text already escaped would be escaped twice and show its entities to the
// reader.
std::string cell(const std::string& text, bool number) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + htmlText(text) + "</td>";
}

// Gives 11 cells in the order of the headings in htmlPageTop. `rowClass` goes into the tag
// unescaped, so it must be a fixed word.
std::string rowOf(const std::string& name, const Figures& figures, const std::string& ending,
                  const char* rowClass) {
  std::string row =
      std::string("<tr class=\"") + rowClass + "\">" + cell(name, false) +
      cell(secondsText(figures.first), false) + cell(secondsText(figures.last), false) +
      cell(std::to_string(figures.passes), true) + cell(rateText(figures.passesPerSecond), true);
  for (const std::uint64_t micros : {figures.p50, figures.p90, figures.p99, figures.max}) {
    row += cell(tableTime(micros), true);
  }
  return row + cell(secondsWithTenths(figures.longestGap), true) + cell(ending, false) + "</tr>\n";
}

// A line for gnuplot's print: a single-quoted string, in which only ' is special. The
// page's text has no ' left (htmlText made it an entity) and no line break.
std::string printLines(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    std::string quoted;
    for (const char ch : line) {
      quoted += ch;
      // Two single quotes stand for one inside gnuplot's single quotes, so "it's" is written
      // 'it''s'.
      if (ch == '\'') quoted += '\'';
    }
    out += "print '" + quoted + "'\n";
    // Steps over the line break, which print adds again itself; one at the end of the text
    // therefore makes no extra empty line.
    at = end + 1;
  }
  return out;
}

}  // namespace

std::string htmlText(std::string_view text) {
  std::string out;
  // A single pass, so the & of an entity just written is not escaped again. Going byte by byte
  // leaves UTF-8 intact, as the bytes of its longer characters never equal these five.
  for (const char ch : printableText(text)) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

std::string htmlPageTop(const Fleet& fleet, const std::vector<MissingWorkstation>& missing,
                        const std::vector<Incident>& incidents) {
  const std::string heading = htmlText(fleetHeading(fleet));
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
      heading + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<h1>" + heading +
      "</h1>\n<h2>Incidents, worst first</h2>\n";
  // Handled apart because incidentList answers an empty list with a single line, which the
  // skipping of the first line below would drop.
  if (incidents.empty()) {
    page += "<p class=\"incidents\">None: no run failed, stalled or was slow.</p>\n";
  } else {
    page += "<ul class=\"incidents\">\n";
    // The list's own lines, without its heading line.
    const std::string list = incidentList(incidents);
    std::size_t at = list.find('\n') + 1;
    while (at < list.size()) {
      // Relies on incidentList ending its last line with a line break too. Without it `end` would
      // be npos, `end + 1` would wrap to 0 and the loop would start over.
      const std::size_t end = list.find('\n', at);
      page += "<li>" + htmlText(list.substr(at, end - at)) + "</li>\n";
      at = end + 1;
    }
    page += "</ul>\n";
  }
  page +=
      "<h2>Workstations, worst first</h2>\n<div class=\"scroll\"><table>\n<thead><tr>"
      "<th>workstation</th><th>first (UTC)</th><th>last (UTC)</th><th>passes</th>"
      "<th>passes/s</th><th>p50 ms</th><th>p90 ms</th><th>p99 ms</th><th>max ms</th>"
      "<th>gap s</th><th>ending</th></tr></thead>\n<tbody>\n";
  for (const MissingWorkstation& station : missing) {
    // The blank cell spans the 11 columns less the name and the ending, so 9; it must follow any
    // change in their number.
    page += "<tr class=\"failed\">" + cell(station.name, false) + "<td colspan=\"9\"></td>" +
            cell(missingText(station), false) + "</tr>\n";
  }
  for (const std::size_t index : fleet.worstFirst()) {
    const RunSummary& run = fleet.runs()[index];
    page += rowOf(run.start.workstation, Fleet::figuresOf(run), endingText(run),
                  run.failed() ? "failed" : "run");
  }
  const std::string endings = endingsSummary(fleet, missing);
  if (!fleet.empty()) {
    const Figures whole = fleet.fleetFigures();
    page += rowOf("fleet (" + std::to_string(whole.runs) + ")", whole, endings, "fleet");
  }
  // The figure stays open for the plot's SVG; htmlPageBottom closes it.
  page += "</tbody>\n</table></div>\n<h2>Pace over time</h2>\n<figure>\n";
  return page;
}

std::string htmlPageBottom() {
  return "</figure>\n</body>\n</html>\n";
}

std::string gnuplotPageScript(const std::string& top, const std::string& plot,
                              const std::string& bottom) {
  // Print goes to standard error unless set to '-'. The bare "set output" closes the plot's output
  // before the closing tags are printed. `plot` must be empty or end in a line break, or that
  // command would run into its last line.
  return "set print '-'\n" + printLines(top) + plot + "set output\n" + printLines(bottom);
}

}  // namespace tav49

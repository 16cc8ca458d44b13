// The report's two forms over the same figures (report/report_figures.h):
// aligned text for a terminal, and one self-contained HTML file for a
// browser and for print.
#ifndef TESSELINK_REPORT_REPORT_OUTPUT_H_
#define TESSELINK_REPORT_REPORT_OUTPUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_figures.h"

namespace tesselink {

// A sum of cents as money: "-1234.05", "0.00"; no grouping, so that every
// figure reads back as one word.
std::string centsText(std::int64_t cents);

// A sum as the report shows it: centsText of its cents, or "too large" for
// a sum that passed 64 bits (CentsSum::overflowed), whose cents hold only
// the part before.
std::string sumText(const CentsSum& sum);

// The lines that open either form, without line ends: the stores read, the
// dates covered, what the period left out, the invoices without a date and
// the amounts too large to sum.
std::vector<std::string> reportHeadLines(const ReportFigures& figures);

// How the text's month bars are drawn.
enum class BarGlyphs {
  kBlocks,  // U+2588 FULL BLOCK and the eighths below it, for a UTF-8 locale
  kHashes,  // '#'
};

// The report as text in columns that fit 80 (names cut to their column),
// each table headed by its title, every line ended by LF.
std::string reportText(const ReportFigures& figures, BarGlyphs glyphs);

// The report as one HTML document: inline CSS with a print style, the month
// and payment charts as inline SVG, the same tables as the text, no script
// and nothing fetched from anywhere. Every store text is escaped.
std::string reportHtml(const ReportFigures& figures);

// `text` with &, <, >, " and ' as HTML's character references.
std::string htmlEscaped(std::string_view text);

}  // namespace tesselink

#endif  // TESSELINK_REPORT_REPORT_OUTPUT_H_

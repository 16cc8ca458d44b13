// The forms of the export, and so the form of the row parts the catalogue
// makes ahead for each item (export/export_catalog.h).
#ifndef TESSELINK_EXPORT_EXPORT_FORMAT_H_
#define TESSELINK_EXPORT_EXPORT_FORMAT_H_

namespace tesselink {

enum class ExportFormat {
  kCsv,       // CSV; a line row's parts are CSV fields, each after its comma
  kJsonl,     // JSON lines; a line row's parts are JSON members, without braces
  kSqlite,    // a SQLite database; no row parts, only the prices and their texts
  kPostgres,  // a script for PostgreSQL's psql; an item's part is its unit price's COPY fields
  kXlsx,      // an Excel workbook; no row parts, only the prices and their texts
};

// Whether the form is written into a file of its own (--output), made as an
// OutputFile, rather than to standard output.
constexpr bool isFileForm(ExportFormat format) {
  return format == ExportFormat::kSqlite || format == ExportFormat::kXlsx;
}

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_EXPORT_FORMAT_H_

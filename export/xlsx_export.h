// The export as one Excel workbook, written through libxlsxwriter in its
// constant-memory mode (each row goes to the sheet's temporary file as it
// is written, so the memory stays the same whatever the store's size):
//
//   Invoices   a row per invoice: the columns of `--rows invoices`
//   Lines      a row per invoice line: the columns of `--rows lines` (an
//              invoice without lines gives one row, the line's cells empty)
//   Items      a row per item of every category file: category,
//              category_name, item, item_name, price, price_cents, note1 ..
//              note4
//   Summary    the month table (month, invoices, subtotal, tax, total over
//              the invoices with a valid date, as the database's view
//              sales_by_month), then each sheet with its rows, then the
//              stores read
//
// With the store column (several stores, or --store-column) each of the
// first three begins with a column `store`, the store's directory as given,
// as the CSV does then.
//
// A sheet holds at most sheetRows rows, its header row among them (Excel's
// 1,048,576): a sheet's rows that do not fit continue on "NAME 2", "NAME 3"
// (so the Lines of 65,535 invoices of 50 lines take four sheets), each with
// the header row, and the Summary says which sheet holds which rows. Every
// sheet's header row is bold and frozen and carries an autofilter over the
// sheet's rows; each column is as wide as its widest cell.
//
// The cells, by column:
//  - positions, numbers, counts, indexes and cents: numbers, whole (a
//    cents column is empty when the CSV's is: no exact cents);
//  - amounts: numbers of the format "#,##0.00", the double nearest the
//    exact cents, when the amount is below kExactAmountCents cents in
//    magnitude (there a double tells every cent apart); any other amount
//    ("inf", "nan", beyond that) is its text, as the screen writes it;
//  - date: a date cell "yyyy-mm-dd" for an ISO date from 1900 on; an ISO
//    date before 1900, which a spreadsheet has no date for, is its text;
//    an invalid stored date leaves the cell empty, its numbers being in
//    stored_date, which is always the stored text ("1/6/1993");
//  - texts: the UTF-8 texts of export/export_text.h; an empty text is an
//    empty cell.
#ifndef TESSELINK_EXPORT_XLSX_EXPORT_H_
#define TESSELINK_EXPORT_XLSX_EXPORT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "export/invoice_export.h"
#include "sales/month_totals.h"
#include "store/category.h"

namespace tesselink {

// The rows of an Excel sheet, its header row among them.
inline constexpr std::uint32_t kMaxSheetRows = 1048576;

// An amount of fewer cents than this in magnitude is a number in the
// workbook: there a double's spacing is below 1/8192, so the double nearest
// the amount reads back as the same cents.
inline constexpr std::int64_t kExactAmountCents = std::int64_t{1} << 46;

// One month's line of the Summary's month table.
struct MonthTotal {
  std::string month;  // "1993-01"
  std::uint64_t invoices = 0;
  // The sums of the cents of the month's invoices that have cents (a sum of
  // none, or one past 64 bits, is nothing), as the database's
  // sales_by_month sums them.
  std::optional<std::int64_t> subtotalCents, taxCents, totalCents;
};

// Adds the invoice to `months` when it has a date the export writes as one.
void addToMonths(MonthTotals& months, const ExportedInvoice& invoice);

// The lines of the Summary's month table, the months in order.
std::vector<MonthTotal> summaryMonths(const MonthTotals& months);

// How the workbook is made.
struct WorkbookOptions {
  // The directory of libxlsxwriter's own temporary files (one per sheet in
  // constant-memory mode, each removed as soon as it is made, so that none
  // outlives the program); the system's when empty.
  std::string temporaryDirectory;
  // The rows a sheet holds, its header among them: kMaxSheetRows, fewer in
  // tests of the sheets that continue a full one.
  std::uint32_t sheetRows = kMaxSheetRows;
  // A first column `store`, the store's directory, on Invoices, Lines and
  // Items: with several stores, or when asked for one.
  bool storeColumn = false;
};

// One store the workbook was read from, for the Summary.
struct WorkbookStore {
  std::string directory;  // as the operator named it
  std::uint32_t invoiceCount = 0;
};

class XlsxExport {
 public:
  // Begins the workbook that `finish` writes to the file `path`, which it
  // makes or truncates: nothing is written to `path` before finish.
  // A failure with libxlsxwriter's message when it cannot begin.
  static Result<std::unique_ptr<XlsxExport>> open(const std::string& path, const WorkbookOptions& options);

  // Drops a workbook not finished, writing nothing to its file.
  ~XlsxExport();
  XlsxExport(const XlsxExport&) = delete;
  XlsxExport& operator=(const XlsxExport&) = delete;

  // Adds store number `store` (from 1) to the Summary's stores.
  void addStore(std::uint32_t store, const WorkbookStore& facts);

  // Adds category `number` of store `store`, as a category file gave it,
  // with its items.
  Status addCategory(std::uint32_t store, std::uint16_t number, const Category& category);

  // Adds the invoice of store `store` and its lines.
  Status addInvoice(std::uint32_t store, const ExportedInvoice& invoice);

  // Writes the Summary, the widths and filters, and the workbook's file.
  Status finish();

  class Sheets;

 private:
  XlsxExport() = default;
  std::unique_ptr<Sheets> sheets_;
  MonthTotals months_;
  struct Store {
    std::uint32_t number;
    WorkbookStore facts;
    std::string text;  // the directory in valid UTF-8, as the cells hold it
  };
  // The directory of store `store`, as its cells hold it.
  const std::string& storeText(std::uint32_t store) const;
  std::vector<Store> stores_;
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_XLSX_EXPORT_H_

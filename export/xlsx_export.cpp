#include "export/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <span>
#include <utility>

#include "base/code_page.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

// The widest a column is made, in characters.
constexpr double kMaxColumnWidth = 60;

// What a column's cells hold.
enum class CellKind { kNumber, kCents, kAmount, kDate, kText };

// The cells of an invoice's columns, in kInvoiceColumns' order.
constexpr CellKind kInvoiceCells[] = {
    CellKind::kNumber, CellKind::kNumber, CellKind::kDate,   CellKind::kText,   CellKind::kText,  CellKind::kText,
    CellKind::kText,   CellKind::kText,   CellKind::kText,   CellKind::kText,   CellKind::kText,  CellKind::kText,
    CellKind::kText,   CellKind::kText,   CellKind::kNumber, CellKind::kAmount, CellKind::kCents, CellKind::kAmount,
    CellKind::kCents,  CellKind::kAmount, CellKind::kCents};
static_assert(std::size(kInvoiceCells) == std::size(kInvoiceColumns));

constexpr std::string_view kItemColumns[] = {"category",    "category_name", "item",  "item_name", "price",
                                             "price_cents", "note1",         "note2", "note3",     "note4"};

// The characters of a UTF-8 text: its bytes that do not continue one.
std::size_t characters(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The characters "#,##0.00" shows for `cents`: the digits, the point, a
// separator for each three whole digits past the first, the sign.
std::size_t amountWidth(std::int64_t cents) {
  std::uint64_t units = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  units /= 100;
  std::size_t digits = 1;
  for (; units >= 10; units /= 10) ++digits;
  return digits + (digits - 1) / 3 + 3 + (cents < 0 ? 1 : 0);
}

// "D.DD" of a whole number of cents, exactly.
std::string centsText(std::int64_t cents) {
  const std::uint64_t magnitude = cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%02llu", cents < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 100), static_cast<unsigned long long>(magnitude % 100));
  return text;
}

// libxlsxwriter's word for `error`; with `withReason`, and the system's
// reason when a call failed under it: a failed write of the file says only
// that, the reason ("File too large") tells what to do about it.
// `bytes` with each byte that begins no valid UTF-8 sequence as U+FFFD: a
// directory's name may be any bytes, and the workbook's XML takes UTF-8
// alone.
std::string validUtf8(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    bool valid = length != 0 && at + length <= bytes.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (byte(k) & 0xC0) == 0x80;
    // No overlong forms, surrogates or code points past U+10FFFF.
    if (valid && length == 3) valid = !(lead == 0xE0 && byte(1) < 0xA0) && !(lead == 0xED && byte(1) >= 0xA0);
    if (valid && length == 4) valid = !(lead == 0xF0 && byte(1) < 0x90) && !(lead == 0xF4 && byte(1) >= 0x90);
    if (!valid) {
      text += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    text.append(bytes.substr(at, length));
    at += length;
  }
  return text;
}

// libxlsxwriter writes its temporary files with stdio and does not look at
// what a write returns: a full disk or a file past the size limit would
// give a workbook cut short without a word. A write that fails leaves its
// errno, and these are the errnos only a failed write gives.
bool writeFailed() { return errno == ENOSPC || errno == EFBIG || errno == EDQUOT || errno == EIO; }

Status writeFailure() { return Status::failure(std::string("cannot write a temporary file: ") + std::strerror(errno)); }

Status libraryFailure(lxw_error error, bool withReason = false) {
  std::string message = lxw_strerror(error);
  if (withReason && errno != 0) {
    message += " (";
    message += std::strerror(errno);
    message += ')';
  }
  return Status::failure(std::move(message));
}

}  // namespace

// The workbook's formats and sheets.
class XlsxExport::Sheets {
 public:
  // One worksheet being written, row after row.
  class Sheet {
   public:
    Sheet(lxw_worksheet* sheet, std::string name, const Sheets& formats)
        : sheet_(sheet), name_(std::move(name)), formats_(formats) {}

    const std::string& name() const { return name_; }
    // The rows begun after the first (the header, on a sheet of a series).
    std::uint32_t rows() const { return started_ ? row_ : 0; }
    // Whether a sheet of `sheetRows` rows has room for no other.
    bool full(std::uint32_t sheetRows) const { return started_ && row_ + 1 >= sheetRows; }

    // A header row in bold: `columns`, after a column `store` with one.
    void header(std::span<const std::string_view> columns, bool storeColumn, bool frozen) {
      beginRow();
      if (storeColumn) text("store", formats_.bold_);
      for (const std::string_view column : columns) text(column, formats_.bold_);
      if (frozen) worksheet_freeze_panes(sheet_, 1, 0);
    }

    void beginRow() {
      if (started_) ++row_;
      started_ = true;
      column_ = 0;
    }
    // Leaves a row out: an empty line between two tables.
    void skipRow() { beginRow(); }

    void whole(std::int64_t value) {
      char digits[24];
      note(worksheet_write_number(sheet_, row_, column_, static_cast<double>(value), nullptr),
           static_cast<std::size_t>(std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value))));
    }
    void blank() { note(LXW_NO_ERROR, 0); }
    void text(std::string_view utf8, lxw_format* format = nullptr) {
      if (utf8.empty()) return blank();
      scratch_.assign(utf8);
      note(worksheet_write_string(sheet_, row_, column_, scratch_.c_str(), format), characters(utf8));
    }
    void cp437(std::string_view text) {
      utf8_.clear();
      storeCodePage().appendAsUtf8(utf8_, text);
      this->text(utf8_);
    }
    void cents(const std::optional<std::int64_t>& cents) {
      if (cents) return whole(*cents);
      blank();
    }
    // An amount: its number when its cents are exact and small enough to
    // tell apart, else its text.
    void amount(std::string_view text, const std::optional<std::int64_t>& cents) {
      if (cents && *cents > -kExactAmountCents && *cents < kExactAmountCents) {
        // Both exact as doubles: one rounding, to the double nearest the amount.
        note(worksheet_write_number(sheet_, row_, column_, static_cast<double>(*cents) / 100, formats_.money_),
             amountWidth(*cents));
        return;
      }
      this->text(text);
    }
    void amount(const MoneyText& money) { amount(money.text(), money.cents()); }
    void date(const ExportedDate& date) {
      if (!date.iso) return blank();
      if (date.year < 1900) return text(*date.iso);
      lxw_datetime day{date.year, static_cast<int>(date.month), static_cast<int>(date.day), 0, 0, 0};
      note(worksheet_write_datetime(sheet_, row_, column_, &day, formats_.date_), date.iso->size());
    }

    // The widths that fit, once every row is written: `widths` when given
    // (a sheet continued shares its series' widths), else the sheet's own.
    void setWidths(const std::vector<std::size_t>* widths) {
      const std::vector<std::size_t>& fit = widths != nullptr ? *widths : widths_;
      for (std::size_t column = 0; column < fit.size(); ++column) {
        const double width = std::min(kMaxColumnWidth, static_cast<double>(fit[column]) + 2);
        worksheet_set_column(sheet_, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column), width, nullptr);
      }
    }
    // The autofilter over the sheet's first `columns` columns, from its
    // first row to the row being written, which must be the table's last:
    // in constant-memory mode the library takes no range above the rows it
    // has let go of.
    void filter(lxw_col_t columns) {
      if (error_ == LXW_NO_ERROR) error_ = worksheet_autofilter(sheet_, 0, 0, row_, columns - 1);
    }

    const std::vector<std::size_t>& widths() const { return widths_; }
    // The first failure of a write since the last call, and none after it.
    lxw_error takeError() { return std::exchange(error_, LXW_NO_ERROR); }

   private:
    void note(lxw_error error, std::size_t width) {
      if (error != LXW_NO_ERROR && error_ == LXW_NO_ERROR) error_ = error;
      if (widths_.size() <= column_) widths_.resize(column_ + 1, 0);
      widths_[column_] = std::max(widths_[column_], width);
      ++column_;
    }

    lxw_worksheet* sheet_;
    std::string name_;
    const Sheets& formats_;
    lxw_row_t row_ = 0;
    lxw_col_t column_ = 0;
    bool started_ = false;
    std::vector<std::size_t> widths_;
    lxw_error error_ = LXW_NO_ERROR;
    std::string scratch_;  // the NUL-terminated copy the library takes
    std::string utf8_;
  };

  // A sheet and those that continue it once it is full.
  class Series {
   public:
    Series(Sheets& sheets, std::string name, std::vector<std::string_view> columns)
        : sheets_(sheets), name_(std::move(name)), columns_(std::move(columns)) {}

    // Adds the first sheet, its header row alone; false when it cannot be
    // added.
    bool begin() { return !parts_.empty() || addSheet(); }

    // Begins the next row, on a new sheet when the last one is full; false
    // when no sheet can be added.
    bool beginRow() {
      if ((parts_.empty() || parts_.back().full(sheets_.options_.sheetRows)) && !addSheet()) return false;
      parts_.back().beginRow();
      return true;
    }
    Sheet& sheet() { return parts_.back(); }

    void finish() {
      std::vector<std::size_t> widths;
      for (const Sheet& part : parts_) {
        const std::vector<std::size_t>& own = part.widths();
        if (widths.size() < own.size()) widths.resize(own.size(), 0);
        for (std::size_t k = 0; k < own.size(); ++k) widths[k] = std::max(widths[k], own[k]);
      }
      const lxw_col_t columns = static_cast<lxw_col_t>(columns_.size() + (sheets_.options_.storeColumn ? 1 : 0));
      for (Sheet& part : parts_) {
        part.setWidths(&widths);
        part.filter(columns);
      }
    }

    const std::string& name() const { return name_; }
    std::deque<Sheet>& parts() { return parts_; }
    lxw_error takeError() {
      lxw_error first = LXW_NO_ERROR;
      for (Sheet& part : parts_) {
        const lxw_error error = part.takeError();
        if (first == LXW_NO_ERROR) first = error;
      }
      return first;
    }

   private:
    bool addSheet() {
      const std::string name = parts_.empty() ? name_ : name_ + " " + std::to_string(parts_.size() + 1);
      lxw_worksheet* const sheet = workbook_add_worksheet(sheets_.workbook_, name.c_str());
      if (sheet == nullptr) return false;
      parts_.emplace_back(sheet, name, sheets_);
      parts_.back().header(columns_, sheets_.options_.storeColumn, true);
      return true;
    }

    Sheets& sheets_;
    std::string name_;
    std::vector<std::string_view> columns_;
    std::deque<Sheet> parts_;
  };

  explicit Sheets(const WorkbookOptions& options) : options_(options) {}

  // Begins the workbook of the file `path` with its formats and the first
  // sheet of each series: false when it cannot.
  bool open(const std::string& path) {
    lxw_workbook_options settings{};
    settings.constant_memory = LXW_TRUE;
    // The library keeps the pointer: options_ lives as long as it does.
    settings.tmpdir = options_.temporaryDirectory.empty() ? nullptr : options_.temporaryDirectory.data();
    // The Lines of a large store pass the 4 GiB of a plain zip archive.
    settings.use_zip64 = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &settings);
    if (workbook_ == nullptr) return false;
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    money_ = workbook_add_format(workbook_);
    format_set_num_format(money_, "#,##0.00");
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "yyyy-mm-dd");
    std::vector<std::string_view> lineColumns(std::begin(kInvoiceColumns), std::end(kInvoiceColumns));
    lineColumns.insert(lineColumns.end(), std::begin(kLineColumns), std::end(kLineColumns));
    invoices_ = std::make_unique<Series>(
        *this, "Invoices", std::vector<std::string_view>(std::begin(kInvoiceColumns), std::end(kInvoiceColumns)));
    lines_ = std::make_unique<Series>(*this, "Lines", std::move(lineColumns));
    items_ = std::make_unique<Series>(*this, "Items",
                                      std::vector<std::string_view>(std::begin(kItemColumns), std::end(kItemColumns)));
    return invoices_->begin() && lines_->begin() && items_->begin();
  }

  ~Sheets() {
    // A workbook not closed is dropped with its temporary files, and its
    // file is never written.
    if (workbook_ != nullptr) lxw_workbook_free(workbook_);
  }

  lxw_workbook* workbook_ = nullptr;
  WorkbookOptions options_;
  lxw_format* bold_ = nullptr;
  lxw_format* money_ = nullptr;
  lxw_format* date_ = nullptr;
  std::unique_ptr<Series> invoices_, lines_, items_;
};

void addToMonths(MonthTotals& months, const ExportedInvoice& invoice) {
  if (!invoice.date.iso) return;
  months.add(invoice.date.year, invoice.date.month,
             InvoiceCents{invoice.subtotal.cents(), invoice.tax.cents(), invoice.total.cents()});
}

std::vector<MonthTotal> summaryMonths(const MonthTotals& months) {
  // SQL's sum(): nothing over no amount with cents.
  const auto value = [](const CentsSum& sum, std::uint64_t invoices) -> std::optional<std::int64_t> {
    if (sum.leftOut == invoices || sum.overflowed) return std::nullopt;
    return sum.cents;
  };
  std::vector<MonthTotal> rows;
  for (const MonthTotals::Month& month : months.months()) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d-%02u", month.year, month.month);
    const InvoiceSums& sums = month.sums;
    rows.push_back({name, sums.invoices, value(sums.subtotal, sums.invoices), value(sums.tax, sums.invoices),
                    value(sums.total, sums.invoices)});
  }
  return rows;
}

Result<std::unique_ptr<XlsxExport>> XlsxExport::open(const std::string& path, const WorkbookOptions& options) {
  std::unique_ptr<XlsxExport> workbook(new XlsxExport);
  workbook->sheets_ = std::make_unique<Sheets>(options);
  if (!workbook->sheets_->open(path)) return Status::failure("cannot begin the workbook: out of memory");
  return workbook;
}

XlsxExport::~XlsxExport() = default;

void XlsxExport::addStore(std::uint32_t store, const WorkbookStore& facts) {
  stores_.push_back({store, facts, validUtf8(facts.directory)});
}

const std::string& XlsxExport::storeText(std::uint32_t store) const {
  // The store being read is the last one added.
  for (auto at = stores_.rbegin(); at != stores_.rend(); ++at) {
    if (at->number == store) return at->text;
  }
  static const std::string kNone;
  return kNone;
}

Status XlsxExport::addCategory(std::uint32_t store, std::uint16_t number, const Category& category) {
  Sheets::Series& items = *sheets_->items_;
  errno = 0;
  const std::string_view name = withoutTrailingBlanks(fieldText(category.header.name));
  for (std::uint16_t index = 0; index < category.header.itemCount; ++index) {
    const CatalogItem item = itemAt(category, index);
    MoneyText price;
    price.set(item.price.toExtended());
    if (!items.beginRow()) return Status::failure("cannot add a sheet of items");
    Sheets::Sheet& row = items.sheet();
    if (sheets_->options_.storeColumn) row.text(storeText(store));
    row.whole(number);
    row.cp437(name);
    row.whole(index);
    row.cp437(exportedField(item.name));
    row.amount(price);
    row.cents(price.cents());
    for (int line = 0; line < kNoteLines; ++line) row.cp437(exportedField(item.notes[line]));
  }
  if (const lxw_error error = items.takeError(); error != LXW_NO_ERROR) return libraryFailure(error);
  return writeFailed() ? writeFailure() : Status::ok();
}

namespace {

// The invoice's columns on `row`, as kInvoiceColumns names them.
void writeInvoiceCells(XlsxExport::Sheets::Sheet& row, const ExportedInvoice& invoice) {
  row.whole(invoice.position);
  row.whole(invoice.number);
  row.date(invoice.date);
  row.text(storedDateText(invoice.date));
  for (const std::string_view text :
       {invoice.name, invoice.address, invoice.city, invoice.state, invoice.zip, invoice.phone}) {
    row.cp437(text);
  }
  row.text(invoice.payment);
  if (invoice.paidByCard) {
    row.cp437(invoice.cardType);
    row.cp437(invoice.cardNumber);
    row.text(invoice.expiration);
  } else {
    row.blank();
    row.blank();
    row.blank();
  }
  row.whole(invoice.lineCount);
  for (const MoneyText* money : {&invoice.subtotal, &invoice.tax, &invoice.total}) {
    row.amount(*money);
    row.cents(money->cents());
  }
}

}  // namespace

Status XlsxExport::addInvoice(std::uint32_t store, const ExportedInvoice& invoice) {
  addToMonths(months_, invoice);
  errno = 0;
  const bool storeColumn = sheets_->options_.storeColumn;
  Sheets::Series& invoices = *sheets_->invoices_;
  if (!invoices.beginRow()) return Status::failure("cannot add a sheet of invoices");
  if (storeColumn) invoices.sheet().text(storeText(store));
  writeInvoiceCells(invoices.sheet(), invoice);

  Sheets::Series& lines = *sheets_->lines_;
  for (int i = 0; i < std::max(invoice.lineCount, 1); ++i) {
    if (!lines.beginRow()) return Status::failure("cannot add a sheet of lines");
    Sheets::Sheet& row = lines.sheet();
    if (storeColumn) row.text(storeText(store));
    writeInvoiceCells(row, invoice);
    if (invoice.lineCount == 0) break;  // the line's cells stay empty
    const ExportedLine& line = invoice.lines[static_cast<std::size_t>(i)];
    row.whole(i + 1);
    row.whole(line.category);
    row.text(line.categoryTexts->row);  // the catalogue's UTF-8 names, for this form
    row.whole(line.item);
    row.text(line.itemTexts->row);
    row.amount(line.itemTexts->priceText, line.itemTexts->priceCents);
    row.cents(line.itemTexts->priceCents);
    row.whole(line.quantity);
    row.amount(line.amount);
    row.cents(line.amount.cents());
  }
  lxw_error error = invoices.takeError();
  if (error == LXW_NO_ERROR) error = lines.takeError();
  if (error != LXW_NO_ERROR) return libraryFailure(error);
  return writeFailed() ? writeFailure() : Status::ok();
}

namespace {

// A month table's amount: its number, or its exact text when too large.
void writeMonthAmount(XlsxExport::Sheets::Sheet& row, const std::optional<std::int64_t>& cents) {
  if (!cents) return row.blank();
  row.amount(centsText(*cents), cents);
}

// The Summary's first table: the month table, the one place the workbook
// writes its months.
void writeMonthTable(XlsxExport::Sheets::Sheet& summary, const std::vector<MonthTotal>& months) {
  static constexpr std::string_view kColumns[] = {"month", "invoices", "subtotal", "tax", "total"};
  summary.header(kColumns, false, true);
  for (const MonthTotal& month : months) {
    summary.beginRow();
    summary.text(month.month);
    summary.whole(month.invoices);
    writeMonthAmount(summary, month.subtotalCents);
    writeMonthAmount(summary, month.taxCents);
    writeMonthAmount(summary, month.totalCents);
  }
  summary.filter(static_cast<lxw_col_t>(std::size(kColumns)));
}

}  // namespace

Status XlsxExport::finish() {
  Sheets& sheets = *sheets_;
  lxw_worksheet* const made = workbook_add_worksheet(sheets.workbook_, "Summary");
  if (made == nullptr) return Status::failure("cannot add the Summary sheet");
  Sheets::Sheet summary(made, "Summary", sheets);
  writeMonthTable(summary, summaryMonths(months_));

  // Which sheet holds which rows of its kind, counted from 1.
  summary.skipRow();
  static constexpr std::string_view kSheetColumns[] = {"sheet", "rows", "first row", "last row", "holds"};
  summary.header(kSheetColumns, false, false);
  for (Sheets::Series* series : {sheets.invoices_.get(), sheets.lines_.get(), sheets.items_.get()}) {
    std::uint64_t first = 1;
    const std::deque<Sheets::Sheet>& parts = series->parts();
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const Sheets::Sheet& part = parts[k];
      summary.beginRow();
      summary.text(part.name());
      summary.whole(part.rows());
      if (part.rows() == 0) {
        summary.blank();
        summary.blank();
      } else {
        summary.whole(static_cast<std::int64_t>(first));
        summary.whole(static_cast<std::int64_t>(first + part.rows() - 1));
      }
      std::string holds = series->name() == "Invoices" ? "invoices" : series->name() == "Lines" ? "lines" : "items";
      if (k > 0) holds += ", continued from " + parts[k - 1].name();
      if (k + 1 < parts.size()) holds += ", continued on " + parts[k + 1].name();
      summary.text(holds);
      first += part.rows();
    }
  }

  summary.skipRow();
  static constexpr std::string_view kStoreColumns[] = {"store", "directory", "invoice_count"};
  summary.header(kStoreColumns, false, false);
  for (const Store& store : stores_) {
    summary.beginRow();
    summary.whole(store.number);
    summary.text(store.text);
    summary.whole(store.facts.invoiceCount);
  }
  summary.setWidths(nullptr);

  errno = 0;
  lxw_error error = summary.takeError();
  for (Sheets::Series* series : {sheets.invoices_.get(), sheets.lines_.get(), sheets.items_.get()}) {
    series->finish();
    if (error == LXW_NO_ERROR) error = series->takeError();
  }
  if (error != LXW_NO_ERROR) return libraryFailure(error);
  error = workbook_close(sheets.workbook_);
  sheets.workbook_ = nullptr;  // closed, and freed, whatever the outcome
  if (error != LXW_NO_ERROR) return libraryFailure(error, true);
  // Every write since the last row, the Summary's and the file's own.
  return writeFailed() ? Status::failure(std::string("cannot write the workbook: ") + std::strerror(errno))
                       : Status::ok();
}

}  // namespace tesselink

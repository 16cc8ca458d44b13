#include "export/store_export.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/progress_line.h"
#include "base/write_all.h"
#include "export/invoice_export.h"
#include "sales/category_cache.h"
#include "sales/invoice_lines.h"
#include "sales/sales_file.h"
#include "store/store_config.h"

namespace tesselink {

namespace {

// The output is handed to write() in pieces of at least this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// A message on the error stream; nothing more can be told when that fails.
void say(int fd, const std::string& message) { (void)writeAll(fd, message); }

// The invoices' bytes on their way to the output.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) { buffer_.reserve(kFlushBytes + (std::size_t{64} << 10)); }

  std::string& buffer() { return buffer_; }

  // Writes the buffer once it holds kFlushBytes. False after a failed write.
  bool flushWhenFull() { return buffer_.size() < kFlushBytes || flush(); }

  // Writes the whole buffer. False after a failed write; error() tells why.
  bool flush() {
    error_ = writeAll(fd_, buffer_);
    buffer_.clear();
    return error_ == 0;
  }

  int error() const { return error_; }

 private:
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace

ExportResult exportStore(ExportFormat format, const ExportTarget& target) {
  StoreConfig config;
  readConfig(config, StoreAccess::kReadable);
  FileStream sales;
  if (!sales.openExisting(kSalesFileName, StoreAccess::kReadable)) {
    say(target.error, std::string("tesselink: ") + kSalesFileMissingMessage + "\n");
    return ExportResult::kSalesFileMissing;
  }
  const std::uint16_t invoiceCount = readInvoiceCount(sales);

  CategoryCache categories(config, StoreAccess::kReadable);
  Output output(target.output);
  ProgressLine progress(target.error, target.showProgress, target.now, "exported", invoiceCount);
  std::uint32_t exported = 0;
  const auto writeFailed = [&] {
    progress.finish(exported);
    say(target.error, std::string("tesselink: cannot write the export: ") + std::strerror(output.error()) + "\n");
    return ExportResult::kWriteFailed;
  };
  if (format == ExportFormat::kCsv) appendCsvHeader(output.buffer());

  SalesFileReader records(sales, invoiceCount);
  const auto lineItems = std::make_unique<LineItems>();
  Invoice invoice{};
  while (records.next(invoice)) {
    resolveInvoiceLines(invoice, categories, *lineItems);
    const ExportedInvoice values =
        exportedInvoice(static_cast<std::uint16_t>(exported), invoice, *lineItems, config);
    if (format == ExportFormat::kCsv) {
      appendCsvRecords(output.buffer(), values);
    } else {
      appendJsonLine(output.buffer(), values);
    }
    ++exported;
    if (!output.flushWhenFull()) return writeFailed();
    progress.update(exported);
  }
  if (!output.flush()) return writeFailed();
  progress.finish(exported);
  if (exported < invoiceCount) {
    say(target.error, "tesselink: " + std::string(kSalesFileName) + " ends after " + std::to_string(exported) +
                          " of its " + std::to_string(invoiceCount) + " invoices; the export stops there\n");
  }
  return ExportResult::kWritten;
}

ExportResult exportStore(ExportFormat format) {
  ::signal(SIGPIPE, SIG_IGN);
  ExportTarget target;
  target.showProgress = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1;
  return exportStore(format, target);
}

}  // namespace tesselink

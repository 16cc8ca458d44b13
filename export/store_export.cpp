#include "export/store_export.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/write_all.h"
#include "export/invoice_export.h"
#include "sales/category_cache.h"
#include "sales/invoice_lines.h"
#include "sales/sales_file.h"
#include "store/store_config.h"

namespace tesselink {

namespace {

using Clock = std::chrono::steady_clock;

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

// The progress line: shown once the export has run for more than a second,
// rewritten in place at most ten times a second.
class Progress {
 public:
  Progress(const ExportTarget& target, std::uint16_t total)
      : target_(target), total_(total), start_(target.showProgress ? target.now() : Clock::time_point{}) {}

  void update(std::uint32_t done) {
    // The clock is read every 64 invoices, a few milliseconds of work.
    if (!target_.showProgress || done % 64 != 0) return;
    const Clock::time_point now = target_.now();
    if (now - start_ <= std::chrono::seconds(1)) return;
    if (shown_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
    lastShown_ = now;
    shown_ = true;
    say(target_.error, text(done));
  }

  // Ends the line, if there is one, with the count reached.
  void finish(std::uint32_t done) {
    if (shown_) say(target_.error, text(done) + "\n");
    shown_ = false;
  }

 private:
  // The line, from its start: CR puts it over the one shown before. (Built
  // by appending: GCC 12 warns, wrongly, about a literal put before a
  // string with +.)
  std::string text(std::uint32_t done) const {
    std::string line = "\rtesselink: exported ";
    line += std::to_string(done);
    line += " of ";
    line += std::to_string(total_);
    line += " invoices";
    return line;
  }

  const ExportTarget& target_;
  std::uint16_t total_;
  Clock::time_point start_;
  Clock::time_point lastShown_{};
  bool shown_ = false;
};

}  // namespace

ExportResult exportStore(ExportFormat format, const ExportTarget& target) {
  StoreConfig config;
  readConfig(config);
  FileStream sales;
  if (!sales.openExisting(kSalesFileName)) {
    say(target.error, std::string("tesselink: ") + kSalesFileMissingMessage + "\n");
    return ExportResult::kSalesFileMissing;
  }
  const std::uint16_t invoiceCount = readInvoiceCount(sales);

  CategoryCache categories(config);
  Output output(target.output);
  Progress progress(target, invoiceCount);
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

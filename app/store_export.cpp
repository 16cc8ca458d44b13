#include "app/store_export.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/invoice_export.h"
#include "app/viewer.h"

namespace tesselink {

namespace {

using Clock = std::chrono::steady_clock;

// The sales file is read this many records at a time (about 145 KB).
constexpr std::size_t kRecordsPerRead = 256;
// The output is handed to write() in pieces of at least this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// Writes all of `bytes` to `fd`, carrying on after a short write and an
// interrupted one. Returns 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress and no error: never spin on it
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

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
    say(target_.error, "\r" + text(done));
  }

  // Ends the line, if there is one, with the count reached.
  void finish(std::uint32_t done) {
    if (shown_) say(target_.error, "\r" + text(done) + "\n");
    shown_ = false;
  }

 private:
  std::string text(std::uint32_t done) const {
    return "tesselink: exported " + std::to_string(done) + " of " + std::to_string(total_) + " invoices";
  }

  const ExportTarget& target_;
  std::uint16_t total_;
  Clock::time_point start_;
  Clock::time_point lastShown_{};
  bool shown_ = false;
};

}  // namespace

CatalogItem CategoryCache::item(std::uint16_t number, std::uint16_t index) {
  auto found = categories_.find(number);
  if (found == categories_.end()) {
    if (categories_.size() >= kMaxCachedCategories) categories_.clear();
    auto category = std::make_unique<Category>();
    loadCategory(stream_, config_, *category, number, StoreAccess::kReadable);
    ++loads_;
    found = categories_.emplace(number, std::move(category)).first;
  }
  return itemAt(*found->second, index);
}

int exportStore(ExportFormat format, const ExportTarget& target) {
  StoreConfig config;
  readConfig(config, StoreAccess::kReadable);
  FileStream sales;
  if (!sales.openExisting(kSalesFileName, StoreAccess::kReadable)) {
    say(target.error, std::string("tesselink: ") + kSalesFileMissingMessage + "\n");
    return kExitSalesFileMissing;
  }
  const std::uint16_t invoiceCount = readInvoiceCount(sales);
  sales.seek(kSalesHeaderSize);

  CategoryCache categories(config);
  Output output(target.output);
  Progress progress(target, invoiceCount);
  std::uint32_t exported = 0;
  const auto writeFailed = [&] {
    progress.finish(exported);
    say(target.error, std::string("tesselink: cannot write the export: ") + std::strerror(output.error()) + "\n");
    return kExitWriteFailed;
  };
  if (format == ExportFormat::kCsv) appendCsvHeader(output.buffer());

  std::vector<unsigned char> block(kRecordsPerRead * sizeof(Invoice));
  const auto lineItems = std::make_unique<LineItems>();
  bool fileEnded = false;
  while (exported < invoiceCount && !fileEnded) {
    const std::size_t wanted = std::min<std::size_t>(kRecordsPerRead, invoiceCount - exported);
    const std::size_t got = sales.read(block.data(), wanted * sizeof(Invoice));
    fileEnded = got < wanted * sizeof(Invoice);
    for (std::size_t offset = 0; offset < got; offset += sizeof(Invoice)) {
      // A record cut short by the end of the file is completed with zeros.
      Invoice invoice{};
      std::memcpy(&invoice, block.data() + offset, std::min(sizeof(Invoice), got - offset));
      for (int i = 0; i < usedLineCount(invoice); ++i) {
        const InvoiceLine line = invoice.lines[i];
        (*lineItems)[i] = categories.item(line.category, line.item);
      }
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
  }
  if (!output.flush()) return writeFailed();
  progress.finish(exported);
  if (exported < invoiceCount) {
    say(target.error, "tesselink: " + std::string(kSalesFileName) + " ends after " + std::to_string(exported) +
                          " of its " + std::to_string(invoiceCount) + " invoices; the export stops there\n");
  }
  return kExitOk;
}

int exportStore(ExportFormat format) {
  ::signal(SIGPIPE, SIG_IGN);
  ExportTarget target;
  target.showProgress = ::isatty(STDERR_FILENO) == 1 && ::isatty(STDOUT_FILENO) != 1;
  return exportStore(format, target);
}

}  // namespace tesselink

// The print command: the printout page of each chosen invoice on standard
// output, byte for byte the page F2 hands to lp, so that an invoice can go
// to a file, to `lp -d NAME` or through a text-to-PDF filter.
//
// The store is read as the viewer and the export read it: QZ.CNF with
// readConfig, the sales file through FileStream with the viewer's mends (a
// record cut short is completed with zero bytes), every page made by
// makeInvoiceView from the lines resolveInvoiceLines gives, each category
// file read once for the run (CategoryCache).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/commands.h"
#include "app/exit_status.h"
#include "base/write_all.h"
#include "invoice/invoice_view.h"
#include "sales/category_cache.h"
#include "sales/invoice_lines.h"
#include "sales/sales_file.h"
#include "store/store_config.h"
#include "viewer/printout.h"

namespace tesselink {

namespace {

// The pages are handed to write() in pieces of at least this size.
constexpr std::size_t kFlushBytes = std::size_t{1} << 20;

// A message on standard error; nothing more can be told when that fails.
void say(const std::string& message) { (void)writeAll(STDERR_FILENO, "tesselink: " + message + "\n"); }

// The pages on their way to standard output.
class Pages {
 public:
  Pages(const StoreConfig& config, PrintEncoding encoding, CardNumbers cardNumbers)
      : config_(config), encoding_(encoding), cardNumbers_(cardNumbers) {}

  // Appends the page of `invoice`, whose lines resolve through `categories`.
  void add(const Invoice& invoice, CategoryCache& categories) {
    resolveInvoiceLines(invoice, categories, *lineItems_);
    buffer_ += invoicePage(makeInvoiceView(invoice, *lineItems_, config_), encoding_, cardNumbers_);
  }

  // Writes what is buffered once it is `atLeast` bytes. False after a failed
  // write, with its message said (none for a closed pipe, whose reader has
  // all it wanted).
  bool flush(std::size_t atLeast = 0) {
    if (buffer_.size() < atLeast || buffer_.empty()) return true;
    const int error = writeAll(STDOUT_FILENO, buffer_);
    buffer_.clear();
    if (error == 0) return true;
    if (error != EPIPE) say(std::string("cannot write the printout: ") + std::strerror(error));
    return false;
  }

 private:
  const StoreConfig& config_;
  PrintEncoding encoding_;
  CardNumbers cardNumbers_;
  const std::unique_ptr<LineItems> lineItems_ = std::make_unique<LineItems>();
  std::string buffer_;
};

}  // namespace

int printCommand(const CommandLine& line) {
  // main has put /dev/null on any standard stream that was closed, and
  // refused a closed standard output, before any store file is opened.
  // A closed pipe is a failed write rather than the program's end.
  ::signal(SIGPIPE, SIG_IGN);
  sayStoreFileCaseChoices();

  StoreConfig config;
  readConfig(config, StoreAccess::kReadable);
  FileStream sales;
  if (!sales.openExisting(kSalesFileName, StoreAccess::kReadable)) {
    say(kSalesFileMissingMessage);
    return kExitSalesFileMissing;
  }
  const std::uint16_t invoiceCount = readInvoiceCount(sales);
  CategoryCache categories(config, StoreAccess::kReadable);
  Pages pages(config, line.printEncoding, line.cardNumbers);
  const auto invoice = std::make_unique<Invoice>();

  if (line.allInvoices) {
    SalesFileReader records(sales, invoiceCount);
    while (records.next(*invoice)) {
      pages.add(*invoice, categories);
      if (!pages.flush(kFlushBytes)) return kExitWriteFailed;
    }
    if (!pages.flush()) return kExitWriteFailed;
    if (records.endedEarly()) {
      say(std::string(kSalesFileName) + " ends after " + std::to_string(records.recordsRead()) + " of its " +
          std::to_string(invoiceCount) + " invoices; the others cannot be printed");
      return kExitSalesFileMissing;
    }
    return kExitOk;
  }

  // The record the viewer's --invoice would open on; one behind the file's
  // end is not there either.
  const InvoiceSelector chosen = line.invoice.value_or(InvoiceSelector{InvoiceSelector::Kind::kPosition, 1});
  const std::optional<std::uint16_t> record = selectedRecord(chosen, invoiceCount, StoreAccess::kReadable);
  if (!record || !readInvoiceRecord(sales, *record, *invoice)) {
    say(noSuchInvoiceText(chosen, invoiceCount));
    return kExitNoSuchInvoice;
  }
  pages.add(*invoice, categories);
  return pages.flush() ? kExitOk : kExitWriteFailed;
}

}  // namespace tesselink

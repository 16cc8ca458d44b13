// The print command: the printout page of each chosen invoice on standard
// output, byte for byte the page F2 hands to lp, so that an invoice can go
// to a file, to `lp -d NAME` or through a text-to-PDF filter.
//
// The store is read as the viewer and the export read it, through one
// StorePass: QZ.CNF, the sales file with the viewer's mends (a record cut
// short is completed with zero bytes), each category file read once for the
// run; every page is the printout's own (viewer/printout.h).
#include <unistd.h>

#include <string>
#include <utility>

#include "app/commands.h"
#include "app/exit_status.h"
#include "base/output_writer.h"
#include "base/write_all.h"
#include "sales/sales_file.h"
#include "sales/store_pass.h"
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
  Pages() : output_(STDOUT_FILENO, STDERR_FILENO, "the printout", kFlushBytes) {}

  // Appends `page`.
  void add(const std::string& page) { output_.buffer().append(page); }

  // Writes what is buffered once it is kFlushBytes, or (`all`) whatever is
  // buffered. False after a failed write, told as OutputWriter tells it.
  bool flush(bool all = true) { return all ? output_.flush() : output_.flushWhenFull(); }

 private:
  OutputWriter output_;
};

}  // namespace

int printCommand(const CommandLine& line, StoreFiles files) {
  // main has put /dev/null on any standard stream that was closed, refused
  // a closed standard output or one that is a store file, and made a closed
  // pipe and the file size limit failed writes, before any store file is
  // opened.

  StorePass pass(std::move(files), StoreAccess::kReadable);
  sayStoreFileCaseChoices(pass.files());
  if (!pass.salesOpened()) {
    say(kSalesFileMissingMessage);
    return kExitSalesFileMissing;
  }
  const std::uint16_t invoiceCount = pass.invoiceCount();
  Pages pages;

  if (line.allInvoices) {
    const bool written = printEveryInvoice(pass, line.printEncoding, line.cardNumbers, [&](const std::string& page) {
      pages.add(page);
      return pages.flush(false);
    });
    if (!written || !pages.flush()) return kExitWriteFailed;
    if (pass.endedEarly()) {
      say(std::string(kSalesFileName) + " ends after " + std::to_string(pass.position()) + " of its " +
          std::to_string(invoiceCount) + " invoices; the others cannot be printed");
      return kExitSalesFileMissing;
    }
    return kExitOk;
  }

  // The record the viewer's --invoice would open on; one behind the file's
  // end is not there either.
  const InvoiceSelector chosen = line.invoice.value_or(InvoiceSelector{InvoiceSelector::Kind::kPosition, 1});
  const std::optional<std::uint16_t> record = selectedRecord(chosen, pass);
  if (!record || pass.readRecord(*record) == nullptr) {
    say(noSuchInvoiceText(chosen, invoiceCount, countedRecordsHeld(pass.sales(), invoiceCount)));
    return kExitNoSuchInvoice;
  }
  pages.add(invoicePage(pass, line.printEncoding, line.cardNumbers));
  return pages.flush() ? kExitOk : kExitWriteFailed;
}

}  // namespace tesselink

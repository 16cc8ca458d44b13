// The print command: the printout page of each chosen invoice on standard
// output, byte for byte the page F2 hands to lp, so that an invoice can go
// to a file, to `lp -d NAME` or through a text-to-PDF filter.
//
// The store is read as the viewer and the export read it, through one
// StorePass: QZ.CNF, the sales file with the viewer's mends (a record cut
// short is completed with zero bytes), each category file read once for the
// run; every page is the printout's own (viewer/printout.h).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/exit_status.h"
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
  // Appends `page`.
  void add(const std::string& page) { buffer_ += page; }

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
  std::string buffer_;
};

}  // namespace

int printCommand(const CommandLine& line) {
  // main has put /dev/null on any standard stream that was closed, and
  // refused a closed standard output, before any store file is opened.
  // A closed pipe is a failed write rather than the program's end.
  ::signal(SIGPIPE, SIG_IGN);

  StorePass pass(".", StoreAccess::kReadable);
  sayStoreFileCaseChoices(pass.files());
  if (!pass.salesOpened()) {
    say(kSalesFileMissingMessage);
    return kExitSalesFileMissing;
  }
  const std::uint16_t invoiceCount = pass.invoiceCount();
  Pages pages;

  if (line.allInvoices) {
    const bool written = printEveryInvoice(pass, line.printEncoding, [&](const std::string& page) {
      pages.add(page);
      return pages.flush(kFlushBytes);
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
    say(noSuchInvoiceText(chosen, invoiceCount));
    return kExitNoSuchInvoice;
  }
  pages.add(invoicePage(pass, line.printEncoding));
  return pages.flush() ? kExitOk : kExitWriteFailed;
}

}  // namespace tesselink

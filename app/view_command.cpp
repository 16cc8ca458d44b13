// The viewer command: the viewer over the terminal back end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/commands.h"
#include "app/exit_status.h"
#include "base/counted.h"
#include "invoice/invoice_search.h"
#include "sales/invoice.h"
#include "sales/sales_file.h"
#include "sales/store_pass.h"
#include "screen/toolkit.h"
#include "store/file_stream.h"
#include "terminal/terminal_backend.h"

namespace tesselink {

std::optional<std::uint16_t> selectedRecord(const InvoiceSelector& selector, StorePass& pass) {
  if (!pass.salesOpened()) return std::nullopt;
  if (selector.kind == InvoiceSelector::Kind::kPosition) {
    return recordAtPlace(selector.value, countedRecordsHeld(pass.sales(), pass.invoiceCount()));
  }
  return findInvoiceNumber(pass, selector.value);
}

std::string noSuchInvoiceText(const InvoiceSelector& selector, std::uint16_t invoiceCount, std::uint16_t recordsHeld) {
  if (selector.kind == InvoiceSelector::Kind::kNumber) {
    return "no invoice numbered " + std::to_string(selector.value) + " in " + kSalesFileName;
  }
  std::string text = "no invoice at position " + std::to_string(selector.value);
  if (recordsHeld >= invoiceCount)
    return text + " in " + kSalesFileName + ", which holds " + std::to_string(invoiceCount);
  // The file ends before the records its header counts: both are told, as
  // either alone would name a position the other contradicts.
  text += ": the header counts " + counted(invoiceCount, "invoice");
  text += ", the file holds " + counted(recordsHeld, "record");
  return text;
}

int viewStore(Viewer& viewer, const std::optional<InvoiceSelector>& invoice) {
  // Start-up draws nothing that is shown before the first key wait, so the
  // message of a missing sales file, or of an invoice not in it, lands on
  // the operator's own screen, with or without a terminal.
  if (!viewer.startUp()) return kExitSalesFileMissing;
  if (invoice) {
    StorePass pass(".", viewer.storeAccess());
    const std::optional<std::uint16_t> record = selectedRecord(*invoice, pass);
    if (!record) {
      // A sales file that did not open holds no record.
      const std::uint16_t held = countedRecordsHeld(pass.sales(), viewer.invoiceCount());
      std::fprintf(stderr, "tesselink: %s\n", noSuchInvoiceText(*invoice, viewer.invoiceCount(), held).c_str());
      return kExitNoSuchInvoice;
    }
    viewer.goToInvoice(*record);
  }
  const Result<Viewer::Ending> ending = viewer.showAndBrowse();
  if (!ending) {
    // No screen could be shown, or it was lost while browsing.
    std::fprintf(stderr, "tesselink: %s\n", ending.status().text().c_str());
    return kExitUsage;
  }
  switch (*ending) {
    case Viewer::Ending::kLeft: return kExitOk;
    case Viewer::Ending::kSalesFileMissing: return kExitSalesFileMissing;
  }
  return kExitUsage;
}

int viewCommand(const CommandLine& line, StoreFiles files) {
  // Without a sales file under any name the viewer's message stands alone.
  if (files.find(kSalesFileName) != nullptr) sayStoreFileCaseChoices(files);
  // The terminal is not touched until the first key wait, so the message of
  // a missing sales file lands on the operator's own screen and stays there.
  // Without colours the list's bar is the one line in reverse video, as a
  // bar reads on a monochrome screen.
  TerminalBackend terminal{kViewerBarAttr};
  // The mouse is the viewer's unless the operator leaves it to the
  // terminal, whose own selection then works without Shift.
  const char* noMouse = std::getenv("TESSELINK_NO_MOUSE");
  terminal.setMouseReports(!line.noMouse && (noMouse == nullptr || *noMouse == '\0' || std::strcmp(noMouse, "0") == 0));
  WindowToolkit toolkit(terminal);
  Viewer viewer(toolkit, line.readOnly ? StoreAccess::kReadable : StoreAccess::kWritableRequired);
  viewer.setPrintEncoding(line.printEncoding);
  viewer.setCardNumbers(line.cardNumbers);
  viewer.setStoreFiles(std::move(files));
  return viewStore(viewer, line.invoice);
}

}  // namespace tesselink

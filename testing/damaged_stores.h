// The damaged stores of the export's tests, in-process and through the
// built program: a small sound store, and one kind of damage planted into
// it per case, each with the lines the export's damage report says about it
// and the invoices the export still writes.
#ifndef TESSELINK_TESTING_DAMAGED_STORES_H_
#define TESSELINK_TESTING_DAMAGED_STORES_H_

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sales/invoice.h"
#include "sales/sales_file.h"
#include "store/category.h"
#include "testing/viewer_fixtures.h"

namespace tesselink::testing {

// The sound store's three invoices: 101 paid by check, 102 by card (type
// 1), 103 in cash; each names items of CAT.000 (4 items) and CAT.001 (2).
inline std::vector<Invoice> soundStoreInvoices() {
  Invoice check = customerInvoice(101, "Ana Lima", "PA");
  check.paymentFlags = kPayCheck;
  addLine(check, 0, 0, 1);
  addLine(check, 1, 1, 2);
  Invoice card = customerInvoice(102, "Robert O'Brien", "PA");
  card.paymentFlags = kPayCreditCard;
  card.cardType = 1;
  setFieldText(card.cardNumber, "5100 0000 0000 0001");
  card.expirationMonth = 5;
  card.expirationYear = 97;
  addLine(card, 0, 2, 1);
  addLine(card, 1, 0, 1);
  Invoice cash = customerInvoice(103,
                                 "James Schr\x94"
                                 "der",
                                 "NY");
  cash.paymentFlags = kPayCash;
  addLine(cash, 0, 3, 2);
  addLine(cash, 1, 1, 1);
  return {check, card, cash};
}

// The sound store in the current directory: QZ.CNF, CAT.000, CAT.001 and
// the sales file of `invoices` under `count` (their number by default), cut
// to `salesBytes` bytes when given.
inline void writeSoundStore(const std::vector<Invoice>& invoices = soundStoreInvoices(), int count = -1,
                            std::size_t salesBytes = std::string::npos) {
  writeSettings(storeSettings());
  writeCategory(
      0, {item("Claw hammer", 1000), item("Paint brush", 250), item("Tape measure", 899), item("Spirit level", 1599)});
  writeCategory(1, {item("Garden hose", 2299), item("Rake", 1599)});
  const std::string sales =
      salesFile(static_cast<std::uint16_t>(count < 0 ? invoices.size() : static_cast<std::size_t>(count)), invoices);
  writeFile(kSalesFileName, sales.substr(0, salesBytes));
}

struct DamagedStore {
  const char* what;
  std::function<void()> make;  // writes the store into the current directory
  // The damage report, each line as the export says it on standard error.
  std::vector<std::string> report;
  std::size_t invoicesWritten;
  // Whether the damage shows only to a user whom file modes bind (root
  // reads a file of mode 000), so the case runs as an unprivileged user.
  bool unprivileged = false;
};

// One case per kind of damage the export patches and reports, and one of
// two kinds at once.
inline std::vector<DamagedStore> damagedStores() {
  const auto with = [](const std::function<void(std::vector<Invoice>&)>& change) {
    std::vector<Invoice> invoices = soundStoreInvoices();
    change(invoices);
    return invoices;
  };
  const std::size_t header = kSalesHeaderSize;
  return {
      {"a record cut short",
       [=] { writeSoundStore(soundStoreInvoices(), -1, header + 2 * sizeof(Invoice) + 300); },
       {"tesselink: QZSALES.DAT: 1 record cut short by the end of the file, completed with zeros (first: record 3, "
        "invoice 103)"},
       3},
      {"a count above the records",
       [] { writeSoundStore(soundStoreInvoices(), 5); },
       {"tesselink: QZSALES.DAT: 2 records of the header's count missing, not read (first: record 4)"},
       3},
      {"a count of 0 over three records",
       [] { writeSoundStore(soundStoreInvoices(), 0); },
       {"tesselink: QZSALES.DAT: the header counts 0 invoices over 3 records, none read"},
       0},
      {"a count below the records",
       [] { writeSoundStore(soundStoreInvoices(), 2); },
       {"tesselink: QZSALES.DAT: the header counts 2 invoices over 3 records, 1 not read (first: record 3)"},
       2},
      {"a line count above 50",
       [=] { writeSoundStore(with([](std::vector<Invoice>& invoices) { invoices[1].lineCount = 200; })); },
       {"tesselink: 1 invoice with a line count above 50, read as 50 (first: record 2, invoice 102)"},
       3},
      {"a card type above 4",
       [=] { writeSoundStore(with([](std::vector<Invoice>& invoices) { invoices[1].cardType = 7; })); },
       {"tesselink: 1 invoice paid by a card type above 4, given no card name (first: record 2, invoice 102)"},
       3},
      {"a missing category file",
       [] {
         writeSoundStore();
         ::unlink(categoryFileName(1).c_str());
       },
       {"tesselink: 3 invoices with lines of a missing category file (CAT.001), given an empty item priced 0.00 "
        "(first: record 1, invoice 101)"},
       3},
      {"a category file that is not a regular file",
       [] {
         writeSoundStore();
         ::unlink(categoryFileName(1).c_str());
         ::mkfifo(categoryFileName(1).c_str(), 0666);
       },
       {"tesselink: 3 invoices with lines of a category file that is not a regular file (CAT.001), given an empty "
        "item priced 0.00 (first: record 1, invoice 101)"},
       3},
      {"a category file that cannot be opened",
       [] {
         writeSoundStore();
         ::chmod(categoryFileName(1).c_str(), 0);
       },
       {"tesselink: 3 invoices with lines of a category file that cannot be opened (CAT.001), given an empty item "
        "priced 0.00 (first: record 1, invoice 101)"},
       3,
       true},
      {"a category file cut short",
       [] {
         writeSoundStore();
         // The file ends 70 bytes into item 1, which invoices 101 and 103 name.
         const std::string bytes = readFile(categoryFileName(1)).value_or("");
         writeFile(categoryFileName(1), bytes.substr(0, sizeof(CategoryHeader) + sizeof(CatalogItem) + 70));
       },
       {"tesselink: 2 invoices with items where their category file is cut short (CAT.001), given what is left of "
        "them (first: record 1, invoice 101)"},
       3},
      {"an item beyond its category",
       [=] { writeSoundStore(with([](std::vector<Invoice>& invoices) { invoices[1].lines[1].item = 5; })); },
       {"tesselink: 1 invoice with items beyond the end of their category (CAT.001), given an empty item priced 0.00 "
        "(first: record 2, invoice 102)"},
       3},
      {"a record cut short and an item beyond its category",
       [=] {
         writeSoundStore(with([](std::vector<Invoice>& invoices) { invoices[0].lines[0].item = 4; }), -1,
                         header + 2 * sizeof(Invoice) + 300);
       },
       {"tesselink: QZSALES.DAT: 1 record cut short by the end of the file, completed with zeros (first: record 3, "
        "invoice 103)",
        "tesselink: 1 invoice with items beyond the end of their category (CAT.000), given an empty item priced 0.00 "
        "(first: record 1, invoice 101)"},
       3},
  };
}

// For each damaged store, in a fresh directory where it has been made,
// expects `outcome()` to be `expected(store)`. The stores whose damage only
// a user bound by file modes meets are made and exported as an unprivileged
// user (runUnprivileged); where there is none, they are passed over with a
// note.
inline void expectEachDamagedStoreGives(const std::function<std::string(const DamagedStore&)>& expected,
                                        const std::function<std::string()>& outcome) {
  for (const DamagedStore& store : damagedStores()) {
    SCOPED_TRACE(store.what);
    const std::string wanted = expected(store);
    if (store.unprivileged) {
      const std::optional<bool> verdict = runUnprivileged([&] {
        store.make();
        const std::string got = outcome();
        if (got != wanted) std::fprintf(stderr, "expected %s\ngot %s\n", wanted.c_str(), got.c_str());
        return got == wanted;
      });
      if (!verdict) {
        std::printf("[   NOTE   ] no unprivileged user: %s is not run\n", store.what);
      } else {
        EXPECT_TRUE(*verdict) << "as an unprivileged user";
      }
      continue;
    }
    ScratchDirectory directory;
    store.make();
    EXPECT_EQ(outcome(), wanted);
  }
}

// The report as standard error holds it: each line with its line end.
inline std::string reportText(const std::vector<std::string>& report) {
  std::string text;
  for (const std::string& line : report) text += line + "\n";
  return text;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_DAMAGED_STORES_H_

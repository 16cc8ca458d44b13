// The damage a pass over the whole store meets and mends: the sales file's
// records against its header's count, and each invoice's record and lines
// against the category files. It is found with what the pass reads anyway
// (the records as SalesFileReader gives them, the categories' facts as
// CategoryCache keeps them, the sales file's size before and after), so no
// file is read a second time and nothing is allocated per record.
//
// The export tallies it (StoreDamage) for its report and status; the check
// names each piece of it, record by record.
#ifndef TESSELINK_SALES_STORE_DAMAGE_H_
#define TESSELINK_SALES_STORE_DAMAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sales/category_cache.h"
#include "sales/invoice.h"
#include "sales/sales_file.h"
#include "store/file_stream.h"
#include "store/store_files.h"

namespace tesselink {

// The kinds of damage, each with what the pass makes of it.
enum class DamageKind : std::uint8_t {
  // The sales file.
  kRecordCutShort,        // a counted record cut short by the end of the file: completed with zero bytes
  kRecordsMissing,        // counted records wholly behind the end of the file: nothing to show or export
  kCountZeroOverRecords,  // an invoiceCount of 0 over a file that holds records: none is shown
  kRecordsBeyondCount,    // whole records after the invoiceCount counted ones (a count above 0): never shown
  kSalesFileChanged,      // the file's size changed during the pass, or it ended before what it held at the start
  // The store's files.
  kLinkLeavesStore,  // a store file is a symbolic link resolving outside the store's directory: followed
  // An invoice.
  kLineCountOver50,  // lineCount above 50: read as 50
  kCardTypeOver4,    // paid by card with a cardType above 4: no card name
  // A line of an invoice.
  kCategoryMissing,     // its category file is missing: the default item
  kCategoryNotRegular,  // its category file is not a regular file: the default item
  kCategoryUnreadable,  // its category file cannot be opened: the default item
  kItemCutShort,        // its item lies where its category file is cut short: what is left of the record
  kItemBeyondCategory,  // its item index is at or above its category's item count: the default item
};
inline constexpr std::size_t kDamageKindCount = 13;
inline constexpr std::size_t kFirstLineDamage = static_cast<std::size_t>(DamageKind::kCategoryMissing);
inline constexpr std::size_t kLineDamageKindCount = kDamageKindCount - kFirstLineDamage;

constexpr bool isLineDamage(DamageKind kind) { return static_cast<std::size_t>(kind) >= kFirstLineDamage; }

// The damage of one line whose category has `facts`, if any: the file's
// state first, then the item's place in it.
std::optional<DamageKind> lineDamage(const InvoiceLine& line, const CategoryFacts& facts);

// The damage of one invoice record as a pass met it.
struct InvoiceDamage {
  std::uint32_t recordBytes = sizeof(Invoice);  // the bytes of the record the file held
  bool lineCountOver50 = false;
  bool cardTypeOver4 = false;
  // For each line kind (from kCategoryMissing on), bit i set for line i.
  std::array<std::uint64_t, kLineDamageKindCount> lines{};

  bool cutShort() const { return recordBytes < sizeof(Invoice); }
  // Whether the file held the record's invoice number whole.
  bool numberHeld() const { return recordBytes >= offsetof(Invoice, invoiceNumber) + sizeof(std::uint32_t); }
  std::uint64_t linesOf(DamageKind kind) const;
  bool any() const;
};
static_assert(kMaxInvoiceLines <= 64, "a line's damage is one bit of a 64-bit word");

// The damage of `invoice`, whose record held `recordBytes` bytes of the
// file: its line count, its card type (for an invoice paid by card) and the
// first usedLineCount lines against the facts of their categories (loaded
// through `categories` when a line names one not yet met).
InvoiceDamage findInvoiceDamage(const Invoice& invoice, std::size_t recordBytes, CategoryCache& categories);

// What the sales file's length says of its records against the header's
// count, as a pass finds them.
struct SalesFileLayout {
  std::uint64_t fileSize = 0;
  std::uint16_t invoiceCount = 0;
  std::uint64_t wholeRecords = 0;  // whole records behind the header, counted or not
  std::uint32_t partialBytes = 0;  // the bytes of a record after them, cut short by the end of the file

  bool headerCutShort() const { return fileSize < kSalesHeaderSize; }
  // The records the file holds, the one cut short among them.
  std::uint64_t recordsHeld() const { return wholeRecords + (partialBytes > 0 ? 1 : 0); }
  // The counted records a pass gives: those the file holds, at most the count.
  std::uint32_t recordsGiven() const;
  // Whether the last counted record the file holds is cut short.
  bool countedRecordCutShort() const { return partialBytes > 0 && wholeRecords < invoiceCount; }
  // Counted records wholly behind the end of the file.
  std::uint32_t recordsMissing() const { return invoiceCount - recordsGiven(); }
  // Whole records after the counted ones, and all the bytes after them.
  std::uint64_t recordsBeyondCount() const { return wholeRecords > invoiceCount ? wholeRecords - invoiceCount : 0; }
  std::uint64_t bytesBeyondCount() const;
};

// The layout of a sales file of `fileSize` bytes whose header counts
// `invoiceCount` records.
SalesFileLayout salesFileLayout(std::uint64_t fileSize, std::uint16_t invoiceCount);

// One kind's tally over a pass.
struct DamageTally {
  // How often it was met: records for the sales file's kinds (1 for a
  // changed file), invoices for the others.
  std::uint32_t count = 0;
  // Where it was first met: the record's position in the sales file, from
  // 1 (0 when it is not tied to a record), and the invoice number when the
  // file held it.
  std::uint32_t firstRecord = 0;
  std::optional<std::uint32_t> firstInvoice;
  // For the line kinds: the category numbers met, each once, in the order
  // met.
  std::vector<std::uint16_t> categories;
  // For kLinkLeavesStore: each link's entry and where it leads,
  // "cat.000 (to /srv/other/file)".
  std::vector<std::string> links;
};

// The damage of one pass, kind by kind.
class StoreDamage {
 public:
  StoreDamage();

  // `count` more of `kind`, the first of them at `record` (from 1, or 0).
  void add(DamageKind kind, std::uint32_t count, std::uint32_t record, std::optional<std::uint32_t> invoiceNumber);
  // A store file whose directory entry `entry` is a symbolic link to
  // `target`, outside the store's directory.
  void addLinkLeavingStore(const std::string& entry, const std::string& target);
  // Everything of the invoice at `record` (from 1) and its lines; one count
  // per kind it shows. Allocates only for a category met for the first time.
  void addInvoice(const InvoiceDamage& damage, const Invoice& invoice, std::uint32_t record);

  const DamageTally& tally(DamageKind kind) const { return tallies_[static_cast<std::size_t>(kind)]; }
  // True when any kind was met.
  bool any() const;

 private:
  std::array<DamageTally, kDamageKindCount> tallies_;
  // For each category number, a bit per line kind already listed.
  std::vector<std::uint8_t> listed_;
};
static_assert(kLineDamageKindCount <= 8, "StoreDamage keeps one byte of line kinds per category");

// The damage of one pass of a SalesFileReader over the sales file:
//
//   SalesPassDamage damage(sales, invoiceCount, categories);
//   SalesFileReader records(sales, invoiceCount);
//   while (records.next(invoice)) {
//     resolveInvoiceLines(invoice, categories, lineItems);
//     damage.noteRecord(records, invoice);
//     ...
//   }
//   damage.finish(sales, records);
//
// The sales file's size is taken (fstat, no read) before the pass and
// after it; nothing else is asked of the file.
class SalesPassDamage {
 public:
  SalesPassDamage(const FileStream& sales, std::uint16_t invoiceCount, CategoryCache& categories);

  // The damage of the record `reader` has just given as `invoice`, tallied.
  const InvoiceDamage& noteRecord(const SalesFileReader& reader, const Invoice& invoice);

  // Once the reader has given its last record: the counted records that
  // were missing, a count of 0 (or one above 0 but below the whole records
  // the file held) over records, and a file that changed.
  void finish(const FileStream& sales, const SalesFileReader& reader);
  // The store files of `files` that are links leading out of the store.
  void noteLinksLeavingStore(const StoreFiles& files);

  const StoreDamage& damage() const { return damage_; }
  // The sales file as it stood before the pass.
  const SalesFileLayout& layout() const { return layout_; }
  // Its size after the pass (known once finished).
  std::uint64_t sizeAtEnd() const { return sizeAtEnd_; }

 private:
  CategoryCache& categories_;
  SalesFileLayout layout_;
  std::uint64_t sizeAtEnd_ = 0;
  InvoiceDamage last_;
  StoreDamage damage_;
};

// The damage report: one line per kind met, in the order of DamageKind,
// each saying what was patched, how often and where first, with no
// "tesselink: " before it and no line end. Empty when nothing was met.
std::vector<std::string> damageReport(const StoreDamage& damage);

}  // namespace tesselink

#endif  // TESSELINK_SALES_STORE_DAMAGE_H_

/*
 * Finds damage in a store while its sales file is read, and words it as report lines. A
 * SalesPassDamage is built before the pass and takes the file's size then; noteRecord() follows
 * each record the reader gives, and finish() comes after the last, comparing what was given with
 * what size and count promised. findInvoiceDamage() judges a single record, and StoreDamage
 * gathers the findings in one tally per kind, with the place where the kind was first met.
 * damageReport() turns the tallies that are not empty into text.
 */
#include "sales/store_damage.h"

#include <algorithm>
#include <bit>

#include "base/counted.h"
#include "store/category.h"

namespace tesselink {

namespace {

// The damage kinds of invoice lines follow one another from kFirstLineDamage on, and a slot is the
// distance from there. Only line kinds may be passed: an earlier kind has no slot.
constexpr std::size_t lineSlot(DamageKind kind) { return static_cast<std::size_t>(kind) - kFirstLineDamage; }

// A count of records as a tally keeps it (a file of more than 2^32 records
// is past any store).
std::uint32_t clampedCount(std::uint64_t records) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(records, UINT32_MAX));
}

}  // namespace

// Gives at most one kind for a line. The file's state is settled first, because the item counts
// are only consulted for a category file that was read.
std::optional<DamageKind> lineDamage(const InvoiceLine& line, const CategoryFacts& facts) {
  switch (facts.state) {
    case StoreFileState::kMissing: return DamageKind::kCategoryMissing;
    case StoreFileState::kNotRegular: return DamageKind::kCategoryNotRegular;
    case StoreFileState::kUnreadable: return DamageKind::kCategoryUnreadable;
    case StoreFileState::kRead: break;
  }
  // The order of the two tests matters, as an item beyond the category would pass the second one
  // too. With itemCount 10 and wholeItems 9, item 8 is sound, item 9 is cut short and item 10 lies
  // beyond.
  if (line.item >= facts.itemCount) return DamageKind::kItemBeyondCategory;
  if (line.item >= facts.wholeItems) return DamageKind::kItemCutShort;
  return std::nullopt;
}

// The result is a set of bits, bit i standing for line i of the invoice, and not a number of
// lines.
std::uint64_t InvoiceDamage::linesOf(DamageKind kind) const { return isLineDamage(kind) ? lines[lineSlot(kind)] : 0; }

bool InvoiceDamage::any() const {
  return cutShort() || lineCountOver50 || cardTypeOver4 ||
         std::any_of(lines.begin(), lines.end(), [](std::uint64_t bits) { return bits != 0; });
}

InvoiceDamage findInvoiceDamage(const Invoice& invoice, std::size_t recordBytes, CategoryCache& categories) {
  InvoiceDamage damage;
  damage.recordBytes = static_cast<std::uint32_t>(std::min(recordBytes, sizeof(Invoice)));
  damage.lineCountOver50 = invoice.lineCount > kMaxInvoiceLines;
  // The card type matters only when the invoice is flagged as paid by credit card; on others, a
  // high value is no damage.
  damage.cardTypeOver4 = (invoice.paymentFlags & kPayCreditCard) != 0 && invoice.cardType >= kCardNameCount;
  // The capped count, not the stored one, bounds the loop: it keeps i inside the invoice's lines
  // and the shift below within 64 bits.
  const int lines = usedLineCount(invoice);
  for (int i = 0; i < lines; ++i) {
    const InvoiceLine line = invoice.lines[i];
    if (const std::optional<DamageKind> kind = lineDamage(line, categories.facts(line.category))) {
      damage.lines[lineSlot(*kind)] |= std::uint64_t{1} << i;
    }
  }
  return damage;
}

std::uint32_t SalesFileLayout::recordsGiven() const {
  // The result is at most the 16-bit count, so narrowing it loses nothing.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(recordsHeld(), invoiceCount));
}

std::uint64_t SalesFileLayout::bytesBeyondCount() const {
  // For a count of 2, the 6-byte header and two records of 567 bytes make 1140, so a file of 4000
  // bytes has 2860 beyond them.
  const std::uint64_t counted = kSalesHeaderSize + std::uint64_t{sizeof(Invoice)} * invoiceCount;
  return fileSize > counted ? fileSize - counted : 0;
}

SalesFileLayout salesFileLayout(std::uint64_t fileSize, std::uint16_t invoiceCount) {
  SalesFileLayout layout;
  layout.fileSize = fileSize;
  layout.invoiceCount = invoiceCount;
  // A file no longer than its header holds no record; subtracting regardless would wrap for a
  // shorter one. A file of 4000 bytes leaves 3994 here, which is 7 whole records and 25 bytes of
  // another.
  const std::uint64_t records = fileSize > kSalesHeaderSize ? fileSize - kSalesHeaderSize : 0;
  layout.wholeRecords = records / sizeof(Invoice);
  layout.partialBytes = static_cast<std::uint32_t>(records % sizeof(Invoice));
  return layout;
}

// One entry for each 16-bit category number, so addInvoice() can index by any category a line
// holds without a range check.
StoreDamage::StoreDamage() : listed_(std::size_t{UINT16_MAX} + 1) {}

void StoreDamage::add(DamageKind kind, std::uint32_t count, std::uint32_t record,
                      std::optional<std::uint32_t> invoiceNumber) {
  // A count of 0 must not reach the tally, where it would set the first record without anything
  // having been found.
  if (count == 0) return;
  DamageTally& tally = tallies_[static_cast<std::size_t>(kind)];
  // The first finding of a kind fixes the record and invoice reported, so records have to be added
  // in file order for it to be the earliest.
  if (tally.count == 0) {
    tally.firstRecord = record;
    tally.firstInvoice = invoiceNumber;
  }
  tally.count += count;
}

void StoreDamage::addLinkLeavingStore(const std::string& entry, const std::string& target) {
  DamageTally& tally = tallies_[static_cast<std::size_t>(DamageKind::kLinkLeavesStore)];
  ++tally.count;
  tally.links.push_back(entry + " (to " + target + ")");
}

void StoreDamage::addInvoice(const InvoiceDamage& damage, const Invoice& invoice, std::uint32_t record) {
  if (!damage.any()) return;
  // Without this test, a record cut short before its number would be reported under a number made
  // of the zeros that completed it.
  const std::optional<std::uint32_t> number =
      damage.numberHeld() ? std::optional<std::uint32_t>(std::uint32_t{invoice.invoiceNumber}) : std::nullopt;
  if (damage.cutShort()) add(DamageKind::kRecordCutShort, 1, record, number);
  if (damage.lineCountOver50) add(DamageKind::kLineCountOver50, 1, record, number);
  if (damage.cardTypeOver4) add(DamageKind::kCardTypeOver4, 1, record, number);
  for (std::size_t slot = 0; slot < kLineDamageKindCount; ++slot) {
    std::uint64_t lines = damage.lines[slot];
    if (lines == 0) continue;
    const auto kind = static_cast<DamageKind>(kFirstLineDamage + slot);
    // An invoice counts once per kind, however many of its lines have that damage: three lines of
    // missing categories add 1.
    add(kind, 1, record, number);
    // Marks this kind in the category's entry of listed_, so a category is named once per kind
    // over the whole pass. The mark has 8 bits, which allows for at most eight line kinds.
    const auto bit = static_cast<std::uint8_t>(1u << slot);
    for (; lines != 0; lines &= lines - 1) {
      const std::uint16_t category = invoice.lines[std::countr_zero(lines)].category;
      if (listed_[category] & bit) continue;
      listed_[category] |= bit;
      tallies_[static_cast<std::size_t>(kind)].categories.push_back(category);
    }
  }
}

bool StoreDamage::any() const {
  return std::any_of(tallies_.begin(), tallies_.end(), [](const DamageTally& tally) { return tally.count > 0; });
}

SalesPassDamage::SalesPassDamage(const FileStream& sales, std::uint16_t invoiceCount, CategoryCache& categories)
    : categories_(categories), layout_(salesFileLayout(sales.size().value_or(0), invoiceCount)) {}

// Call this after the reader has given the record and before it gives another, since the byte
// count and the position are those of the last one given. For a reader begun at record 0,
// recordsRead() is then the record's position counted from 1. The next call overwrites the result
// returned here.
const InvoiceDamage& SalesPassDamage::noteRecord(const SalesFileReader& reader, const Invoice& invoice) {
  last_ = findInvoiceDamage(invoice, reader.lastRecordBytes(), categories_);
  damage_.addInvoice(last_, invoice, reader.recordsRead());
  return last_;
}

// The reader must have run to its end: records a pass left unread would be counted as missing.
void SalesPassDamage::finish(const FileStream& sales, const SalesFileReader& reader) {
  sizeAtEnd_ = sales.size().value_or(0);
  const std::uint32_t given = reader.recordsRead();
  if (given < layout_.invoiceCount) {
    // With a count of 10 and 7 records given, 3 are missing and the first of them is record 8.
    damage_.add(DamageKind::kRecordsMissing, layout_.invoiceCount - given, given + 1, std::nullopt);
  }
  if (layout_.invoiceCount == 0 && layout_.recordsHeld() > 0) {
    damage_.add(DamageKind::kCountZeroOverRecords, clampedCount(layout_.recordsHeld()), 1, std::nullopt);
  }
  // Bytes after the counted records that make no whole record (a DOS copy's
  // end-of-file byte, say) hide no invoice: they are no damage.
  if (layout_.invoiceCount > 0 && layout_.recordsBeyondCount() > 0) {
    damage_.add(DamageKind::kRecordsBeyondCount, clampedCount(layout_.recordsBeyondCount()), layout_.invoiceCount + 1u,
                std::nullopt);
  }
  // Either sign is enough: the size differs from the one taken before the pass, or the reader gave
  // another number of records than that size promised. Record 0 ties the finding to no record.
  if (sizeAtEnd_ != layout_.fileSize || given != layout_.recordsGiven()) {
    damage_.add(DamageKind::kSalesFileChanged, 1, 0, std::nullopt);
  }
}

void SalesPassDamage::noteLinksLeavingStore(const StoreFiles& files) {
  for (const StoreFile& file : files.files()) {
    if (file.linkLeavesStore) damage_.addLinkLeavingStore(file.entry, file.linkTarget);
  }
}

namespace {

// " (first: record 3, invoice 10003)", or nothing for a kind tied to no record.
std::string firstMet(const DamageTally& tally) {
  // Records are counted from 1 in the tallies, which leaves 0 free to mean none.
  if (tally.firstRecord == 0) return "";
  std::string text = " (first: record ";
  text += std::to_string(tally.firstRecord);
  if (tally.firstInvoice) {
    text += ", invoice ";
    text += std::to_string(*tally.firstInvoice);
  }
  text += ')';
  return text;
}

// " (CAT.007, CAT.009)": the first five files named, and how many more.
std::string fileNames(const DamageTally& tally) {
  constexpr std::size_t kNamed = 5;
  std::string text = " (";
  for (std::size_t i = 0; i < tally.categories.size() && i < kNamed; ++i) {
    if (i > 0) text += ", ";
    text += categoryFileName(tally.categories[i]);
  }
  // Seven files are shown as five names and "and 2 more".
  if (tally.categories.size() > kNamed) {
    text += " and ";
    text += std::to_string(tally.categories.size() - kNamed);
    text += " more";
  }
  text += ')';
  return text;
}

// The kinds found in invoices count invoices and not lines, which is why their texts begin with
// that number. A new kind needs a case of its own here, or its report line comes out empty.
std::string reportLine(DamageKind kind, const DamageTally& tally) {
  const std::string sales = std::string(kSalesFileName) + ": ";
  const std::string invoices = counted(tally.count, "invoice");
  switch (kind) {
    case DamageKind::kRecordCutShort:
      return sales + counted(tally.count, "record") + " cut short by the end of the file, completed with zeros" +
             firstMet(tally);
    case DamageKind::kRecordsMissing:
      return sales + counted(tally.count, "record") + " of the header's count missing, not read" + firstMet(tally);
    case DamageKind::kCountZeroOverRecords:
      return sales + "the header counts 0 invoices over " + counted(tally.count, "record") + ", none read";
    case DamageKind::kRecordsBeyondCount: {
      // The first record not read is the one after the counted ones.
      const std::uint32_t counts = tally.firstRecord - 1;
      // A first unread record of 5 and a tally of 3 read as 4 invoices over 8 records, 3 not read.
      // The sum is made in 64 bits because the tally may be as large as 32 bits allow.
      return sales + "the header counts " + counted(counts, "invoice") + " over " +
             counted(std::uint64_t{counts} + tally.count, "record") + ", " + std::to_string(tally.count) + " not read" +
             firstMet(tally);
    }
    case DamageKind::kSalesFileChanged: return sales + "changed while it was read, so old and new records may be mixed";
    case DamageKind::kLinkLeavesStore: {
      std::string links;
      for (const std::string& link : tally.links) links += (links.empty() ? "" : ", ") + link;
      return counted(tally.count, "store file") + (tally.count == 1 ? " is a" : " are") + " symbolic link" +
             (tally.count == 1 ? "" : "s") + " to a file outside the store's directory, followed: " + links;
    }
    case DamageKind::kLineCountOver50: return invoices + " with a line count above 50, read as 50" + firstMet(tally);
    case DamageKind::kCardTypeOver4:
      return invoices + " paid by a card type above 4, given no card name" + firstMet(tally);
    case DamageKind::kCategoryMissing:
      return invoices + " with lines of a missing category file" + fileNames(tally) +
             ", given an empty item priced 0.00" + firstMet(tally);
    case DamageKind::kCategoryNotRegular:
      return invoices + " with lines of a category file that is not a regular file" + fileNames(tally) +
             ", given an empty item priced 0.00" + firstMet(tally);
    case DamageKind::kCategoryUnreadable:
      return invoices + " with lines of a category file that cannot be opened" + fileNames(tally) +
             ", given an empty item priced 0.00" + firstMet(tally);
    case DamageKind::kItemCutShort:
      return invoices + " with items where their category file is cut short" + fileNames(tally) +
             ", given what is left of them" + firstMet(tally);
    case DamageKind::kItemBeyondCategory:
      return invoices + " with items beyond the end of their category" + fileNames(tally) +
             ", given an empty item priced 0.00" + firstMet(tally);
  }
  return "";
}

}  // namespace

std::vector<std::string> damageReport(const StoreDamage& damage) {
  std::vector<std::string> lines;
  // The lines come in the order of the kinds' values, not in the order the damage was met.
  for (std::size_t k = 0; k < kDamageKindCount; ++k) {
    const auto kind = static_cast<DamageKind>(k);
    if (damage.tally(kind).count > 0) lines.push_back(reportLine(kind, damage.tally(kind)));
  }
  return lines;
}

}  // namespace tesselink

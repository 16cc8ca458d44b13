#include "invoice/invoice_search.h"

#include <bit>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "base/code_page.h"
#include "invoice/invoice_summary.h"
#include "sales/sales_file.h"
#include "store/category.h"
#include "store/text_field.h"

namespace tesselink {

namespace {

// foldCase for every byte, made once.
constexpr std::array<std::uint8_t, 256> makeFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(byte);
  for (int capital = 'A'; capital <= 'Z'; ++capital) {
    table[static_cast<std::size_t>(capital)] = static_cast<std::uint8_t>(capital - 'A' + 'a');
  }
  // The code page 437 capitals and their small letters.
  // clang-format off
  constexpr std::uint8_t kPairs[][2] = {{0x90, 0x82}, {0x9A, 0x81}, {0x8E, 0x84}, {0x8F, 0x86},
                                        {0x92, 0x91}, {0x80, 0x87}, {0x99, 0x94}, {0xA5, 0xA4}};
  // clang-format on
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}
constexpr std::array<std::uint8_t, 256> kFold437 = makeFoldTable();

// The folding of the store's code page: 437 keeps find's own, any other is
// the code page's Unicode case folding (base/code_page.h).
const std::array<std::uint8_t, 256>& foldTable() {
  const CodePage& codePage = storeCodePage();
  return codePage.number() == 437 ? kFold437 : codePage.caseFolding();
}

// Sixteen bytes looked at in one step, through the vector extensions that
// GCC and clang share: SSE2 on x86-64 and NEON on arm64, from the same code.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
// What comparing two byte vectors gives: each byte all ones where they are
// equal, zero elsewhere.
typedef std::int8_t Flags16 __attribute__((vector_size(16)));

template <typename Vector>
Vector load16(const unsigned char* bytes) {
  Vector vector;
  std::memcpy(&vector, bytes, sizeof vector);
  return vector;
}

typedef std::uint64_t Words16 __attribute__((vector_size(16)));  // two 64-bit halves

// The two halves of a vector of flags: lane i of a byte vector is byte
// i % 8 of half i / 8, little-endian. Taken in registers: going through
// memory would make the next load wait for the store.
template <typename Vector>
Words16 halves(Vector vector) {
  static_assert(sizeof(Vector) == sizeof(Words16));
  return reinterpret_cast<Words16>(vector);
}

// The customer's fields lie side by side in the record, from the name to
// the phone; the payment flags and the total follow, then the card number.
// The scan reads the bytes from the name to the card number's end, 244 of
// them, in 16 steps of 16 that end inside the record: a place among the
// flags or the total is dismissed at once.
constexpr std::size_t kCustomerStart = offsetof(Invoice, customerName);
constexpr std::size_t kCustomerEnd = offsetof(Invoice, phone) + sizeof(Invoice::phone);
constexpr std::size_t kCardStart = offsetof(Invoice, cardNumber);
constexpr std::size_t kCardEnd = kCardStart + sizeof(Invoice::cardNumber);
constexpr std::size_t kScanSteps = (kCardEnd - kCustomerStart + 15) / 16;
static_assert(offsetof(Invoice, address) == offsetof(Invoice, customerName) + sizeof(Invoice::customerName));
static_assert(offsetof(Invoice, city) == offsetof(Invoice, address) + sizeof(Invoice::address));
static_assert(offsetof(Invoice, state) == offsetof(Invoice, city) + sizeof(Invoice::city));
static_assert(offsetof(Invoice, zip) == offsetof(Invoice, state) + sizeof(Invoice::state));
static_assert(offsetof(Invoice, phone) == offsetof(Invoice, zip) + sizeof(Invoice::zip));
static_assert(kCustomerEnd < kCardStart && kScanSteps == 16);
static_assert(kCustomerStart + 16 * kScanSteps <= sizeof(Invoice));

struct FieldSpan {
  std::size_t start;
  std::size_t end;  // one past the field's last byte
};
constexpr FieldSpan kCustomerFields[] = {
    {offsetof(Invoice, customerName), offsetof(Invoice, address)},
    {offsetof(Invoice, address), offsetof(Invoice, city)},
    {offsetof(Invoice, city), offsetof(Invoice, state)},
    {offsetof(Invoice, state), offsetof(Invoice, zip)},
    {offsetof(Invoice, zip), offsetof(Invoice, phone)},
    {offsetof(Invoice, phone), kCustomerEnd},
};

// The bytes of a record that a scan searches, from kBegin to kEnd:
// those for which searched() holds. The scan reads on from kBegin up to a
// whole number of its steps, which the record always holds.
// An invoice's: the customer's fields and the card number.
struct InvoiceFields {
  static constexpr std::size_t kBegin = kCustomerStart;
  static constexpr std::size_t kEnd = kCardEnd;
  static constexpr std::size_t kRecordSize = sizeof(Invoice);
  static constexpr bool searched(std::size_t offset) {
    return (offset >= kCustomerStart && offset < kCustomerEnd) || (offset >= kCardStart && offset < kCardEnd);
  }
};
// A catalogue item's: its name.
struct ItemNameField {
  static constexpr std::size_t kBegin = offsetof(CatalogItem, name);
  static constexpr std::size_t kEnd = kBegin + sizeof(CatalogItem::name);
  static constexpr std::size_t kRecordSize = sizeof(CatalogItem);
  static constexpr bool searched(std::size_t offset) { return offset >= kBegin && offset < kEnd; }
};

// The scan's steps of `Width` bytes over Fields, and for each the lanes
// that lie in the searched fields (all ones) and those that do not (zero),
// with whether every lane does.
template <typename Fields, std::size_t Width>
struct ScanSteps {
  static constexpr std::size_t kCount = (Fields::kEnd - Fields::kBegin + Width - 1) / Width;
  static_assert(Fields::kBegin + kCount * Width <= Fields::kRecordSize);
  std::array<std::array<std::uint8_t, Width>, kCount> lanes{};
  std::array<bool, kCount> whole{};
  constexpr ScanSteps() {
    for (std::size_t step = 0; step < kCount; ++step) {
      whole[step] = true;
      for (std::size_t i = 0; i < Width; ++i) {
        const bool searched = Fields::searched(Fields::kBegin + Width * step + i);
        lanes[step][i] = searched ? 0xFF : 0;
        whole[step] = whole[step] && searched;
      }
    }
  }
};

// Whether a byte of the searched fields of `record` folds to the scan
// byte, `first` or `second` (or, for a letter, `first` once bit 0x20 is
// set), looked at `Width` bytes a step. Always inlined, so that its steps
// take the instructions of the function that calls it.
template <typename Fields, typename Vector, std::size_t Width, bool Letter>
__attribute__((always_inline)) inline bool anyScanByte(const unsigned char* record, std::uint8_t first,
                                                       std::uint8_t second) {
  static constexpr ScanSteps<Fields, Width> kSteps;
  Vector any{};
  for (std::size_t step = 0; step < kSteps.kCount; ++step) {
    Vector here;
    std::memcpy(&here, record + Fields::kBegin + Width * step, sizeof here);
    Vector flags;
    if constexpr (Letter) {
      flags = reinterpret_cast<Vector>((here | 0x20) == first);
    } else {
      flags = reinterpret_cast<Vector>((here == first) | (here == second));
    }
    // The bytes between the searched fields and behind them (an invoice's
    // payment flags and total, an item's notes) are never searched.
    if (!kSteps.whole[step]) {
      Vector kept;
      std::memcpy(&kept, kSteps.lanes[step].data(), sizeof kept);
      flags &= kept;
    }
    any |= flags;
  }
  std::uint64_t words[Width / 8];
  std::memcpy(words, &any, sizeof words);
  std::uint64_t folded = 0;
  for (const std::uint64_t word : words) folded |= word;
  return folded != 0;
}

// The index of the first of the `count` invoices at `records` that
// anyScanByte flags, or `count` when none: one loop over a block, so that a
// record costs its steps alone.
template <typename Vector, std::size_t Width, bool Letter>
__attribute__((always_inline)) inline std::size_t firstFlagged(const Invoice* records, std::size_t count,
                                                               std::uint8_t first, std::uint8_t second) {
  std::size_t index = 0;
  while (index < count && !anyScanByte<InvoiceFields, Vector, Width, Letter>(
                              reinterpret_cast<const unsigned char*>(records + index), first, second)) {
    ++index;
  }
  return index;
}

#if defined(__x86_64__)
// The same 32 bytes a step, for the processors that have AVX2.
typedef std::uint8_t Bytes32 __attribute__((vector_size(32)));
template <typename Fields, bool Letter>
__attribute__((target("avx2"))) bool anyScanByteAvx2(const unsigned char* record, std::uint8_t first,
                                                     std::uint8_t second) {
  return anyScanByte<Fields, Bytes32, 32, Letter>(record, first, second);
}
template <bool Letter>
__attribute__((target("avx2"))) std::size_t firstFlaggedAvx2(const Invoice* records, std::size_t count,
                                                             std::uint8_t first, std::uint8_t second) {
  return firstFlagged<Bytes32, 32, Letter>(records, count, first, second);
}
#endif

// Writes `value` in decimal at `out`, as "%u" does; returns the length.
std::size_t writeUnsigned(char* out, std::uint32_t value) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

// The records a search reads at a time: four times the block of the passes
// that make something of each record (about 580 KB, which a processor's
// second-level cache of 1 MB still holds). A search looks at a few hundred
// bytes of each record and keeps none, so the reads themselves are most of
// its cost, and a quarter as many of them make a find that finds nothing
// over 65,535 invoices about 0.12 of one read of the store faster.
constexpr std::size_t kRecordsPerSearchRead = 4 * SalesFileReader::kRecordsPerRead;

// Calls `firstIn` on the records from `start` on, wrapping round, a block
// of the reader at a time, and gives the position of the first record for
// which it finds the search holds. `firstIn` gives the index of the first
// such record of the block, or the block's size when there is none. The
// records are looked at where the reader read them, never copied.
template <typename FirstIn>
std::optional<std::uint16_t> firstRecordIn(FileStream& salesStream, std::uint16_t invoiceCount, std::uint16_t start,
                                           FirstIn&& firstIn) {
  if (invoiceCount == 0) return std::nullopt;
  if (start >= invoiceCount) start = 0;
  // Records start to invoiceCount - 1, then 0 to start - 1, one reader
  // after the other.
  for (const auto& [count, first] : {std::pair{invoiceCount, start}, std::pair{start, std::uint16_t{0}}}) {
    SalesFileReader records(salesStream, count, first, kRecordsPerSearchRead);
    for (std::span<const Invoice> block = records.nextRecords(); !block.empty(); block = records.nextRecords()) {
      const std::size_t found = firstIn(block);
      if (found < block.size()) return static_cast<std::uint16_t>(records.nextPosition() - block.size() + found);
    }
  }
  return std::nullopt;
}

// The same with `test` called on each record in turn.
template <typename Test>
std::optional<std::uint16_t> firstRecordWhere(FileStream& salesStream, std::uint16_t invoiceCount, std::uint16_t start,
                                              Test&& test) {
  return firstRecordIn(salesStream, invoiceCount, start, [&](std::span<const Invoice> block) {
    std::size_t index = 0;
    while (index < block.size() && !test(block[index])) ++index;
    return index;
  });
}

// Which items of each category have a name in which the text occurs, worked
// out once per category from its file, read once for the whole pass as the
// viewer's own load reads it (loadCategory, itemAt).
// An item index at or above kMaxItems names the default item, whose name is
// empty, as do the slots a category does not fill.
class ItemNameMatches {
 public:
  // Categories are read with the pass's access, as the viewer reads them.
  // Every category file of the pass's listing is read at once, so that a
  // store none of whose item names holds the text is known so before the
  // first record (linesMayMatch). Those without a file give default
  // items, whose empty names match nothing, and are known so without a
  // look at the directory. A directory that could not be listed names no
  // file: each category is read when a line first names it.
  ItemNameMatches(const InvoiceTextSearch& search, const StorePass& pass)
      : search_(search),
        files_(pass.files()),
        access_(pass.access()),
        match_(entries(files_), files_.listed() ? kNoMatch : kUnread) {
    if (!files_.listed()) return;
    for (const std::uint16_t category : files_.categoryNumbers()) readCategory(category);
  }

  // False when no line of any record can match: every category is known
  // and none has an item whose name holds the text.
  bool linesMayMatch() const { return !files_.listed() || !matching_.empty(); }

  // Whether the text occurs in the name of the item of one of its lines.
  bool inAnyLine(const Invoice& invoice) {
    const int lines = usedLineCount(invoice);
    for (int i = 0; i < lines; ++i) {
      const std::uint16_t category = invoice.lines[i].category;  // read by value: the record is packed
      const std::uint16_t item = invoice.lines[i].item;
      if (category >= match_.size()) continue;  // behind the listing's last file: default items
      if (match_[category] == kUnread) readCategory(category);
      const std::uint32_t match = match_[category];
      if (match != kNoMatch && item < kMaxItems && matching_[match - kFirstMatching][item]) return true;
    }
    return false;
  }

 private:
  // A category's entry in match_: read and no item matches, not read yet,
  // or read with matching items, those of matching_[entry -
  // kFirstMatching].
  static constexpr std::uint32_t kNoMatch = 0;
  static constexpr std::uint32_t kUnread = 1;
  static constexpr std::uint32_t kFirstMatching = 2;

  // The entries match_ holds: one for every category number up to the
  // listing's last category file, or for every number there is when the
  // directory could not be listed.
  static std::size_t entries(const StoreFiles& files) {
    if (!files.listed()) return std::size_t{1} << 16;
    return files.categoryNumbers().empty() ? 0 : std::size_t{files.categoryNumbers().back()} + 1;
  }

  void readCategory(std::uint16_t category) {
    match_[category] = kNoMatch;
    if (!files_.hasCategory(category)) return;
    std::bitset<kMaxItems> table;
    if (!matchWholeFile(category, table)) matchAsLoaded(category, table);
    if (table.none()) return;
    match_[category] = kFirstMatching + static_cast<std::uint32_t>(matching_.size());
    matching_.push_back(table);
  }

  // The names of a category file that holds every item it counts whole are
  // its records' own, so they are matched where one read of the file left
  // them, with no item made. False, with `table` untouched, for a file cut
  // short, whose items the load makes of what is left (matchAsLoaded).
  bool matchWholeFile(std::uint16_t category, std::bitset<kMaxItems>& table) {
    if (!categoryStream_.openExisting(files_.categoryPath(category)->c_str(), access_)) {
      return true;  // as a load gives it: default items, whose names are empty
    }
    const std::size_t got = categoryStream_.read(fileImage_.get(), sizeof(CategoryImage));
    categoryStream_.close();
    if (got < sizeof(CategoryHeader)) return false;
    const std::uint16_t itemCount = fileImage_->header.itemCount;  // read by value: the image is packed
    const std::uint16_t count = itemCount < kMaxItems ? itemCount : kMaxItems;
    if (got < sizeof(CategoryHeader) + std::size_t{count} * sizeof(CatalogItem)) return false;
    for (std::uint16_t index = 0; index < count; ++index) table[index] = search_.occursInName(fileImage_->items[index]);
    return true;
  }

  // The names itemAt gives of the category as loadCategory makes it: every
  // slot released, the file read afresh; an index at or above itemCount, or
  // an empty slot, is the default item, whose empty name matches nothing.
  void matchAsLoaded(std::uint16_t category, std::bitset<kMaxItems>& table) {
    for (auto& slot : category_.items) slot.reset();
    category_.header = CategoryHeader{};
    categoryStream_.openExisting(files_.categoryPath(category)->c_str(), access_);
    tesselink::readCategory(categoryStream_, category_);
    categoryStream_.close();
    const std::uint16_t count = category_.header.itemCount < kMaxItems ? category_.header.itemCount : kMaxItems;
    for (std::uint16_t index = 0; index < count; ++index) {
      const CatalogItem* item = category_.items[index].get();
      table[index] = item != nullptr && search_.occursInName(*item);
    }
  }

  const InvoiceTextSearch& search_;
  const StoreFiles& files_;
  StoreAccess access_;
  // Each category file is read in turn, once, into the one file image (or,
  // cut short, the one Category), and kept only as its matching items.
  FileStream categoryStream_;
#pragma pack(push, 1)
  struct CategoryImage {
    CategoryHeader header;
    CatalogItem items[kMaxItems];
  };
#pragma pack(pop)
  static_assert(sizeof(CategoryImage) == sizeof(CategoryHeader) + std::size_t{kMaxItems} * sizeof(CatalogItem));
  std::unique_ptr<CategoryImage> fileImage_ = std::make_unique<CategoryImage>();
  Category category_;
  std::vector<std::uint32_t> match_;  // by category number
  std::vector<std::bitset<kMaxItems>> matching_;
};

}  // namespace

std::optional<std::uint16_t> recordAtPlace(std::uint32_t place, std::uint16_t invoiceCount) {
  if (place < 1 || place > invoiceCount) return std::nullopt;
  return static_cast<std::uint16_t>(place - 1);
}

std::optional<std::uint16_t> findInvoiceNumber(StorePass& pass, std::uint32_t number, std::uint16_t start) {
  return firstRecordWhere(pass.sales(), pass.invoiceCount(), start,
                          [number](const Invoice& invoice) { return invoice.invoiceNumber == number; });
}

std::uint8_t foldCase(std::uint8_t byte) { return foldTable()[byte]; }

InvoiceTextSearch::InvoiceTextSearch(std::string_view text) : fold_(foldTable().data()) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  wideScan_ = __builtin_cpu_supports("avx2");
#endif
  length_ = text.size() < kMaxLength ? text.size() : kMaxLength;
  bool digitsOnly = true;
  bool dateCharactersOnly = true;
  for (std::size_t i = 0; i < length_; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    text_[i] = text[i];
    folded_[i] = fold_[byte];
    if (byte != ' ') unblanked_[unblankedLength_++] = folded_[i];
    const bool digit = byte >= '0' && byte <= '9';
    digitsOnly = digitsOnly && digit;
    dateCharactersOnly = dateCharactersOnly && (digit || byte == '/');
    // A field's text ends at its first NUL, so a text holding one is in none.
    if (byte == 0) matchable_ = false;
  }
  matchable_ = matchable_ && length_ > 0;
  mayBeInNumber_ = digitsOnly;
  mayBeInDate_ = dateCharactersOnly;
  if (!matchable_) return;
  // Each folded byte and the capital that folds to it, if any.
  const auto both = [this](std::uint8_t folded, std::uint8_t* pair) {
    pair[0] = pair[1] = folded;
    for (int byte = 0; byte < 256; ++byte) {
      if (byte != folded && fold_[static_cast<std::size_t>(byte)] == folded) {
        pair[1] = static_cast<std::uint8_t>(byte);
      }
    }
  };
  // The scan byte: of the text's bytes, the one least often met in the
  // customers' texts, by a rough order of the bytes names and addresses
  // hold most (bytes not in it are met least); the first of equals.
  constexpr std::string_view kCommonFirst = " eaoinrtslcudmhgpbyfwkvjxqz0123456789.,-/";
  const auto commonness = [&](std::uint8_t folded) {
    const std::size_t at = kCommonFirst.find(static_cast<char>(folded));
    return at == std::string_view::npos ? 0 : kCommonFirst.size() - at;
  };
  for (std::size_t i = 1; i < length_; ++i) {
    if (commonness(folded_[i]) < commonness(folded_[scanAt_])) scanAt_ = i;
  }
  both(folded_[scanAt_], &scanByte_[0]);
  scanByteIsLetter_ = folded_[scanAt_] >= 'a' && folded_[scanAt_] <= 'z';
}

bool InvoiceTextSearch::occursAt(const char* text, std::size_t at) const {
  const std::size_t length = length_;
  std::size_t matched = 0;
  while (matched < length && fold_[static_cast<std::uint8_t>(text[at + matched])] == folded_[matched]) ++matched;
  return matched == length;
}

bool InvoiceTextSearch::occursIn(std::string_view text) const {
  if (!matchable_ || text.size() < length_) return false;
  // The places of the scan byte in either of its cases, found by memchr,
  // each compared in full from the start it puts the text at.
  const char* const data = text.data();
  const std::size_t first = scanAt_;
  const std::size_t end = text.size() - length_ + scanAt_ + 1;  // past the last place the byte can stand
  for (std::size_t form = 0; form < 2; ++form) {
    if (form == 1 && scanByte_[1] == scanByte_[0]) break;
    for (std::size_t at = first; at < end;) {
      const void* found = std::memchr(data + at, scanByte_[form], end - at);
      if (found == nullptr) break;
      const auto place = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      if (occursAt(data, place - scanAt_)) return true;
      at = place + 1;
    }
  }
  return false;
}

bool InvoiceTextSearch::occursInCustomerFieldAt(const Invoice& invoice, std::size_t offset) const {
  const auto* record = reinterpret_cast<const char*>(&invoice);
  for (const FieldSpan& field : kCustomerFields) {
    if (offset >= field.end) continue;
    // Inside this field: the text must end within it, and no NUL may end
    // the field's text before the offset (a NUL inside the text fails the
    // comparison, since the text holds none).
    if (offset + length_ > field.end) return false;
    for (std::size_t at = field.start; at < offset; ++at) {
      if (record[at] == '\0') return false;
    }
    return occursAt(record, offset);
  }
  return false;
}

template <typename Fields, bool Letter>
bool InvoiceTextSearch::anyScanByteOf(const unsigned char* record) const {
#if defined(__x86_64__)
  if (wideScan_) return anyScanByteAvx2<Fields, Letter>(record, scanByte_[0], scanByte_[1]);
#endif
  return anyScanByte<Fields, Bytes16, 16, Letter>(record, scanByte_[0], scanByte_[1]);
}

bool InvoiceTextSearch::occursInName(const CatalogItem& item) const {
  if (!matchable_) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(&item);
  const bool anyFlag =
      scanByteIsLetter_ ? anyScanByteOf<ItemNameField, true>(bytes) : anyScanByteOf<ItemNameField, false>(bytes);
  return anyFlag && occursIn(fieldText(item.name));
}

bool InvoiceTextSearch::occursInScannedFields(const Invoice& invoice) const {
  // Sixteen places at a time (32 in the first look, with AVX2), each
  // flagged where its byte folds to the text's scan byte (the one of its
  // bytes that the customers' texts hold least often). Nearly always no
  // place of a scanned field is; otherwise each flagged place
  // is taken by the field it lies in: in a customer's field the text is
  // compared in full where the place puts its start, in the card number
  // the card's text is compared once, and a place between the two is
  // dismissed. The bytes behind a field's NUL are scanned too, and a start
  // there is refused when compared.
  //
  // The scan byte is never a blank unless the text is blanks alone, which
  // no card number holds once its blanks are left out; any other text that
  // occurs in the card's digits holds the scan byte there, so the card's
  // text is compared only where the scan flags a place in it.
  //
  // When the scan byte is a letter, a byte folds to it where it gives the
  // small letter with bit 0x20 set (no other byte does): one comparison a
  // byte instead of two.
  const auto* record = reinterpret_cast<const unsigned char*>(&invoice);
  // Each step's flags, made again for the steps of a record that has some.
  const auto flagsAt = [&](std::size_t step, auto letter) {
    const Bytes16 here = load16<Bytes16>(record + kCustomerStart + 16 * step);
    if constexpr (letter) {
      return (here | 0x20) == scanByte_[0];
    } else {
      return (here == scanByte_[0]) | (here == scanByte_[1]);
    }
  };
  const auto firstFound = [&](auto letter) {
    bool cardCompared = false;
    for (std::size_t step = 0; step < kScanSteps; ++step) {
      const Words16 flags = halves(flagsAt(step, letter));
      for (int half = 0; half < 2; ++half) {
        // A flagged place is a byte of eight set bits.
        for (std::uint64_t bits = flags[half]; bits != 0;) {
          const int bit = std::countr_zero(bits);
          const std::size_t place =
              kCustomerStart + 16 * step + 8 * static_cast<std::size_t>(half) + static_cast<std::size_t>(bit) / 8;
          bits &= ~(std::uint64_t{0xFF} << bit);
          if (place < kCustomerEnd) {
            if (place >= kCustomerStart + scanAt_ && occursInCustomerFieldAt(invoice, place - scanAt_)) return true;
          } else if (place >= kCardEnd) {
            return false;
          } else if (place >= kCardStart && !cardCompared) {
            cardCompared = true;
            if (paidByCard(invoice) && occursInCardNumber(invoice)) return true;
          }
        }
      }
    }
    return false;
  };
  const bool anyFlag =
      scanByteIsLetter_ ? anyScanByteOf<InvoiceFields, true>(record) : anyScanByteOf<InvoiceFields, false>(record);
  if (!anyFlag) return false;
  return scanByteIsLetter_ ? firstFound(std::true_type{}) : firstFound(std::false_type{});
}

bool InvoiceTextSearch::occursInCardNumber(const Invoice& invoice) const {
  if (unblankedLength_ == 0) return false;
  char unblanked[sizeof invoice.cardNumber];
  std::size_t length = 0;
  for (const char byte : invoice.cardNumber) {
    if (byte == '\0') break;
    if (byte != ' ') unblanked[length++] = byte;
  }
  for (std::size_t at = 0; at + unblankedLength_ <= length; ++at) {
    std::size_t matched = 0;
    while (matched < unblankedLength_ &&
           fold_[static_cast<std::uint8_t>(unblanked[at + matched])] == unblanked_[matched]) {
      ++matched;
    }
    if (matched == unblankedLength_) return true;
  }
  return false;
}

bool InvoiceTextSearch::occursInFields(const Invoice& invoice) const {
  if (!matchable_) return false;
  if (occursInScannedFields(invoice)) return true;
  // The number and the date as the screen writes them, "%lu" and "%u/%u/%u"
  // of the month, the day and the signed year read as unsigned, written out
  // only for a text that could occur in them.
  if (mayBeInNumber_) {
    char number[10];
    if (occursIn({number, writeUnsigned(number, invoice.invoiceNumber)})) return true;
  }
  if (mayBeInDate_) {
    const StoredDate date = invoice.date;
    char dateText[32];
    std::size_t length = writeUnsigned(dateText, date.month);
    dateText[length++] = '/';
    length += writeUnsigned(dateText + length, date.day);
    dateText[length++] = '/';
    length += writeUnsigned(dateText + length, static_cast<std::uint32_t>(int{date.year}));
    if (occursIn({dateText, length})) return true;
  }
  return false;
}

template <bool Letter>
std::size_t InvoiceTextSearch::firstFlaggedOf(std::span<const Invoice> records) const {
#if defined(__x86_64__)
  if (wideScan_) return firstFlaggedAvx2<Letter>(records.data(), records.size(), scanByte_[0], scanByte_[1]);
#endif
  return firstFlagged<Bytes16, 16, Letter>(records.data(), records.size(), scanByte_[0], scanByte_[1]);
}

std::size_t InvoiceTextSearch::firstInFields(std::span<const Invoice> records) const {
  if (!matchable_) return records.size();
  std::size_t index = 0;
  if (mayBeInNumber_ || mayBeInDate_) {
    while (index < records.size() && !occursInFields(records[index])) ++index;
    return index;
  }
  // Only the scanned fields can hold the text: the records in which the
  // scan byte stands in none are passed over a block at a time.
  while (index < records.size()) {
    const std::span<const Invoice> rest = records.subspan(index);
    index += scanByteIsLetter_ ? firstFlaggedOf<true>(rest) : firstFlaggedOf<false>(rest);
    if (index == records.size() || occursInScannedFields(records[index])) return index;
    ++index;
  }
  return index;
}

std::optional<std::uint16_t> findInvoiceText(StorePass& pass, const InvoiceTextSearch& search, std::uint16_t start) {
  if (!search.matchable()) return std::nullopt;
  ItemNameMatches items(search, pass);
  if (!items.linesMayMatch()) {
    return firstRecordIn(pass.sales(), pass.invoiceCount(), start,
                         [&](std::span<const Invoice> block) { return search.firstInFields(block); });
  }
  return firstRecordWhere(pass.sales(), pass.invoiceCount(), start, [&](const Invoice& invoice) {
    return search.occursInFields(invoice) || items.inAnyLine(invoice);
  });
}

}  // namespace tesselink

#include "invoice/invoice_search.h"

#include <bit>
#include <bitset>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <unordered_map>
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
typedef std::uint16_t Lanes16 __attribute__((vector_size(16)));  // eight 16-bit lanes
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
// the phone; the scan reads 17 bytes from any of its bytes on, which the
// record always holds.
constexpr std::size_t kCustomerStart = offsetof(Invoice, customerName);
constexpr std::size_t kCustomerEnd = offsetof(Invoice, phone) + sizeof(Invoice::phone);
static_assert(offsetof(Invoice, address) == offsetof(Invoice, customerName) + sizeof(Invoice::customerName));
static_assert(offsetof(Invoice, city) == offsetof(Invoice, address) + sizeof(Invoice::address));
static_assert(offsetof(Invoice, state) == offsetof(Invoice, city) + sizeof(Invoice::city));
static_assert(offsetof(Invoice, zip) == offsetof(Invoice, state) + sizeof(Invoice::state));
static_assert(offsetof(Invoice, phone) == offsetof(Invoice, zip) + sizeof(Invoice::zip));
static_assert(kCustomerEnd + 17 <= sizeof(Invoice));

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

// The card number's field, scanned as two vectors.
constexpr std::size_t kCardStart = offsetof(Invoice, cardNumber);
static_assert(sizeof(Invoice::cardNumber) <= 32 && kCardStart + 32 <= sizeof(Invoice));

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

// Calls `test` on the records from `start` on, wrapping round, and gives the
// position of the first for which it holds. The records are looked at where
// the reader read them, never copied.
template <typename Test>
std::optional<std::uint16_t> firstRecordWhere(FileStream& salesStream, std::uint16_t invoiceCount, std::uint16_t start,
                                              Test&& test) {
  if (invoiceCount == 0) return std::nullopt;
  if (start >= invoiceCount) start = 0;
  // Records start to invoiceCount - 1, then 0 to start - 1, one reader
  // after the other.
  for (const auto& [count, first] : {std::pair{invoiceCount, start}, std::pair{start, std::uint16_t{0}}}) {
    SalesFileReader records(salesStream, count, first);
    while (const Invoice* record = records.nextRecord()) {
      if (test(*record)) return static_cast<std::uint16_t>(records.nextPosition() - 1);
    }
  }
  return std::nullopt;
}

// Which items of each category have a name in which the text occurs, worked
// out once per category from its file, read once for the whole pass as the
// viewer's own load reads it (loadCategory, itemAt).
// An item index at or above kMaxItems names the default item, whose name is
// empty, as do the slots a category does not fill.
class ItemNameMatches {
 public:
  // Categories are read with the pass's access, as the viewer reads them.
  // Those without a file in the pass's listing give default items, whose
  // empty names match nothing, and are known so without a look at the
  // directory.
  ItemNameMatches(const InvoiceTextSearch& search, const StorePass& pass)
      : search_(search), files_(pass.files()), access_(pass.access()), state_(std::size_t{1} << 16, kUnread) {}

  // Whether the text occurs in the name of the item of one of its lines.
  bool inAnyLine(const Invoice& invoice) {
    const int lines = usedLineCount(invoice);
    if (allBelowMatchNothing(categoryBits(invoice, lines))) return false;
    for (int i = 0; i < lines; ++i) {
      const std::uint16_t category = invoice.lines[i].category;  // read by value: the record is packed
      const std::uint16_t item = invoice.lines[i].item;
      if (state_[category] == kUnread) readCategory(category);
      if (state_[category] == kSomeMatch && item < kMaxItems && matching_[category][item]) return true;
    }
    return false;
  }

 private:
  // A category's state: read and no item matches, not read yet, or read
  // with matching items (in matching_).
  static constexpr std::uint8_t kNoMatch = 0;
  static constexpr std::uint8_t kUnread = 1;
  static constexpr std::uint8_t kSomeMatch = 2;

  // The most categories read ahead of need for the quick test below.
  static constexpr std::uint32_t kMaxReadAhead = 1024;

  // The bits of the category numbers of the first `lines` lines, ORed
  // together. Eight lines are 48 bytes, three vectors of eight 16-bit
  // lanes, in which the categories are lanes 0, 3, 6 | 1, 4, 7 | 2, 5; they
  // are masked out and gathered lane by lane, and the lanes folded at the
  // end. The lines left over are taken one by one.
  static std::uint16_t categoryBits(const Invoice& invoice, int lines) {
    constexpr std::uint16_t kAll = 0xFFFF;
    constexpr Lanes16 kFirst = {kAll, 0, 0, kAll, 0, 0, kAll, 0};
    constexpr Lanes16 kSecond = {0, kAll, 0, 0, kAll, 0, 0, kAll};
    constexpr Lanes16 kThird = {0, 0, kAll, 0, 0, kAll, 0, 0};
    const auto* bytes = reinterpret_cast<const unsigned char*>(invoice.lines);
    // Masking is the same before or after the ORs, so it is done once.
    Lanes16 first{}, second{}, third{};
    const auto addGroups = [&](int groups) {
      for (int group = 0; group < groups; ++group) {
        const unsigned char* at = bytes + static_cast<std::size_t>(group) * 8 * sizeof(InvoiceLine);
        first |= load16<Lanes16>(at);
        second |= load16<Lanes16>(at + 16);
        third |= load16<Lanes16>(at + 32);
      }
    };
    int i = 0;
    Lanes16 rest{};
    if (lines == kMaxInvoiceLines) {
      // Every line used, as in most records of a full store: the groups at
      // a count the compiler knows, and the last two lines' categories from
      // the record's last 16 bytes, lanes 2 and 5.
      static_assert(kMaxInvoiceLines == 50 && sizeof(Invoice::lines) == 300);
      constexpr Lanes16 kLastTwo = {0, 0, kAll, 0, 0, kAll, 0, 0};
      addGroups(kMaxInvoiceLines / 8);
      rest = load16<Lanes16>(bytes + sizeof(Invoice::lines) - 16) & kLastTwo;
      i = kMaxInvoiceLines;
    } else {
      addGroups(lines / 8);
      i = lines / 8 * 8;
    }
    const Words16 words = halves((first & kFirst) | (second & kSecond) | (third & kThird) | rest);
    std::uint64_t folded = words[0] | words[1];
    folded |= folded >> 32;
    folded |= folded >> 16;
    auto bits = static_cast<std::uint16_t>(folded);
    for (; i < lines; ++i) bits = static_cast<std::uint16_t>(bits | invoice.lines[i].category);
    return bits;
  }

  // True when every category whose number has no bit outside `bits` is
  // read and matches nothing, so that no line of a record whose categories
  // give `bits` can match. Nearly every record of a store passes this one
  // test: its categories all lie below a power of two, and every category
  // below it is read ahead of need (at most kMaxReadAhead of them, each
  // once; a number that no file has reads as default items, which match
  // nothing). Once one of them has a matching item the test never passes
  // again, and each line is looked at.
  bool allBelowMatchNothing(std::uint16_t bits) {
    if (bits < readBelow_) return true;
    if (readAheadFailed_) return false;
    const std::uint32_t below = std::bit_ceil(std::uint32_t{bits} + 1);
    if (below > kMaxReadAhead) return false;
    for (std::uint32_t category = readBelow_; category < below; ++category) {
      if (state_[category] == kUnread) readCategory(static_cast<std::uint16_t>(category));
      if (state_[category] != kNoMatch) readAheadFailed_ = true;
    }
    if (readAheadFailed_) return false;
    readBelow_ = below;
    return true;
  }

  void readCategory(std::uint16_t category) {
    if (!files_.hasCategory(category)) {
      state_[category] = kNoMatch;
      return;
    }
    std::bitset<kMaxItems> table;
    if (!matchWholeFile(category, table)) matchAsLoaded(category, table);
    state_[category] = table.any() ? kSomeMatch : kNoMatch;
    if (table.any()) matching_[category] = table;
  }

  // The names of a category file that holds every item it counts whole are
  // its records' own, so they are matched where one read of the file left
  // them, with no item made. False, with `table` untouched, for a file cut
  // short, whose items the load makes of what is left (matchAsLoaded).
  bool matchWholeFile(std::uint16_t category, std::bitset<kMaxItems>& table) {
    constexpr std::size_t kLongestFile = sizeof(CategoryHeader) + std::size_t{kMaxItems} * sizeof(CatalogItem);
    fileImage_.resize(kLongestFile);
    if (!categoryStream_.openExisting(files_.categoryPath(category)->c_str(), access_)) {
      return true;  // as a load gives it: default items, whose names are empty
    }
    const std::size_t got = categoryStream_.read(fileImage_.data(), fileImage_.size());
    categoryStream_.close();
    if (got < sizeof(CategoryHeader)) return false;
    CategoryHeader header;
    std::memcpy(&header, fileImage_.data(), sizeof header);
    const std::uint16_t count = header.itemCount < kMaxItems ? header.itemCount : kMaxItems;
    if (got < sizeof(CategoryHeader) + std::size_t{count} * sizeof(CatalogItem)) return false;
    for (std::uint16_t index = 0; index < count; ++index) {
      const char* name = fileImage_.data() + sizeof(CategoryHeader) + std::size_t{index} * sizeof(CatalogItem);
      table[index] = search_.occursIn({name, ::strnlen(name, sizeof(CatalogItem::name))});
    }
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
      table[index] = item != nullptr && search_.occursIn(fieldText(item->name));
    }
  }

  const InvoiceTextSearch& search_;
  const StoreFiles& files_;
  StoreAccess access_;
  // Each category file is read in turn, once, into the one file image (or,
  // cut short, the one Category), and kept only as its matching items.
  FileStream categoryStream_;
  std::vector<char> fileImage_;
  Category category_;
  std::vector<std::uint8_t> state_;  // by category number
  std::unordered_map<std::uint16_t, std::bitset<kMaxItems>> matching_;
  std::uint32_t readBelow_ = 0;   // every category below is read and matches nothing
  bool readAheadFailed_ = false;  // one of those read ahead has a matching item
};
static_assert(sizeof(InvoiceLine) == 6 && offsetof(InvoiceLine, category) == 0);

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
  if (unblankedLength_ > 0) both(unblanked_[0], &cardLeading_[0]);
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

bool InvoiceTextSearch::occursInCustomerFields(const Invoice& invoice) const {
  // Sixteen places at a time, each flagged where its byte folds to the
  // text's scan byte (the one of its bytes that the customers' texts hold
  // least often). Nearly always no place is; otherwise the text is
  // compared in full where each flagged place puts its start. The bytes
  // behind a field's NUL are scanned too, and a start there is refused
  // when compared.
  //
  // When the scan byte is a letter, a byte folds to it where it gives the
  // small letter with bit 0x20 set (no other byte does): one comparison a
  // byte instead of two.
  const auto* record = reinterpret_cast<const unsigned char*>(&invoice);
  constexpr std::size_t kSteps = (kCustomerEnd - kCustomerStart + 15) / 16;
  // Each step's flags, made again for the steps of a record that has some.
  const auto flagsAt = [&](std::size_t step, auto letter) {
    const Bytes16 here = load16<Bytes16>(record + kCustomerStart + 16 * step);
    if constexpr (letter) {
      return (here | 0x20) == scanByte_[0];
    } else {
      return (here == scanByte_[0]) | (here == scanByte_[1]);
    }
  };
  const auto anyFlag = [&](auto letter) {
    Flags16 any{};
    for (std::size_t step = 0; step < kSteps; ++step) any |= flagsAt(step, letter);
    const Words16 halvesOfAny = halves(any);
    return (halvesOfAny[0] | halvesOfAny[1]) != 0;
  };
  const auto firstFound = [&](auto letter) {
    for (std::size_t step = 0; step < kSteps; ++step) {
      const Words16 flags = halves(flagsAt(step, letter));
      for (int half = 0; half < 2; ++half) {
        // A flagged place is a byte of eight set bits.
        for (std::uint64_t bits = flags[half]; bits != 0;) {
          const int bit = std::countr_zero(bits);
          const std::size_t place =
              kCustomerStart + 16 * step + 8 * static_cast<std::size_t>(half) + static_cast<std::size_t>(bit) / 8;
          if (place >= kCustomerEnd) return false;
          if (place >= kCustomerStart + scanAt_ && occursInCustomerFieldAt(invoice, place - scanAt_)) return true;
          bits &= ~(std::uint64_t{0xFF} << bit);
        }
      }
    }
    return false;
  };
  if (scanByteIsLetter_) return anyFlag(std::true_type{}) && firstFound(std::true_type{});
  return anyFlag(std::false_type{}) && firstFound(std::false_type{});
}

bool InvoiceTextSearch::occursInCardNumber(const Invoice& invoice) const {
  if (unblankedLength_ == 0) return false;
  // Most card numbers hold no byte that the text begins with: two vectors
  // tell.
  const auto* record = reinterpret_cast<const unsigned char*>(&invoice);
  const Bytes16 low = load16<Bytes16>(record + kCardStart);
  const Bytes16 high = load16<Bytes16>(record + kCardStart + 16);
  const Words16 flags = halves((low == cardLeading_[0]) | (low == cardLeading_[1]) | (high == cardLeading_[0]) |
                               (high == cardLeading_[1]));
  if ((flags[0] | flags[1]) == 0) return false;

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
  if (occursInCustomerFields(invoice)) return true;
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
  return paidByCard(invoice) && occursInCardNumber(invoice);
}

std::optional<std::uint16_t> findInvoiceText(StorePass& pass, const InvoiceTextSearch& search, std::uint16_t start) {
  if (!search.matchable()) return std::nullopt;
  ItemNameMatches items(search, pass);
  return firstRecordWhere(pass.sales(), pass.invoiceCount(), start, [&](const Invoice& invoice) {
    return search.occursInFields(invoice) || items.inAnyLine(invoice);
  });
}

}  // namespace tesselink

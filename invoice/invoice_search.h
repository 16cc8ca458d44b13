// Finding invoices in the sales file: by their place in the file, by their
// stored number, and by a text that occurs in what they show. The viewer's
// go-to and find keys, the command line's --invoice and the commands that
// name one invoice all search through these, so each finds the same one.
//
// A search reads the store through a StorePass (sales/store_pass.h): its
// sales file, its count and its one listing of the store's files. It goes
// over the records in large blocks (SalesFileReader):
// from a starting record to the last, then on from record 0 up to the one
// before the start, so that it wraps round and meets every record once. A
// text search also reads every category file of the listing, once for the
// whole pass. Records that lie behind the end of a short sales file
// hold no invoice and are never found. A search only reads.
//
// A text search's cost beside one read of the store's files is its look
// at each record, kept to a few vector steps: the 244 bytes from the
// customer's name to the card number's end are scanned, 32 a step where
// the processor has AVX2 and 16 a step elsewhere (SSE2, NEON), for the one
// byte of the text that customers' texts hold least often; the text is
// compared in full only where that byte stands in a searched field. Every
// category file is read before the first record and its item names
// scanned the same way; when none holds the text the lines are never
// looked at, and a block of records is passed over in one loop, about 38
// instructions a record with 32-byte steps (callgrind). The number is
// written out only for a text of digits alone, the date only for one of
// digits and '/'; any other text skips them. The vector steps earn their
// place: over 65,535 invoices a find that finds nothing takes 1.10 to 1.16
// times one read of the store with 32-byte steps, 1.19 to 1.21 with 16-byte
// steps alone, 1.66 to 1.75 with memchr over each block for the byte's two
// cases (the lines' binary bytes stop it often), and 3.9 to 4.1 a byte at
// a time.
// A go to by number reads the sales file alone (StorePass::SalesFileOnly).
#ifndef TESSELINK_INVOICE_INVOICE_SEARCH_H_
#define TESSELINK_INVOICE_INVOICE_SEARCH_H_

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sales/invoice.h"
#include "sales/store_pass.h"
#include "store/category.h"
#include "store/file_stream.h"

namespace tesselink {

// The record that place `place` names, counting the records from 1: place
// - 1, when place is 1 to invoiceCount; nothing otherwise.
std::optional<std::uint16_t> recordAtPlace(std::uint32_t place, std::uint16_t invoiceCount);

// The first record from `start` on, wrapping round, whose stored
// invoiceNumber is `number`, among the invoiceCount records of the pass's
// sales file. A `start` at or above invoiceCount starts at record 0.
// Nothing when no record has the number (always for an invoiceCount of 0).
// Reads the records only, no category file. The sales file's position is
// left anywhere.
std::optional<std::uint16_t> findInvoiceNumber(StorePass& pass, std::uint32_t number, std::uint16_t start = 0);

// A byte of the store's code page with its case ignored. In code page 437
// the ASCII capitals and the capitals of the code page that have a small
// partner give that partner (É 0x90 gives é 0x82; likewise Ü/ü 0x9A/0x81,
// Ä/ä 0x8E/0x84, Å/å 0x8F/0x86, Æ/æ 0x92/0x91, Ç/ç 0x80/0x87, Ö/ö
// 0x99/0x94, Ñ/ñ 0xA5/0xA4), and its Greek, which stands for mathematical
// signs, is left alone; every other byte is itself. In any other code page
// the folding is the code page's own, by Unicode's simple case mapping of
// its glyphs (CodePage::caseFolding: Ø 0x9D gives ø 0x9B in 850, И 0x88
// gives и 0xA8 in 866). The folding is the one of the store's code page when
// the search is made.
std::uint8_t foldCase(std::uint8_t byte);

// A text to find in invoices, as bytes of the store's code page. It occurs in an
// invoice when, case ignored as foldCase ignores it, it is part of:
//   - the customer's name, address, city, state, ZIP or phone;
//   - the invoice number or the date as the screen writes them
//     (invoiceNumberText, invoiceDateText);
//   - for a card invoice (the only one that shows a card), the card number,
//     compared with the blanks of both left out, so "6011 1506" and
//     "60111506" both occur in "6011 1506 0651";
//   - the catalogue name of the item of any of its lines.
// An empty text occurs nowhere, nor does one holding a NUL byte (a field's
// text ends at its first). Matching allocates nothing.
class InvoiceTextSearch {
 public:
  // The longest text a search keeps; a longer one is cut.
  static constexpr std::size_t kMaxLength = 80;

  explicit InvoiceTextSearch(std::string_view text);

  // The text as given (cut to kMaxLength).
  std::string_view text() const { return {text_.data(), length_}; }
  // False for a text that can occur nowhere.
  bool matchable() const { return matchable_; }

  // Whether the text occurs in the invoice's own fields, all but its items.
  bool occursInFields(const Invoice& invoice) const;
  // The index of the first of `records` in whose own fields the text
  // occurs (occursInFields), or records.size() when it occurs in none.
  std::size_t firstInFields(std::span<const Invoice> records) const;

  // Whether the text occurs in `text`, case ignored.
  bool occursIn(std::string_view text) const;

  // Whether the text occurs in the name of `item`, its text up to its
  // first NUL: occursIn(fieldText(item.name)), with a quick look at the
  // name's bytes first.
  bool occursInName(const CatalogItem& item) const;

 private:
  // Whether the text occurs at `at` of `text`.
  bool occursAt(const char* text, std::size_t at) const;
  // Whether it occurs in the customer's fields or, on a card invoice, in
  // the card number: the fields one scan of the record looks at. Whether
  // it occurs at byte `offset` of the record in a customer's field; and
  // whether in the card number, its blanks left out.
  bool occursInScannedFields(const Invoice& invoice) const;
  // Whether a byte of the fields `Fields` of `record` (an invoice's that
  // the scan searches, or an item's name) folds to the scan byte.
  template <typename Fields, bool Letter>
  bool anyScanByteOf(const unsigned char* record) const;
  // The index of the first of `records` in whose scanned fields a byte
  // folds to the scan byte, or records.size().
  template <bool Letter>
  std::size_t firstFlaggedOf(std::span<const Invoice> records) const;
  bool occursInCustomerFieldAt(const Invoice& invoice, std::size_t offset) const;
  bool occursInCardNumber(const Invoice& invoice) const;

  std::array<char, kMaxLength> text_{};
  const std::uint8_t* fold_;                       // foldCase's table, of the code page at construction
  std::array<std::uint8_t, kMaxLength> folded_{};  // each byte through foldCase
  std::size_t length_ = 0;
  std::array<std::uint8_t, kMaxLength> unblanked_{};  // folded_ without its blanks
  std::size_t unblankedLength_ = 0;
  bool matchable_ = true;
  bool mayBeInNumber_ = false;  // digits only
  bool mayBeInDate_ = false;    // digits and '/' only
  // The byte of the text that the scans look for: its place in the text,
  // the bytes that fold to it (itself and its capital, or itself twice),
  // and whether it is a letter.
  std::size_t scanAt_ = 0;
  std::array<std::uint8_t, 2> scanByte_{};
  bool scanByteIsLetter_ = false;
  bool wideScan_ = false;  // the processor has AVX2: the scan takes 32 bytes a step
};

// The first record from `start` on, wrapping round, in which `search`
// occurs, among the invoiceCount records of the pass's sales file. The
// items of its lines are those the viewer's own load gives (readCategory,
// itemAt), from the category files of the pass's listing, each read once
// for the whole search, all of them before the first record; a category
// with no file under any letter case is known from the listing to hold
// default items only. When the directory could not be listed, each
// category is read when a line first names it. A `start` at or above
// invoiceCount starts at record 0. Nothing when the text occurs in no
// record, or can occur nowhere. The category files are read with the
// pass's access, as the viewer that searches reads them. The sales file's
// position is left anywhere.
std::optional<std::uint16_t> findInvoiceText(StorePass& pass, const InvoiceTextSearch& search, std::uint16_t start = 0);

}  // namespace tesselink

#endif  // TESSELINK_INVOICE_INVOICE_SEARCH_H_

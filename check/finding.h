// The findings of `tesselink check`: what in a store is damaged or odd, one
// finding at a time, and the two forms they are written in.
//
// A finding has a stable code (a short kebab-case word, the same in every
// release, each documented in the manual page), a level fixed by its code,
// the store file it is about, the position of the record in that file
// (from 1) and the invoice number where there is one, and a message in
// plain words that gives the figures as the screen shows them.
//
// Text, one finding a line, fields separated by ": " and always in this
// order, the position and the invoice only where the finding has them:
//
//   FILE[:POSITION]: LEVEL: CODE: [invoice NUMBER: ]MESSAGE
//   QZSALES.DAT:87: warning: total-differs: invoice 10087: the stored total ...
//
// JSON lines, one object a finding with every field, null where it has none:
//
//   {"file":"QZSALES.DAT","position":87,"invoice":10087,"level":"warning",
//    "code":"total-differs","message":"the stored total ..."}
#ifndef TESSELINK_CHECK_FINDING_H_
#define TESSELINK_CHECK_FINDING_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tesselink {

// The two forms the findings are written in.
enum class CheckFormat { kText, kJsonl };

// How much a finding matters:
//   kError    data lost or unreadable: the viewer shows what the file does
//             not hold (an empty item, zeros, nothing);
//   kWarning  a value the viewer shows differently from what was stored, or
//             a setting that makes every invoice show something else;
//   kNotice   unusual but harmless.
enum class FindingLevel : std::uint8_t { kError, kWarning, kNotice };

// "error", "warning", "notice".
std::string_view levelName(FindingLevel level);

// Every kind of finding. The order is the order of the table in
// finding.cpp and of the manual page.
enum class FindingCode : std::uint8_t {
  // QZSALES.DAT as a whole.
  kSalesFileMissing,
  kSalesFileNotRegular,
  kSalesFileUnreadable,
  kSalesHeaderCutShort,
  kNoInvoices,
  kCountZeroOverRecords,
  kRecordsMissing,
  kRecordsBeyondCount,
  kBytesAfterRecords,
  kSalesFileChanged,
  kInvoiceNumberReused,
  // One invoice record.
  kRecordCutShort,
  kLineCountOver50,
  kInvalidDate,
  kNegativeYear,
  kTextWithoutNul,
  kNoPayment,
  kSeveralPayments,
  kCardTypeOver4,
  kCategoryMissing,
  kCategoryNotRegular,
  kCategoryUnreadable,
  kItemCutShort,
  kItemBeyondCategory,
  kQuantityZero,
  kNoLines,
  kTotalDiffers,
  kAmountTooLong,
  // QZ.CNF.
  kConfigMissing,
  kConfigNotRegular,
  kConfigUnreadable,
  kConfigCutShort,
  kConfigBytesAfterRecord,
  kTaxRateNegative,
  kTaxRateAboveOne,
  kTaxRateNotFinite,
  kHomeStateEmpty,
  // The category files.
  kCategoryFileNotRegular,
  kCategoryFileUnreadable,
  kCategoryHeaderCutShort,
  kCategoryCutShort,
  kCategoryCountOver100,
  kCategoryBytesAfterItems,
  kPriceNegative,
  kPriceNotFinite,
  kNameCutInList,
  kCategoryUnused,
  kCategoryGap,
  // The store's file names.
  kFileNameCase,
  kLinkLeavesStore,  // a store file that is a symbolic link resolving outside the store's directory
  // The store's texts as a whole.
  kOtherCodePage,  // the texts read better in another code page (check/code_page_guess.h)
};

struct FindingKind {
  FindingCode code;
  std::string_view name;  // the stable code, "total-differs"
  FindingLevel level;
};

// Every kind, in the order of FindingCode.
std::span<const FindingKind> findingKinds();
const FindingKind& findingKind(FindingCode code);

struct Finding {
  FindingCode code = FindingCode::kSalesFileMissing;
  std::string file;                       // the store file's name: "QZSALES.DAT", "CAT.003"
  std::optional<std::uint32_t> position;  // the record's position in the file, from 1
  std::optional<std::uint32_t> invoice;   // the invoice number its record holds
  std::string message;                    // plain words, UTF-8, one line, no full stop

  FindingLevel level() const { return findingKind(code).level; }
  std::string_view codeName() const { return findingKind(code).name; }
};

// The finding in text, with its line end.
void appendFindingText(std::string& out, const Finding& finding);
// The finding as one JSON object, with its line end.
void appendFindingJson(std::string& out, const Finding& finding);

// What a check went over and found.
struct CheckSummary {
  std::uint32_t invoices = 0;       // the records of the sales file read
  std::uint32_t categoryFiles = 0;  // the category files in the store's directory
  std::uint32_t errors = 0;
  std::uint32_t warnings = 0;
  std::uint32_t notices = 0;

  std::uint32_t findings() const { return errors + warnings + notices; }
  // Whether anything was found above notice level.
  bool aboveNotice() const { return errors + warnings > 0; }
  void count(FindingLevel level);
  // Adds the counts of another store's check.
  CheckSummary& operator+=(const CheckSummary& other);
};

// "320 invoices, 6 category files: 3 findings (2 warnings, 1 notice)", or
// ": no findings", with its line end; after `label` and ": " when a label
// is given ("shop7: 320 invoices, ...", "in all: 960 invoices, ...").
void appendSummaryText(std::string& out, const CheckSummary& summary, std::string_view label = {});
// {"summary":{"invoices":320,"category_files":6,"findings":3,"errors":0,
// "warnings":2,"notices":1}} with its line end; with `store`, its
// directory first: {"summary":{"store":"shop7","invoices":320,...}}.
void appendSummaryJson(std::string& out, const CheckSummary& summary,
                       std::optional<std::string_view> store = std::nullopt);

}  // namespace tesselink

#endif  // TESSELINK_CHECK_FINDING_H_

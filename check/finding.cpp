/*
 * Holds the fixed table that gives each FindingCode its name and level, and writes findings and
 * summaries as text or as JSON lines. A Finding carries its code but not its level or name: it
 * looks them up through findingKind, which uses the code as an index, so the table must stay in
 * the order of the enum. The append functions add to the caller's string without clearing it, so
 * one buffer can collect several lines. CheckSummary tallies findings by level, and += merges the
 * tallies of several stores.
 */
#include "check/finding.h"

#include <array>

#include <nlohmann/json.hpp>

#include "base/counted.h"

namespace tesselink {

namespace {

using enum FindingCode;
using enum FindingLevel;

// The row number must equal the enum value. A new code needs a row at the same place as in the
// enum, a larger array size here, and a higher count in the table's test.
constexpr std::array<FindingKind, 51> kKinds = {{
    {kSalesFileMissing, "sales-file-missing", kError},
    {kSalesFileNotRegular, "sales-file-not-regular", kError},
    {kSalesFileUnreadable, "sales-file-unreadable", kError},
    {kSalesHeaderCutShort, "sales-header-cut-short", kWarning},
    {kNoInvoices, "no-invoices", kNotice},
    {kCountZeroOverRecords, "count-zero-over-records", kError},
    {kRecordsMissing, "records-missing", kError},
    {kRecordsBeyondCount, "records-beyond-count", kWarning},
    {kBytesAfterRecords, "bytes-after-records", kNotice},
    {kSalesFileChanged, "sales-file-changed", kError},
    {kInvoiceNumberReused, "invoice-number-reused", kNotice},
    {kRecordCutShort, "record-cut-short", kError},
    {kLineCountOver50, "line-count-over-50", kWarning},
    {kInvalidDate, "invalid-date", kWarning},
    {kNegativeYear, "negative-year", kWarning},
    {kTextWithoutNul, "text-without-nul", kWarning},
    {kNoPayment, "no-payment", kWarning},
    {kSeveralPayments, "several-payments", kNotice},
    {kCardTypeOver4, "card-type-over-4", kWarning},
    {kCategoryMissing, "category-missing", kError},
    {kCategoryNotRegular, "category-not-regular", kError},
    {kCategoryUnreadable, "category-unreadable", kError},
    {kItemCutShort, "item-cut-short", kError},
    {kItemBeyondCategory, "item-beyond-category", kError},
    {kQuantityZero, "quantity-zero", kNotice},
    {kNoLines, "no-lines", kNotice},
    {kTotalDiffers, "total-differs", kWarning},
    {kAmountTooLong, "amount-too-long", kWarning},
    {kConfigMissing, "config-missing", kWarning},
    {kConfigNotRegular, "config-not-regular", kWarning},
    {kConfigUnreadable, "config-unreadable", kWarning},
    {kConfigCutShort, "config-cut-short", kWarning},
    {kConfigBytesAfterRecord, "config-bytes-after-record", kNotice},
    {kTaxRateNegative, "tax-rate-negative", kWarning},
    {kTaxRateAboveOne, "tax-rate-above-one", kWarning},
    {kTaxRateNotFinite, "tax-rate-not-finite", kWarning},
    {kHomeStateEmpty, "home-state-empty", kWarning},
    {kCategoryFileNotRegular, "category-file-not-regular", kError},
    {kCategoryFileUnreadable, "category-file-unreadable", kError},
    {kCategoryHeaderCutShort, "category-header-cut-short", kError},
    {kCategoryCutShort, "category-cut-short", kError},
    {kCategoryCountOver100, "category-count-over-100", kWarning},
    {kCategoryBytesAfterItems, "category-bytes-after-items", kNotice},
    {kPriceNegative, "price-negative", kWarning},
    {kPriceNotFinite, "price-not-finite", kWarning},
    {kNameCutInList, "name-cut-in-list", kNotice},
    {kCategoryUnused, "category-unused", kNotice},
    {kCategoryGap, "category-gap", kNotice},
    {kFileNameCase, "file-name-case", kNotice},
    {kLinkLeavesStore, "link-leaves-store", kWarning},
    {kOtherCodePage, "other-code-page", kWarning},
}};

// Rows left out at the end would be value-initialised and so carry code 0, which fails the
// comparison at every index but 0.
constexpr bool tableFollowsTheCodes() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].code) != i) return false;
  }
  // kOtherCodePage stands for the last enumerator: its value 50 plus 1 gives the 51 rows. A code
  // added after it has to take its place here.
  return static_cast<std::size_t>(kOtherCodePage) + 1 == kKinds.size();
}
static_assert(tableFollowsTheCodes(), "kKinds holds every FindingCode, in order");

// An absent number becomes an explicit null, so its field stays in the object instead of being
// left out.
nlohmann::json optionalNumber(const std::optional<std::uint32_t>& number) {
  return number ? nlohmann::json(*number) : nlohmann::json(nullptr);
}

}  // namespace

std::string_view levelName(FindingLevel level) {
  switch (level) {
    case kError: return "error";
    case kWarning: return "warning";
    case kNotice: return "notice";
  }
  // Reached only by a value outside the enum, since each enumerator returns above.
  return "error";
}

std::span<const FindingKind> findingKinds() { return kKinds; }

// The code must be an enumerator, as it is the index itself. The reference points into the
// constant table, so it may be kept.
const FindingKind& findingKind(FindingCode code) { return kKinds[static_cast<std::size_t>(code)]; }

// The message is written without escaping, so it must hold no line end if the finding is to stay
// on one line.
void appendFindingText(std::string& out, const Finding& finding) {
  out += finding.file;
  if (finding.position) {
    out += ':';
    out += std::to_string(*finding.position);
  }
  out += ": ";
  out += levelName(finding.level());
  out += ": ";
  out += finding.codeName();
  out += ": ";
  if (finding.invoice) {
    out += "invoice ";
    out += std::to_string(*finding.invoice);
    out += ": ";
  }
  out += finding.message;
  out += '\n';
}

void appendFindingJson(std::string& out, const Finding& finding) {
  // nlohmann::ordered_json keeps the fields in the documented order.
  nlohmann::ordered_json object;
  object["file"] = finding.file;
  object["position"] = optionalNumber(finding.position);
  object["invoice"] = optionalNumber(finding.invoice);
  object["level"] = levelName(finding.level());
  object["code"] = finding.codeName();
  object["message"] = finding.message;
  // An indent of -1 keeps the object on one line, and false leaves non-ASCII letters as UTF-8. The
  // replace handler turns bytes that are no valid UTF-8 into U+FFFD; the default handler would
  // throw on a file name or message that holds such bytes.
  out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += '\n';
}

void CheckSummary::count(FindingLevel level) {
  switch (level) {
    case kError: ++errors; break;
    case kWarning: ++warnings; break;
    case kNotice: ++notices; break;
  }
}

CheckSummary& CheckSummary::operator+=(const CheckSummary& other) {
  invoices += other.invoices;
  categoryFiles += other.categoryFiles;
  errors += other.errors;
  warnings += other.warnings;
  notices += other.notices;
  return *this;
}

void appendSummaryText(std::string& out, const CheckSummary& summary, std::string_view label) {
  if (!label.empty()) {
    out += label;
    out += ": ";
  }
  out += counted(summary.invoices, "invoice");
  out += ", ";
  out += counted(summary.categoryFiles, "category file");
  if (summary.findings() == 0) {
    out += ": no findings\n";
    return;
  }
  out += ": ";
  out += counted(summary.findings(), "finding");
  out += " (";
  bool first = true;
  // Levels with a count of 0 are skipped, and first keeps the comma away from the first level
  // written: counts of 1, 0 and 1 give "1 error, 1 notice".
  for (const auto& [number, noun] : {std::pair{summary.errors, "error"}, std::pair{summary.warnings, "warning"},
                                     std::pair{summary.notices, "notice"}}) {
    if (number == 0) continue;
    if (!first) out += ", ";
    first = false;
    out += counted(number, noun);
  }
  out += ")\n";
}

void appendSummaryJson(std::string& out, const CheckSummary& summary, std::optional<std::string_view> store) {
  nlohmann::ordered_json counts;
  // Without a store the key is left out, unlike the null fields of a finding. It is set first
  // because ordered_json writes keys in the order they were added.
  if (store) counts["store"] = std::string(*store);
  counts["invoices"] = summary.invoices;
  counts["category_files"] = summary.categoryFiles;
  counts["findings"] = summary.findings();
  counts["errors"] = summary.errors;
  counts["warnings"] = summary.warnings;
  counts["notices"] = summary.notices;
  nlohmann::ordered_json object;
  object["summary"] = counts;
  out += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += '\n';
}

}  // namespace tesselink

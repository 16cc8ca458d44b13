/*
 * Checks the finding table and the text and JSON forms. The table is tested for unique names, for
 * lookups by code, and against the manual page on disk, which is found through
 * TESSELINK_SOURCE_DIR. The writers are mostly checked by comparing whole lines, so a changed
 * word, separator or field order fails here. The summary test also covers counting by level and
 * the threshold above notices.
 */
#include "check/finding.h"

#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testing/file_bytes.h"

namespace tesselink {
namespace {

using nlohmann::json;

TEST(FindingKinds, CodesAreUniqueKebabCaseWords) {
  std::set<std::string_view> seen;
  for (const FindingKind& kind : findingKinds()) {
    EXPECT_TRUE(std::regex_match(std::string(kind.name), std::regex("[a-z0-9]+(-[a-z0-9]+)*"))) << kind.name;
    EXPECT_TRUE(seen.insert(kind.name).second) << kind.name << " twice";
    // Compares addresses, not contents: the lookup by code must land on the same row of the same
    // table.
    EXPECT_EQ(&findingKind(kind.code), &kind);
  }
  // A fixed figure besides the table's own size, so it has to be raised along with each new code.
  EXPECT_EQ(seen.size(), 51u);
}

// Each code stands in the manual page as ".BR code " (level)"", followed by
// what it means and what the viewer and the export do about it.
TEST(FindingKinds, EveryCodeIsInTheManualPageWithItsLevel) {
  // A page that cannot be read becomes an empty text, which the ASSERT below turns into one
  // failure instead of one for each code.
  const std::string page = testing::readFile(std::string(TESSELINK_SOURCE_DIR) + "/doc/tesselink.1").value_or("");
  ASSERT_FALSE(page.empty());
  for (const FindingKind& kind : findingKinds()) {
    std::string escaped;
    // The manual page's source writes a hyphen as a backslash and a minus, so the name has to be
    // escaped the same way before the search.
    for (const char c : kind.name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    const std::string entry = ".TP\n.BR " + escaped + " \" (" + std::string(levelName(kind.level)) + ")\"\n";
    const std::size_t at = page.find(entry);
    EXPECT_NE(at, std::string::npos) << "the manual page has no entry " << entry;
    if (at == std::string::npos) continue;
    // The entry's text, up to the next entry or section.
    const std::size_t start = at + entry.size();
    // The search for the next line starting with a dot begins after the entry. When there is none,
    // npos minus start is still longer than the rest, and substr takes the text to the end of the
    // page.
    const std::string text = page.substr(start, page.find("\n.", start) - start);
    EXPECT_GE(text.size(), 40u) << kind.name << " is explained in a few words only: " << text;
  }
}

Finding sample(FindingCode code, std::optional<std::uint32_t> position, std::optional<std::uint32_t> invoice) {
  return {code, code == FindingCode::kConfigMissing ? "QZ.CNF" : "QZSALES.DAT", position, invoice, "what was found"};
}

TEST(FindingText, IsTheFileThePositionTheLevelTheCodeTheInvoiceAndTheMessage) {
  const struct {
    Finding finding;
    std::string line;
  } cases[] = {
      {sample(FindingCode::kTotalDiffers, 87, 10087),
       "QZSALES.DAT:87: warning: total-differs: invoice 10087: what was found\n"},
      {sample(FindingCode::kRecordCutShort, 3, std::nullopt),
       "QZSALES.DAT:3: error: record-cut-short: what was found\n"},
      {sample(FindingCode::kConfigMissing, std::nullopt, std::nullopt),
       "QZ.CNF: warning: config-missing: what was found\n"},
      {sample(FindingCode::kSeveralPayments, 1, 0),
       "QZSALES.DAT:1: notice: several-payments: invoice 0: what was found\n"},
  };
  for (const auto& c : cases) {
    // Text already in the buffer must stay in front, as the function appends.
    std::string out = "before\n";
    appendFindingText(out, c.finding);
    EXPECT_EQ(out, "before\n" + c.line);
  }
}

TEST(FindingJson, HasEveryFieldAndNullWhereThereIsNone) {
  std::string out;
  appendFindingJson(out, sample(FindingCode::kTotalDiffers, 87, 10087));
  appendFindingJson(out, sample(FindingCode::kConfigMissing, std::nullopt, std::nullopt));
  Finding odd = sample(FindingCode::kTextWithoutNul, 1, 2);
  // C3 A9 is a valid two-byte é and must pass unchanged; FF occurs nowhere in UTF-8 and must come
  // out as U+FFFD, the bytes EF BF BD.
  odd.message = "a \"quoted\" \\ word, \xC3\xA9, and \xFF, a byte that is no UTF-8";
  appendFindingJson(out, odd);
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
  EXPECT_EQ(out.substr(0, out.find('\n')),
            R"({"file":"QZSALES.DAT","position":87,"invoice":10087,"level":"warning","code":"total-differs",)"
            R"("message":"what was found"})");
  const json second =
      json::parse(out.substr(out.find('\n') + 1, out.find('\n', out.find('\n') + 1) - out.find('\n') - 1));
  EXPECT_EQ(second, (json{{"file", "QZ.CNF"},
                          {"position", nullptr},
                          {"invoice", nullptr},
                          {"level", "warning"},
                          {"code", "config-missing"},
                          {"message", "what was found"}}));
  // The search starts at size - 2 to step over the final line end, so it finds the one before the
  // third object.
  const json third = json::parse(out.substr(out.rfind('\n', out.size() - 2) + 1));
  EXPECT_EQ(third["message"], "a \"quoted\" \\ word, \xC3\xA9, and \xEF\xBF\xBD, a byte that is no UTF-8");
}

TEST(CheckSummaryText, CountsTheFindingsByLevel) {
  // The inner braces hold invoices, category files, errors, warnings and notices, in that order. A
  // level with no findings is missing from the text but stays in the JSON as 0.
  const struct {
    CheckSummary summary;
    std::string text;
    std::string json;
  } cases[] = {
      {{320, 6, 0, 2, 0},
       "320 invoices, 6 category files: 2 findings (2 warnings)\n",
       R"({"summary":{"invoices":320,"category_files":6,"findings":2,"errors":0,"warnings":2,"notices":0}})"},
      {{1, 1, 1, 0, 1},
       "1 invoice, 1 category file: 2 findings (1 error, 1 notice)\n",
       R"({"summary":{"invoices":1,"category_files":1,"findings":2,"errors":1,"warnings":0,"notices":1}})"},
      {{0, 0, 1, 0, 0},
       "0 invoices, 0 category files: 1 finding (1 error)\n",
       R"({"summary":{"invoices":0,"category_files":0,"findings":1,"errors":1,"warnings":0,"notices":0}})"},
      {{5, 2, 0, 0, 0},
       "5 invoices, 2 category files: no findings\n",
       R"({"summary":{"invoices":5,"category_files":2,"findings":0,"errors":0,"warnings":0,"notices":0}})"},
  };
  for (const auto& c : cases) {
    std::string text, object;
    appendSummaryText(text, c.summary);
    appendSummaryJson(object, c.summary);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(object, c.json + "\n");
  }
  CheckSummary counted;
  // Two notices alone leave aboveNotice false; the single warning after them turns it true.
  for (FindingLevel level : {FindingLevel::kNotice, FindingLevel::kNotice}) counted.count(level);
  EXPECT_FALSE(counted.aboveNotice());
  counted.count(FindingLevel::kWarning);
  EXPECT_TRUE(counted.aboveNotice());
  EXPECT_EQ(counted.findings(), 3u);
}

}  // namespace
}  // namespace tesselink

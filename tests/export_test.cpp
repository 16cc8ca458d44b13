// The built program's export, read back with Python's own CSV and JSON
// readers (tests/export_check.py) and with SQLite, on the demo store and on
// a store of hostile texts, checked against the viewer's screens and the
// store's records; its ending on a full disk, a closed pipe, a failed or
// interrupted database; and the README's and the manual page's columns,
// examples and queries against a real export.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/cp437.h"
#include "export/export_text.h"
#include "export/invoice_export.h"
#include "export/store_export.h"
#include "export/xlsx_export.h"
#include "invoice/invoice_summary.h"
#include "number/money_format.h"
#include "report/report_figures.h"
#include "sales/store_pass.h"
#include "store/text_field.h"
#include "testing/built_program.h"
#include "testing/damaged_stores.h"
#include "testing/export_result.h"
#include "testing/program_run.h"
#include "testing/tmux_session.h"
#include "testing/viewer_fixtures.h"
#include "tools/demo_store.h"

namespace tesselink {
namespace {

using nlohmann::json;
using testing::readFile;
using testing::ScratchDirectory;

using testing::exitStatus;

// How runExport starts the program.
struct Start {
  int output = -1;            // standard output; /dev/null when -1
  bool outputClosed = false;  // standard output closed (>&-) instead
  rlim_t fileSizeLimit = 0;   // RLIMIT_FSIZE in bytes when not 0
};

// Starts `tesselink export ARGS` in the current directory with standard
// error into export.err, SIGPIPE at its default as a shell leaves it.
pid_t startExport(const std::vector<std::string>& args, const Start& start = {}) {
  testing::ProgramStart program;
  program.args = {"export"};
  program.args.insert(program.args.end(), args.begin(), args.end());
  program.errorPath = "export.err";
  program.output = start.outputClosed  ? testing::ProgramOutput::kClosed
                   : start.output >= 0 ? testing::ProgramOutput::kDescriptor
                                       : testing::ProgramOutput::kNull;
  program.outputFd = start.output;
  program.fileSizeLimit = start.fileSizeLimit;
  return testing::startBuiltProgram(program);
}

int waitFor(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return exitStatus(status);
}

// Runs the export and returns its exit status.
int runExport(const std::vector<std::string>& args, const Start& start = {}) {
  return waitFor(startExport(args, start));
}

// Exports with `args` into a file NAME and reads it back through Python as
// `form` (csv or jsonl).
json exportAndReadBack(const std::string& form, const std::vector<std::string>& args, const std::string& name) {
  Start start;
  start.output = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(runExport(args, start), 0) << readFile("export.err").value_or("");
  ::close(start.output);
  EXPECT_EQ(readFile("export.err"), "");
  int status = -1;
  const std::string parsed = testing::runProgram({"python3", TESSELINK_EXPORT_CHECK, form, name}, &status);
  EXPECT_EQ(exitStatus(status), 0) << "Python could not read " << name << " back";
  return json::parse(parsed.empty() ? "null" : parsed);
}

// Exports CSV with `args` and `--delimiter DELIMITER --bom` into a file
// NAME, checks that it begins with the UTF-8 byte order mark, and reads the
// rest back through Python's CSV reader with that delimiter.
json exportSpreadsheetCsv(const std::vector<std::string>& args, const std::string& delimiter, const std::string& name) {
  std::vector<std::string> words = args;
  words.insert(words.end(), {"--delimiter", delimiter, "--bom"});
  Start start;
  start.output = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(runExport(words, start), 0) << readFile("export.err").value_or("");
  ::close(start.output);
  const std::string written = readFile(name).value_or("");
  EXPECT_TRUE(written.starts_with("\xEF\xBB\xBF")) << "no byte order mark in " << name;
  testing::writeFile(name, written.substr(std::min<std::size_t>(3, written.size())));
  int status = -1;
  const std::string parsed = testing::runProgram({"python3", TESSELINK_EXPORT_CHECK, "csv", name, delimiter}, &status);
  EXPECT_EQ(exitStatus(status), 0) << "Python could not read " << name << " back";
  return json::parse(parsed.empty() ? "null" : parsed);
}

// CSV records read back as objects by the header's column names.
std::vector<std::map<std::string, std::string>> byColumn(const json& records) {
  std::vector<std::map<std::string, std::string>> rows;
  if (!records.is_array() || records.empty()) return rows;
  const std::vector<std::string> header = records[0];
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].size(), header.size()) << "record " << r;
    auto& row = rows.emplace_back();
    for (std::size_t c = 0; c < header.size() && c < records[r].size(); ++c) row[header[c]] = records[r][c];
  }
  return rows;
}

// A JSON value as its CSV field: strings as they are, numbers in decimal,
// null empty, a stored date "M/D/Y".
std::string asField(const json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    return std::to_string(value["month"].get<int>()) + "/" + std::to_string(value["day"].get<int>()) + "/" +
           std::to_string(value["year"].get<int>());
  }
  return value.dump();
}

std::vector<std::string> invoiceColumns() { return {std::begin(kInvoiceColumns), std::end(kInvoiceColumns)}; }
std::vector<std::string> lineColumns() {
  std::vector<std::string> columns = invoiceColumns();
  columns.insert(columns.end(), std::begin(kLineColumns), std::end(kLineColumns));
  return columns;
}

// Each CSV row is the JSON object's members, column for column: a row per
// invoice, or a row per line (one with the line's columns empty for an
// invoice without lines).
void expectCsvMatchesJson(const json& records, const json& objects, ExportRows rows) {
  ASSERT_TRUE(records.is_array());
  ASSERT_FALSE(records.empty());
  const std::vector<std::string> header = rows == ExportRows::kLines ? lineColumns() : invoiceColumns();
  EXPECT_EQ(records[0], json(header));
  std::size_t next = 1;
  for (const json& object : objects) {
    std::vector<std::string> invoice;
    for (const std::string& column : invoiceColumns()) invoice.push_back(asField(object.at(column)));
    if (rows == ExportRows::kInvoices) {
      ASSERT_LT(next, records.size());
      EXPECT_EQ(records[next++], json(invoice));
      continue;
    }
    const json& lines = object.at("lines");
    for (std::size_t line = 0; line < std::max<std::size_t>(lines.size(), 1); ++line, ++next) {
      ASSERT_LT(next, records.size());
      std::vector<std::string> expected = invoice;
      for (const std::string_view column : kLineColumns) {
        expected.push_back(lines.empty() ? "" : asField(lines[line].at(std::string(column))));
      }
      EXPECT_EQ(records[next], json(expected)) << "record " << next;
    }
  }
  EXPECT_EQ(next, records.size());
}

// A store text as the export gives it.
std::string text(std::string_view field) { return cp437ToUtf8(withoutTrailingBlanks(field)); }
template <std::size_t N>
std::string text(const char (&field)[N]) {
  return text(fieldText(field));
}

// Every string in a JSON value, for a look at each.
void forEachString(const json& value, const std::function<void(const std::string&)>& look) {
  if (value.is_string()) look(value.get<std::string>());
  if (value.is_structured()) {
    for (const json& inner : value) forEachString(inner, look);
  }
}

std::string centsOf(const std::string& amount) {
  const std::optional<std::int64_t> cents = centsOfMoneyText(amount);
  return cents ? std::to_string(*cents) : "";
}

// The demo store, in the current directory.
demo::DemoStore writeDemo() {
  demo::DemoStore store = demo::buildDemoStore();
  const Status written = demo::writeDemoStore(store, std::filesystem::current_path().string());
  EXPECT_TRUE(written) << written.text();
  return store;
}

// Every value of the demo store's export against the viewer's screen and the
// store's records, in JSON lines, then the CSV's rows of lines and of
// invoices against the JSON.
TEST(ExportCommand, DemoStoreGivesTheScreensFiguresAndReadsBackWithPythonsReaders) {
  ScratchDirectory directory;
  const demo::DemoStore store = writeDemo();

  const json objects = exportAndReadBack("jsonl", {"--format", "jsonl"}, "lines.jsonl");
  ASSERT_EQ(objects.size(), store.invoices.size());
  const std::vector<testing::ShownTotals> shown = testing::shownTotals(demo::kDemoInvoiceCount);
  ASSERT_EQ(shown.size(), store.invoices.size());
  std::int64_t totalCents = 0;
  for (std::size_t i = 0; i < store.invoices.size(); ++i) {
    SCOPED_TRACE("invoice " + std::to_string(i));
    const json& object = objects[i];
    const Invoice& invoice = store.invoices[i];
    EXPECT_EQ(object["position"], i + 1);
    EXPECT_EQ(std::to_string(object["invoice_number"].get<unsigned>()), shown[i].number);
    for (const auto& [name, value] : {std::pair{"subtotal", shown[i].subtotal}, std::pair{"tax", shown[i].tax},
                                      std::pair{"total", shown[i].total}}) {
      EXPECT_EQ(object[name], value) << name;
      EXPECT_EQ(object[std::string(name) + "_cents"].dump(), centsOf(value)) << name;
    }
    totalCents += object["total_cents"].get<std::int64_t>();
    EXPECT_EQ(object["name"], text(invoice.customerName));
    EXPECT_EQ(object["city"], text(invoice.city));
    const StoredDate date = invoice.date;
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", int{date.year}, unsigned{date.month}, unsigned{date.day});
    EXPECT_EQ(object["date"], iso);
    EXPECT_EQ(object["stored_date"], (json{{"month", date.month}, {"day", date.day}, {"year", date.year}}));
    if (paidByCard(invoice)) {
      // The stored layout with its digits but the last four as '*'.
      std::string masked = text(invoice.cardNumber);
      const auto digits = std::count_if(masked.begin(), masked.end(), [](char c) { return c >= '0' && c <= '9'; });
      auto toMask = digits - 4;
      for (char& c : masked) {
        if (c >= '0' && c <= '9' && toMask-- > 0) c = '*';
      }
      EXPECT_EQ(object["card_number"], masked);
      EXPECT_EQ(std::string(object["card_number"]).substr(masked.size() - 4), masked.substr(masked.size() - 4));
      EXPECT_EQ(object["expiration"],
                std::to_string(invoice.expirationMonth) + "/" + std::to_string(invoice.expirationYear));
    } else {
      EXPECT_TRUE(object["card_number"].is_null());
    }
    EXPECT_EQ(object["line_count"], usedLineCount(invoice));
    ASSERT_EQ(object["lines"].size(), usedLineCount(invoice));
    std::int64_t lineCents = 0;
    for (int k = 0; k < usedLineCount(invoice); ++k) {
      const json& line = object["lines"][k];
      const InvoiceLine stored = invoice.lines[k];
      const demo::DemoCategory& category = store.categories.at(stored.category);
      const CatalogItem& item = category.items.at(stored.item);
      EXPECT_EQ(line["line"], k + 1);
      EXPECT_EQ(line["category_name"], text(category.header.name));
      EXPECT_EQ(line["item_name"], text(item.name));
      EXPECT_EQ(line["unit_price"], formatMoney(item.price.toExtended(), 0));
      EXPECT_EQ(line["line_amount"], formatMoney(lineAmount(item.price.toExtended(), stored.quantity), 0));
      EXPECT_EQ(line["line_amount_cents"].dump(), centsOf(line["line_amount"]));
      lineCents += line["line_amount_cents"].get<std::int64_t>();
    }
    // The demo's prices are whole cents, so the line amounts add up to the
    // subtotal the screen shows.
    EXPECT_EQ(lineCents, object["subtotal_cents"].get<std::int64_t>());
    forEachString(object, [](const std::string& value) {
      EXPECT_FALSE(value.ends_with(" ")) << "a text with trailing blanks: '" << value << "'";
    });
  }
  // The figure a bookkeeper sums: the totals of the invoices, once each.
  EXPECT_EQ(totalCents, 42832478);
  EXPECT_EQ(objects[demo::kFullInvoiceIndex]["lines"].size(), 50u);
  EXPECT_EQ(objects[demo::kEmptyInvoiceIndex]["lines"], json::array());

  expectCsvMatchesJson(exportAndReadBack("csv", {}, "lines.csv"), objects, ExportRows::kLines);
  const json invoiceRecords = exportAndReadBack("csv", {"--rows", "invoices"}, "invoices.csv");
  expectCsvMatchesJson(invoiceRecords, objects, ExportRows::kInvoices);
  std::int64_t invoiceRowCents = 0;
  for (const auto& row : byColumn(invoiceRecords)) invoiceRowCents += std::stoll(row.at("total_cents"));
  EXPECT_EQ(invoiceRowCents, 42832478);
  const json invoiceObjects = exportAndReadBack("jsonl", {"--format", "jsonl", "--rows", "invoices"}, "invoices.jsonl");
  ASSERT_EQ(invoiceObjects.size(), objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) {
    json withoutLines = objects[i];
    withoutLines.erase("lines");
    EXPECT_EQ(invoiceObjects[i], withoutLines);
  }

  // Records end with CR LF, and no line end stands alone.
  const std::string csv = readFile("lines.csv").value_or("");
  std::size_t lineEnds = 0;
  for (std::size_t at = 0; (at = csv.find('\n', at)) != std::string::npos; ++at, ++lineEnds) {
    ASSERT_TRUE(at > 0 && csv[at - 1] == '\r') << "a bare line feed at byte " << at;
  }
  EXPECT_GT(lineEnds, store.invoices.size());

  // The whole card numbers when asked for, and only then.
  const json full = exportAndReadBack("jsonl", {"--format", "jsonl", "--card-numbers", "full"}, "full.jsonl");
  ASSERT_EQ(full.size(), store.invoices.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    if (paidByCard(store.invoices[i])) {
      EXPECT_EQ(full[i]["card_number"], text(store.invoices[i].cardNumber)) << i;
    }
  }
  EXPECT_EQ(csv.find(text(store.invoices[0].cardNumber)), std::string::npos);
}

// Every byte but NUL in the texts, commas and quotes among them: Python's
// readers give back each text as the code page's characters.
TEST(ExportCommand, EveryByteOfATextReadsBackAsItsCharacter) {
  ScratchDirectory directory;
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  testing::TextsOfBytes texts = testing::textsOfBytes(bytes);
  Invoice& invoice = texts.invoice;
  const CatalogItem& item = texts.item;
  ASSERT_TRUE(texts.left.empty());
  testing::writeSettings(testing::storeSettings());
  testing::writeCategory(0, {item});
  testing::addLine(invoice, 0, 0, 3);
  testing::writeSales({invoice});

  const json objects = exportAndReadBack("jsonl", {"--format", "jsonl", "--card-numbers", "full"}, "out.jsonl");
  ASSERT_EQ(objects.size(), 1u);
  const json& object = objects[0];
  EXPECT_EQ(object["name"], text(invoice.customerName));
  EXPECT_EQ(object["address"], text(invoice.address));
  EXPECT_EQ(object["city"], text(invoice.city));
  EXPECT_EQ(object["zip"], text(invoice.zip));
  EXPECT_EQ(object["phone"], text(invoice.phone));
  EXPECT_EQ(object["card_number"], text(invoice.cardNumber));
  EXPECT_EQ(object["lines"][0]["item_name"], text(item.name));
  const json records = exportAndReadBack("csv", {"--card-numbers", "full"}, "out.csv");
  expectCsvMatchesJson(records, objects, ExportRows::kLines);
  // The spreadsheets' forms hold the same records, quoted for their own
  // delimiter (a text holding ';' is quoted under ';').
  EXPECT_EQ(exportSpreadsheetCsv({"--card-numbers", "full"}, ";", "semicolon.csv"), records);
  EXPECT_EQ(exportSpreadsheetCsv({"--card-numbers", "full"}, "tab", "tab.csv"), records);
}

TEST(ExportCommand, FullDiskSaysSoAndAClosedPipeEndsQuietlyBothWithStatus3) {
  ScratchDirectory directory;
  writeDemo();

  Start full;
  full.output = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full.output, 0);
  EXPECT_EQ(runExport({}, full), 3);
  ::close(full.output);
  EXPECT_EQ(readFile("export.err"), "tesselink: cannot write the export: No space left on device\n");

  // The reader has gone before the first write, as `export | head` leaves
  // it: SIGPIPE would end the program by a signal; the export ends with 3
  // and says nothing, for no one asked for more.
  for (const char* format : {"csv", "jsonl"}) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]);
    Start closed;
    closed.output = pipeFds[1];
    EXPECT_EQ(runExport({"--format", format}, closed), 3) << format;
    ::close(pipeFds[1]);
    EXPECT_EQ(readFile("export.err"), "") << format;
  }
  // A reader that reads a little and goes.
  const std::string head = testing::builtProgramCommand(TESSELINK_BINARY) + " export | head -c 100 >/dev/null; " +
                           "echo \"${PIPESTATUS[0]}\"";
  int status = 0;
  EXPECT_EQ(testing::runProgram({"bash", "-c", head + " 2>head.err"}, &status), "3\n");
  EXPECT_EQ(readFile("head.err"), "");
}

// A sales file holding no invoice: the header row alone in CSV, nothing in
// JSON lines, empty tables of invoices and lines in a database; status 0
// and not a word on standard error.
TEST(ExportCommand, ASalesFileWithoutInvoicesGivesTheHeaderRowAloneOrNothing) {
  ScratchDirectory directory;
  writeDemo();
  testing::writeSales({});
  struct Case {
    std::vector<std::string> args;
    std::string output;
  };
  std::string linesHeader, invoicesHeader;
  CsvWriter(ExportRows::kLines).appendHeader(linesHeader);
  CsvWriter(ExportRows::kInvoices).appendHeader(invoicesHeader);
  const Case cases[] = {{{}, linesHeader},
                        {{"--rows", "invoices"}, invoicesHeader},
                        {{"--format", "jsonl"}, ""},
                        {{"--format", "jsonl", "--rows", "invoices"}, ""}};
  for (const Case& c : cases) {
    Start start;
    start.output = ::open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(runExport(c.args, start), 0);
    ::close(start.output);
    EXPECT_EQ(readFile("out"), c.output);
    EXPECT_EQ(readFile("export.err"), "");
  }
  EXPECT_EQ(runExport({"--format", "sqlite", "--output", "empty.db"}), 0);
  EXPECT_EQ(readFile("export.err"), "");
  EXPECT_EQ(testing::runProgram({"sqlite3", "empty.db",
                                 "SELECT (SELECT count(*) FROM invoices), (SELECT count(*) FROM lines), "
                                 "(SELECT count(*) FROM categories)"}),
            "0|0|6\n");
}

// The lines of `text` from the marker line on, between the next code fences
// of each of `blocks` blocks.
std::vector<std::string> blocksAfter(const std::string& text, std::size_t at, int blocks) {
  std::vector<std::string> found;
  for (int k = 0; k < blocks; ++k) {
    const std::size_t open = text.find("```", at);
    const std::size_t start = text.find('\n', open) + 1;
    const std::size_t close = text.find("```", start);
    if (open == std::string::npos || close == std::string::npos) return found;
    found.push_back(text.substr(start, close - start));
    at = close + 3;
  }
  return found;
}

// Every occurrence of `marker` in `text`.
std::vector<std::size_t> markers(const std::string& text, const std::string& marker) {
  std::vector<std::size_t> found;
  for (std::size_t at = 0; (at = text.find(marker, at)) != std::string::npos; at += marker.size()) found.push_back(at);
  return found;
}

std::string sqlite(const std::string& file, const std::string& query, bool header = true) {
  int status = 0;
  std::vector<std::string> words = {"sqlite3", "-batch"};
  if (header) words.push_back("-header");
  words.insert(words.end(), {file, query});
  const std::string output = testing::runProgram(words, &status);
  EXPECT_EQ(exitStatus(status), 0) << query;
  return output;
}

// The manual page as man shows it, every paragraph on one line, as lines.
std::vector<std::string> renderedManualPage() {
  const std::string page = std::string(TESSELINK_BUILD_DIR) + "/doc/tesselink.1";
  const std::string shown =
      testing::runProgram({"env", "LC_ALL=C.UTF-8", "MANWIDTH=2000", "man", "--nh", "--nj", "-l", "-P", "cat", page});
  std::vector<std::string> lines;
  for (std::size_t from = 0, to; (to = shown.find('\n', from)) != std::string::npos; from = to + 1) {
    lines.push_back(shown.substr(from, to - from));
  }
  return lines;
}

// The paragraph of the manual page's entry `tag`, a tagged paragraph: the
// text beside the tag (or below it, for a tag wider than the indent) up to
// the next empty line. Empty when there is none.
std::string manualEntry(const std::vector<std::string>& manual, const std::string& tag) {
  for (std::size_t i = 0; i < manual.size(); ++i) {
    const std::size_t start = manual[i].find_first_not_of(' ');
    if (start == std::string::npos) continue;
    const std::string line = manual[i].substr(start);
    if (line != tag && !line.starts_with(tag + "  ")) continue;
    std::string paragraph = line.substr(tag.size()) + "\n";
    for (std::size_t k = i + 1; k < manual.size() && manual[k].find_first_not_of(' ') != std::string::npos; ++k) {
      paragraph += manual[k] + "\n";
    }
    return paragraph;
  }
  return "";
}

// The example an entry ends with: the text in quotes of its last "(e.g. “...”)".
std::string manualExample(const std::string& paragraph) {
  const std::string open = "(e.g. \u201C";
  const std::string close = "\u201D)";
  const std::size_t start = paragraph.rfind(open);
  const std::size_t end = paragraph.rfind(close);
  if (start == std::string::npos || end == std::string::npos || end < start) return "<none>";
  return paragraph.substr(start + open.size(), end - start - open.size());
}

// Exports with `args` into the file `name` and returns the exit status.
int exportToFile(const std::vector<std::string>& args, const std::string& name) {
  Start start;
  start.output = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int status = runExport(args, start);
  ::close(start.output);
  return status;
}

// The invoices the export with `format` wrote into `name` (CSV rows of
// invoices, JSON lines, database rows), as a text: "-1" when there is none.
std::string invoicesWritten(const std::string& format, const std::string& name) {
  if (format == "sqlite") {
    int status = 0;
    const std::string count =
        testing::runProgram({"sqlite3", "-batch", name, "SELECT count(*) FROM invoices"}, &status);
    return exitStatus(status) == 0 && !count.empty() ? count.substr(0, count.size() - 1) : "-1";
  }
  const std::optional<std::string> output = readFile(name);
  if (!output) return "-1";
  return std::to_string(std::count(output->begin(), output->end(), '\n') - (format == "csv" ? 1 : 0));
}

// How `tesselink export --format FORMAT` ended on the store in the current
// directory, as one text: its status, the invoices it wrote and what it
// said on standard error.
std::string exportOutcome(const std::string& format) {
  const std::string name = "out." + format;
  ::unlink(name.c_str());
  std::vector<std::string> args = {"--format", format};
  int status = 0;
  if (format == "sqlite") {
    args.insert(args.end(), {"--output", name});
    status = runExport(args);
  } else {
    args.insert(args.end(), {"--rows", "invoices"});
    status = exportToFile(args, name);
  }
  return "status " + std::to_string(status) + ", " + invoicesWritten(format, name) + " invoices, said:\n" +
         readFile("export.err").value_or("<nothing>");
}

// Every kind of damage the export patches, in every form: what can be read
// is written, each patch is told on standard error, and the status is 4.
TEST(ExportCommand, ADamagedStoreIsExportedToldAndEndsWithStatus4) {
  for (const std::string format : {"csv", "jsonl", "sqlite"}) {
    SCOPED_TRACE(format);
    testing::expectEachDamagedStoreGives(
        [](const testing::DamagedStore& store) {
          return "status 4, " + std::to_string(store.invoicesWritten) + " invoices, said:\n" +
                 testing::reportText(store.report);
        },
        [&format] { return exportOutcome(format); });
  }
}

// The demo store is sound: status 0 and not a word, in every form.
TEST(ExportCommand, TheDemoStoreIsExportedWithStatus0AndNotAWord) {
  ScratchDirectory directory;
  writeDemo();
  for (const std::string format : {"csv", "jsonl", "sqlite"}) {
    EXPECT_EQ(exportOutcome(format), "status 0, 320 invoices, said:\n") << format;
  }
}

// The README and the manual page name every column of both kinds of rows,
// each with an example that is the demo store's first row, and every table
// of the database with an example row from it; the README's example
// blocks are rows of the demo store's export.
TEST(ExportCommand, ReadmeAndManualPageShowEveryColumnAndTableWithARealExample) {
  ScratchDirectory directory;
  writeDemo();
  const auto lines = byColumn(exportAndReadBack("csv", {}, "lines.csv"));
  ASSERT_FALSE(lines.empty());
  const std::map<std::string, std::string>& first = lines[0];
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "demo.db"}), 0);

  const std::string readme = readFile(std::string(TESSELINK_SOURCE_DIR) + "/README.md").value_or("");
  // The columns' table: "| `column` | what it holds | `example` |" rows
  // from its marker to the next empty line.
  const std::vector<std::size_t> tableAt = markers(readme, "<!-- export-columns -->");
  ASSERT_EQ(tableAt.size(), 1u) << "README has no single table of the columns";
  const std::string table = readme.substr(tableAt[0], readme.find("\n\n", tableAt[0]) - tableAt[0]);
  std::map<std::string, std::string> examples;
  const std::regex row(R"(\| `([a-z_]+)` +\|[^|\n]*\| `([^`]*)` +\|)");
  for (std::sregex_iterator it(table.begin(), table.end(), row), end; it != end; ++it) {
    EXPECT_TRUE(examples.emplace((*it)[1], (*it)[2]).second) << "README names " << (*it)[1] << " twice";
  }
  for (const std::string& column : lineColumns()) {
    ASSERT_TRUE(examples.contains(column)) << "README's columns lack " << column;
    EXPECT_EQ(examples[column], first.at(column)) << "README's example of " << column;
  }
  EXPECT_EQ(examples.size(), lineColumns().size());

  // The manual page: each column a tagged paragraph ending in its example.
  const std::vector<std::string> manual = renderedManualPage();
  for (const std::string& column : lineColumns()) {
    const std::string paragraph = manualEntry(manual, column);
    ASSERT_FALSE(paragraph.empty()) << "the manual page lacks the column " << column;
    EXPECT_EQ(manualExample(paragraph), first.at(column)) << "the manual page's example of " << column;
  }

  // The example rows of CSV and JSON lines.
  const std::string csv = readFile("lines.csv").value_or("");
  ASSERT_EQ(exportToFile({"--rows", "invoices"}, "invoices.csv"), 0);
  ASSERT_EQ(exportToFile({"--format", "jsonl"}, "lines.jsonl"), 0);
  const std::pair<std::string, std::string> outputs[] = {
      {"<!-- export -->", "\r\n" + csv},
      {"<!-- export-invoices -->", "\r\n" + readFile("invoices.csv").value_or("")},
      {"<!-- export-jsonl -->", "\n" + readFile("lines.jsonl").value_or("")}};
  for (const auto& [marker, output] : outputs) {
    const std::vector<std::size_t> at = markers(readme, marker);
    ASSERT_EQ(at.size(), 1u) << "README has no single " << marker;
    const std::vector<std::string> block = blocksAfter(readme, at[0], 1);
    ASSERT_EQ(block.size(), 1u) << marker;
    const std::string end = marker == "<!-- export-jsonl -->" ? "\n" : "\r\n";
    std::size_t rows = 0;
    for (std::size_t from = 0, to; (to = block[0].find('\n', from)) != std::string::npos; from = to + 1, ++rows) {
      const std::string example = block[0].substr(from, to - from);
      EXPECT_NE(output.find(end + example + end), std::string::npos)
          << marker << ": the README's row is not in the demo store's export: " << example;
    }
    EXPECT_GE(rows, 1u) << marker;
  }

  // Each table: the README's example query and its output, and the manual
  // page's entry naming every column with an example row.
  std::set<std::string> shown;
  for (const std::size_t at : markers(readme, "<!-- sqlite-example -->")) {
    const std::vector<std::string> blocks = blocksAfter(readme, at, 2);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(sqlite("demo.db", blocks[0]), blocks[1]) << blocks[0];
    std::smatch match;
    if (std::regex_search(blocks[0], match, std::regex("FROM ([a-z_]+)"))) shown.insert(match[1]);
  }
  EXPECT_EQ(sqlite("demo.db", "SELECT name FROM sqlite_schema WHERE type IN ('table', 'view') ORDER BY name", false),
            "categories\ninvoices\nitems\nlines\nsales_by_month\nstores\n");
  for (const std::string table : {"stores", "categories", "items", "invoices", "lines", "sales_by_month"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(shown.contains(table)) << "README shows no example of " << table;
    const std::string rows = sqlite("demo.db", "SELECT * FROM " + table + " LIMIT 1");
    const std::string header = rows.substr(0, rows.find('\n'));
    const std::string example = rows.substr(header.size() + 1, rows.size() - header.size() - 2);
    const std::string paragraph = manualEntry(manual, table);
    ASSERT_FALSE(paragraph.empty()) << "the manual page lacks the table " << table;
    for (std::size_t from = 0, to; from <= header.size(); from = to + 1) {
      to = std::min(header.find('|', from), header.size());
      const std::string column = header.substr(from, to - from);
      EXPECT_NE(paragraph.find(column), std::string::npos) << "the manual page's " << table << " lacks " << column;
    }
    // When the store was read differs from run to run: the manual's
    // example gives a time of its own.
    const std::regex readAt("\\|[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$");
    EXPECT_EQ(std::regex_replace(manualExample(paragraph), readAt, "|TIME"),
              std::regex_replace(example, readAt, "|TIME"));
  }
}

// A store bigger than the demo in the new directory `directory`, for an
// export that runs long enough to be stopped: the demo's invoices again and
// again.
void writeLargeStore(const std::string& directory, int invoiceCount) {
  demo::DemoStore store = demo::buildDemoStore();
  const std::vector<Invoice> demoInvoices = store.invoices;
  store.invoices.clear();
  for (int n = 0; n < invoiceCount; ++n) store.invoices.push_back(demoInvoices[n % demoInvoices.size()]);
  const Status written = demo::writeDemoStore(store, (std::filesystem::current_path() / directory).string());
  ASSERT_TRUE(written) << written.text();
}

// The names in `directory`, with each file's size and modification time;
// the export's messages (export.err) are left out, and so is a file that
// goes while it is listed (an export's own temporary file, removed as it
// runs).
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> listing(
    const std::filesystem::path& directory) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> found;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().filename() == "export.err") continue;
    std::error_code gone;
    const std::uintmax_t size = entry.is_regular_file(gone) ? entry.file_size(gone) : 0;
    const std::filesystem::file_time_type time = entry.last_write_time(gone);
    if (!gone) found[entry.path().filename().string()] = {size, time};
  }
  return found;
}

// Waits, for a minute at most, until the export has begun the database
// `name` under its temporary name (".NAME.") in the current directory.
bool awaitTemporaryDatabase(const std::string& name) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [file, state] : listing(".")) {
      if (file.starts_with("." + name + ".")) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The database goes where it is named from the directory the program started
// in, never into the store's directory; an existing file is kept unless
// --force is given.
TEST(DatabaseExport, TheDatabaseIsMadeWhereItIsNamedAndNeverOverAFile) {
  ScratchDirectory directory;
  std::filesystem::create_directory("store");
  std::filesystem::current_path("store");
  writeDemo();
  std::filesystem::current_path("..");
  const auto before = listing("store");

  EXPECT_EQ(runExport({"-C", "store", "--format", "sqlite", "--output", "sales.db"}), 0)
      << readFile("export.err").value_or("");
  EXPECT_EQ(readFile("export.err"), "");
  EXPECT_EQ(listing("store"), before) << "the export wrote into the store's directory";
  EXPECT_EQ(sqlite("sales.db", "SELECT count(*) FROM invoices", false), "320\n");
  const auto made = listing(".");

  testing::writeFile("kept.db", "the bookkeeper's own");
  EXPECT_EQ(runExport({"-C", "store", "--format=sqlite", "--output=kept.db"}), 3);
  EXPECT_EQ(readFile("export.err"), "tesselink: kept.db exists; give --force to replace it\n");
  EXPECT_EQ(readFile("kept.db"), "the bookkeeper's own");
  EXPECT_EQ(runExport({"-C", "store", "--format", "sqlite", "--output", "kept.db", "--force"}), 0);
  EXPECT_EQ(sqlite("kept.db", "SELECT count(*) FROM lines", false), "1479\n");

  // A database needs no standard output: closed (>&-), it is still made.
  Start closed;
  closed.outputClosed = true;
  EXPECT_EQ(runExport({"-C", "store", "--format", "sqlite", "--output", "closed.db"}, closed), 0)
      << readFile("export.err").value_or("");
  EXPECT_EQ(sqlite("closed.db", "SELECT count(*) FROM invoices", false), "320\n");

  // Named inside the store's directory, it goes there, as asked.
  EXPECT_EQ(runExport({"-C", "store", "--format", "sqlite", "--output", "store/inside.db"}), 0);
  EXPECT_TRUE(std::filesystem::exists("store/inside.db"));
  for (const auto& [name, file] : listing(".")) {
    EXPECT_FALSE(name.starts_with(".")) << "a temporary file left: " << name;
  }
}

// A database that cannot be completed, for a full disk or any signal that
// ends the export, leaves no file behind, not even a temporary one.
TEST(DatabaseExport, AFailureOrASignalLeavesNoFile) {
  ScratchDirectory directory;
  writeDemo();
  Start small;
  small.fileSizeLimit = 64 << 10;  // the demo's database takes more
  EXPECT_EQ(runExport({"--format", "sqlite", "--output", "sales.db"}, small), 3);
  // SQLite's word for it, and the system's reason when SQLite keeps it.
  EXPECT_TRUE(readFile("export.err").value_or("").starts_with("tesselink: cannot write sales.db: disk I/O error"))
      << readFile("export.err").value_or("");
  EXPECT_FALSE(std::filesystem::exists("sales.db"));

  writeLargeStore("large", 65535);
  const auto store = listing(".");
  const auto large = listing("large");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t child = startExport({"-C", "large", "--format", "sqlite", "--output", "sales.db"});
    // Stopped once the temporary file is there, while the rows go in.
    ASSERT_TRUE(awaitTemporaryDatabase("sales.db"));
    ::kill(child, signal);
    EXPECT_EQ(waitFor(child), 128 + signal);
    EXPECT_EQ(listing("."), store) << "a file was left";
    EXPECT_EQ(listing("large"), large);
  }
}

// A sales file cut short while the export reads it, once the database is
// begun: the database holds the records read before the cut and is put in
// place; the records behind the new end are missing, the file changed, and
// the status is 4. Where the cut meets the reading is the machine's, so the
// counts are read from the report and checked against each other.
TEST(DatabaseExport, ASalesFileThatShrinksDuringTheExportIsToldWithStatus4) {
  ScratchDirectory directory;
  writeLargeStore("large", 65535);
  const pid_t child = startExport({"-C", "large", "--format", "sqlite", "--output", "sales.db"});
  ASSERT_TRUE(awaitTemporaryDatabase("sales.db"));
  ASSERT_EQ(::truncate(("large/" + std::string(kSalesFileName)).c_str(), kSalesHeaderSize + 100 * sizeof(Invoice)), 0);
  EXPECT_EQ(waitFor(child), 4);
  const std::string said = readFile("export.err").value_or("");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(said, match,
                               std::regex("tesselink: QZSALES.DAT: ([0-9]+) records of the header's count missing, "
                                          "not read \\(first: record ([0-9]+)\\)\n"
                                          "tesselink: QZSALES.DAT: changed while it was read, so old and new "
                                          "records may be mixed\n")))
      << said;
  const int missing = std::stoi(match[1]);
  const int first = std::stoi(match[2]);
  EXPECT_EQ(missing + first - 1, 65535);
  EXPECT_GE(first - 1, 100);
  EXPECT_EQ(sqlite("sales.db", "SELECT count(*) FROM invoices", false), std::to_string(first - 1) + "\n");
}

// The rows of `query` on the database `file` as Python's sqlite3 reads them.
json pythonQuery(const std::string& file, const std::string& query) {
  int status = -1;
  const std::string rows = testing::runProgram({"python3", TESSELINK_EXPORT_CHECK, "sqlite", file, query}, &status);
  EXPECT_EQ(exitStatus(status), 0) << "Python could not query " << file << ": " << query;
  return json::parse(rows.empty() ? "null" : rows);
}

// A bookkeeper's first questions, asked as anyone would ask them, answer
// in numbers: the largest total, the totals from the largest down, the
// totals above 10,000; the invoices and their totals are the CSV's.
TEST(DatabaseExport, TheNaturalQueriesOnAmountsAnswerAsNumbers) {
  ScratchDirectory directory;
  writeDemo();
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "demo.db"}), 0);
  std::vector<std::pair<std::int64_t, std::int64_t>> totals;  // cents, position: the largest first
  for (const auto& row : byColumn(exportAndReadBack("csv", {"--rows", "invoices"}, "invoices.csv"))) {
    totals.emplace_back(std::stoll(row.at("total_cents")), std::stoll(row.at("position")));
  }
  std::sort(totals.begin(), totals.end(),
            [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
  ASSERT_EQ(totals.size(), 320u);
  ASSERT_EQ(totals.front().first, 2077855);

  EXPECT_EQ(pythonQuery("demo.db", "SELECT max(total) FROM invoices"), json::parse("[[20778.55]]"));
  json ordered = json::array();
  json above = json::array();
  for (const auto& [cents, position] : totals) {
    ordered.push_back({position, static_cast<double>(cents) / 100});
    if (cents > 1000000) above.push_back({position});
  }
  EXPECT_EQ(pythonQuery("demo.db", "SELECT position, total FROM invoices ORDER BY total DESC, position"), ordered);
  std::sort(above.begin(), above.end());
  EXPECT_FALSE(above.empty());
  EXPECT_EQ(pythonQuery("demo.db", "SELECT position FROM invoices WHERE total > 10000 ORDER BY position"), above);
  // The sums: as numbers, near the exact sum of the cents, which stays exact.
  std::int64_t sum = 0;
  for (const auto& [cents, position] : totals) sum += cents;
  const json sums = pythonQuery("demo.db", "SELECT sum(total), sum(total_cents) FROM invoices");
  ASSERT_TRUE(sums.is_array() && sums.size() == 1);
  EXPECT_NEAR(sums[0][0].get<double>(), static_cast<double>(sum) / 100, 0.005);
  EXPECT_EQ(sums[0][1], sum);
}

// The README's three queries of a bookkeeper give, from the database, what
// the CSV adds up to; their shown output is the demo store's.
TEST(DatabaseExport, TheReadmesQueriesGiveWhatTheCsvAddsUpTo) {
  ScratchDirectory directory;
  writeDemo();
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "demo.db"}), 0);
  const auto invoices = byColumn(exportAndReadBack("csv", {"--rows", "invoices"}, "invoices.csv"));
  const auto lines = byColumn(exportAndReadBack("csv", {}, "lines.csv"));
  const auto amount = [](std::int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "", std::llabs(cents) / 100,
                  std::llabs(cents) % 100);
    return std::string(text);
  };

  // Per month: the invoices and their totals.
  std::map<std::string, std::pair<int, std::int64_t>> months;
  for (const auto& row : invoices) {
    auto& month = months[row.at("date").substr(0, 7)];
    ++month.first;
    month.second += std::stoll(row.at("total_cents"));
  }
  std::string perMonth = "month|invoices|total\n";
  for (const auto& [month, sums] : months) {
    perMonth += month + "|" + std::to_string(sums.first) + "|" + amount(sums.second) + "\n";
  }
  // Per state: the invoices and their tax.
  std::map<std::string, std::pair<int, std::int64_t>> states;
  for (const auto& row : invoices) {
    auto& state = states[row.at("state")];
    ++state.first;
    state.second += std::stoll(row.at("tax_cents"));
  }
  std::string perState = "state|invoices|tax\n";
  for (const auto& [state, sums] : states) {
    perState += state + "|" + std::to_string(sums.first) + "|" + amount(sums.second) + "\n";
  }
  // The five items that sold for most, with the pieces sold.
  std::map<std::pair<int, int>, std::tuple<std::string, std::int64_t, std::int64_t>> items;
  for (const auto& row : lines) {
    if (row.at("line").empty()) continue;
    auto& item = items[{std::stoi(row.at("category")), std::stoi(row.at("item"))}];
    std::get<0>(item) = row.at("item_name");
    std::get<1>(item) += std::stoll(row.at("quantity"));
    std::get<2>(item) += std::stoll(row.at("line_amount_cents"));
  }
  std::vector<std::tuple<std::int64_t, std::string, std::int64_t>> ranked;
  for (const auto& [key, item] : items) ranked.emplace_back(std::get<2>(item), std::get<0>(item), std::get<1>(item));
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
  std::string top = "name|pieces|sales\n";
  for (std::size_t k = 0; k < 5 && k < ranked.size(); ++k) {
    top += std::get<1>(ranked[k]) + "|" + std::to_string(std::get<2>(ranked[k])) + "|" +
           amount(std::get<0>(ranked[k])) + "\n";
  }

  const std::string readme = readFile(std::string(TESSELINK_SOURCE_DIR) + "/README.md").value_or("");
  const std::pair<const char*, std::string> queries[] = {{"<!-- sqlite-query: sales per month -->", perMonth},
                                                         {"<!-- sqlite-query: tax per state -->", perState},
                                                         {"<!-- sqlite-query: top items -->", top}};
  for (const auto& [marker, expected] : queries) {
    SCOPED_TRACE(marker);
    const std::vector<std::size_t> at = markers(readme, marker);
    ASSERT_EQ(at.size(), 1u);
    const std::vector<std::string> blocks = blocksAfter(readme, at[0], 2);
    ASSERT_EQ(blocks.size(), 2u);
    const std::string answer = sqlite("demo.db", blocks[0]);
    EXPECT_EQ(answer, expected) << blocks[0];
    // The README shows the answer's first rows.
    EXPECT_TRUE(answer.starts_with(blocks[1])) << blocks[1];
  }
}

// The workbook read back by openpyxl, Debian's python3-openpyxl: the
// system's own Python, where Debian installs it.
constexpr const char* kDebianPython = "/usr/bin/python3";

// Holds the workbook NAME, made already, to the CSV and the database of the
// same stores; `storeColumn`: the CSV's rows begin with their store.
std::string checkWorkbookAgainstCsv(const std::string& name, const std::vector<std::string>& storeArgs,
                                    bool storeColumn = false) {
  std::vector<std::string> database;  // which always names the store
  std::copy_if(storeArgs.begin(), storeArgs.end(), std::back_inserter(database),
               [](const std::string& word) { return word != "--store-column"; });
  database.insert(database.end(), {"--format", "sqlite", "--output", "items.db", "--force"});
  EXPECT_EQ(runExport(database), 0);
  std::vector<std::string> invoices = storeArgs;
  invoices.insert(invoices.end(), {"--rows", "invoices"});
  EXPECT_EQ(exportToFile(storeArgs, "lines.csv"), 0);
  EXPECT_EQ(exportToFile(invoices, "invoices.csv"), 0);
  int status = -1;
  const std::string items = testing::runProgram(
      {"python3", TESSELINK_EXPORT_CHECK, "sqlite", "items.db",
       std::string("SELECT ") + (storeColumn ? "s.directory, " : "") +
           "i.category, c.name, i.item, i.name, coalesce(i.price_text, printf('%s%d.%02d', iif(i.price_cents < 0, "
           "'-', ''), abs(i.price_cents) / 100, abs(i.price_cents) % 100)), i.price_cents, i.note1, i.note2, i.note3, "
           "i.note4 FROM items i JOIN categories c USING (store, category) JOIN stores s USING (store) "
           "ORDER BY i.store, i.category, i.item"},
      &status);
  EXPECT_EQ(exitStatus(status), 0);
  testing::writeFile("items.json", items);
  return testing::runProgram(
      {kDebianPython, TESSELINK_WORKBOOK_CHECK, "compare", name, "lines.csv", "invoices.csv", "items.json"}, &status);
}

// Makes the workbook NAME of the store that `storeArgs` name through the program, and the CSV of its invoices and lines
// and the SQLite database whose items it holds to, then holds every cell of
// it to them (tests/workbook_check.py); the checker's words, "ok" when
// everything holds.
std::string checkWorkbook(const std::string& name, const std::vector<std::string>& storeArgs = {},
                          bool storeColumn = false) {
  std::vector<std::string> args = storeArgs;
  args.insert(args.end(), {"--format", "xlsx", "--output", name, "--force"});
  EXPECT_EQ(runExport(args), 0) << readFile("export.err").value_or("");
  return checkWorkbookAgainstCsv(name, storeArgs, storeColumn);
}

// The sheets of the workbook NAME as a spreadsheet opens it, read-only:
// each with its rows and the first two cells of its first row of values.
json workbookSheets(const std::string& name) {
  int status = -1;
  const std::string sheets = testing::runProgram({kDebianPython, TESSELINK_WORKBOOK_CHECK, "count", name}, &status);
  EXPECT_EQ(exitStatus(status), 0) << sheets;
  return json::parse(sheets.empty() ? "null" : sheets);
}

// Every sheet of the demo store's workbook holds what the CSV holds, cell
// for cell and each of its kind; so does the workbook whose sheets fill up
// and continue on the next, the Summary naming each.
TEST(WorkbookExport, EveryCellIsTheCsvExportsOfItsKindEvenAcrossContinuedSheets) {
  ScratchDirectory directory;
  writeDemo();
  EXPECT_EQ(checkWorkbook("demo.xlsx"), "ok\n");
  EXPECT_EQ(readFile("export.err"), "");

  ExportOptions options;
  options.format = ExportFormat::kXlsx;
  options.outputFile = "small.xlsx";
  options.workbookSheetRows = 300;  // 299 rows under the header
  ExportTarget target;
  target.error = ::open("export.err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  EXPECT_EQ(exportResult(options, target), ExportResult::kWritten);
  ::close(target.error);
  EXPECT_EQ(checkWorkbookAgainstCsv("small.xlsx", {}), "ok\n");
  std::vector<std::string> names;
  std::map<std::string, int> rows;
  for (const json& sheet : workbookSheets("small.xlsx")) {
    names.push_back(sheet["name"]);
    rows[sheet["name"]] = sheet["rows"];
  }
  // Full sheets of 300 rows, then the rest: 320 invoices and 1,480 lines,
  // the sheets in the order they were begun.
  EXPECT_EQ(rows["Invoices"], 300);
  EXPECT_EQ(rows["Invoices 2"], 1 + 320 - 299);
  EXPECT_EQ(rows["Lines 4"], 300);
  EXPECT_EQ(rows["Lines 5"], 1 + 1480 - 4 * 299);
  EXPECT_EQ(names, (std::vector<std::string>{"Invoices", "Lines", "Items", "Lines 2", "Lines 3", "Lines 4", "Lines 5",
                                             "Invoices 2", "Summary"}));
}

// Dates a spreadsheet has no date for and amounts a double cannot carry to
// the cent keep their own cells: the stored date's text beside an empty
// date, an ISO date before 1900 as its text, a price past 2^46 cents as
// its text with its cents beside it, one without cents as its text alone.
TEST(WorkbookExport, DatesAndAmountsWithoutASpreadsheetFormKeepTheirText) {
  ScratchDirectory directory;
  testing::writeSettings(testing::storeSettings());
  testing::writeCategory(0, {testing::item("Lantern", 2150), testing::item("Big", std::int64_t{1} << 50),
                             testing::item("Huge", std::int64_t{9} << 60)});
  std::vector<Invoice> invoices;
  for (const auto& [month, day, year] : {std::tuple{2, 30, 1993}, std::tuple{6, 1, 1850}, std::tuple{1, 1, 1900},
                                         std::tuple{12, 31, 1999}, std::tuple{0, 0, 0}}) {
    Invoice invoice = testing::customerInvoice(static_cast<std::uint32_t>(invoices.size() + 1), "Zo\x89 Davis", "PA");
    invoice.date.month = static_cast<std::uint8_t>(month);
    invoice.date.day = static_cast<std::uint8_t>(day);
    invoice.date.year = static_cast<std::int16_t>(year);
    testing::addLine(invoice, 0, static_cast<std::uint16_t>(invoices.size() % 3), 2);
    invoices.push_back(invoice);
  }
  testing::writeSales(invoices);
  EXPECT_EQ(checkWorkbook("odd.xlsx"), "ok\n");
}

// A workbook that cannot be completed, for a full disk or a signal that
// ends the export, leaves no file behind: neither its own nor the
// temporary ones of the library, in the output's directory or in TMPDIR.
TEST(WorkbookExport, AFailureOrASignalLeavesNoFile) {
  ScratchDirectory directory;
  writeDemo();
  std::filesystem::create_directory("tmp");
  ::setenv("TMPDIR", (std::filesystem::current_path() / "tmp").c_str(), 1);
  const auto before = listing(".");
  Start small;
  small.fileSizeLimit = 64 << 10;  // the demo's workbook takes more
  EXPECT_EQ(runExport({"--format", "xlsx", "--output", "sales.xlsx"}, small), 3);
  EXPECT_TRUE(readFile("export.err").value_or("").starts_with("tesselink: cannot write sales.xlsx: "))
      << readFile("export.err").value_or("");
  EXPECT_EQ(listing("."), before) << "a file was left";
  EXPECT_TRUE(std::filesystem::is_empty("tmp"));

  writeLargeStore("large", 65535);
  const auto store = listing(".");
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const pid_t child = startExport({"-C", "large", "--format", "xlsx", "--output", "sales.xlsx"});
    ASSERT_TRUE(awaitTemporaryDatabase("sales.xlsx"));
    ::kill(child, signal);
    EXPECT_EQ(waitFor(child), 128 + signal);
    EXPECT_EQ(listing("."), store) << "a file was left";
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));
  }
  ::unsetenv("TMPDIR");
}

// The largest store there can be, 65,535 invoices of 50 lines: its
// 3,276,750 lines continue on Lines 2, 3 and 4, each line once and in
// order, and the workbook opens as a spreadsheet opens it.
// Whether the build runs its programs under AddressSanitizer, whose
// workbook of the largest store takes minutes.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(WorkbookExport, TheLargestStoresWorkbookOpensWithEveryLine) {
  // Some 3.3 million rows: minutes under an emulator or the sanitizers,
  // which the plain and software-Extended builds cover for them.
  if (!std::string_view(TESSELINK_EMULATOR).empty()) GTEST_SKIP() << "too slow under the emulator " TESSELINK_EMULATOR;
  if (kSanitized) GTEST_SKIP() << "too slow under AddressSanitizer";
  ScratchDirectory directory;
  demo::DemoStore store = demo::buildDemoStore();
  const Invoice full = store.invoices[demo::kFullInvoiceIndex];
  const std::uint32_t number = full.invoiceNumber;  // a packed field, read by value
  store.invoices.assign(65535, full);
  const Status written = demo::writeDemoStore(store, (std::filesystem::current_path() / "large").string());
  ASSERT_TRUE(written) << written.text();
  ASSERT_EQ(runExport({"-C", "large", "--format", "xlsx", "--output", "large.xlsx"}), 0)
      << readFile("export.err").value_or("");
  constexpr std::int64_t kLines = 65535 * 50;
  constexpr std::int64_t kPerSheet = kMaxSheetRows - 1;
  std::int64_t seen = 0;
  std::vector<std::string> lineSheets;
  for (const json& sheet : workbookSheets("large.xlsx")) {
    const std::string name = sheet["name"];
    if (name == "Invoices") {
      EXPECT_EQ(sheet["rows"], 65536);
    }
    if (!name.starts_with("Lines")) continue;
    lineSheets.push_back(name);
    // Its first line continues where the sheet before it ended.
    EXPECT_EQ(sheet["first"], (json{seen / 50 + 1, number})) << name;
    EXPECT_EQ(sheet["rows"], std::min(kPerSheet, kLines - seen) + 1) << name;
    seen += sheet["rows"].get<std::int64_t>() - 1;
  }
  EXPECT_EQ(seen, kLines);
  EXPECT_EQ(lineSheets, (std::vector<std::string>{"Lines", "Lines 2", "Lines 3", "Lines 4"}));
}

// The three stores of a chain: the demo store, a copy of it whose file
// names are in lower case, and a small store whose invoice numbers are the
// demo's first three.
void writeChain() {
  writeLargeStore("demo", 320);
  writeLargeStore("lower", 320);
  for (const auto& entry : std::filesystem::directory_iterator("lower")) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::filesystem::rename(entry.path(), std::filesystem::path("lower") / name);
  }
  writeLargeStore("small", 3);
}

// What `tesselink export ARGS` writes to standard output; status 0 expected.
std::string exportedText(const std::vector<std::string>& args) {
  Start start;
  start.output = ::open("chain.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  EXPECT_EQ(runExport(args, start), 0) << readFile("export.err").value_or("");
  ::close(start.output);
  return readFile("chain.out").value_or("");
}

// The rows of one store's database, sqlite3's lines each beginning with its
// id 1, given the id `id` instead.
std::string withStore(std::size_t id, const std::string& rows) {
  std::string out;
  std::istringstream in(rows);
  for (std::string line; std::getline(in, line);) out += std::to_string(id) + line.substr(1) + "\n";
  return out;
}

// The text behind the first line.
std::string withoutFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

// Three stores in one run: CSV and JSON lines are the three single-store
// exports with the store column, in the order given, under one header; the
// database holds each store's rows under its id, equal to its own database's.
TEST(ChainExport, ThreeStoresInOneRunAreTheirSingleExportsWithTheStoreColumn) {
  ScratchDirectory directory;
  writeChain();
  const std::vector<std::string> stores = {"demo", "lower", "small"};
  for (const std::vector<std::string>& form :
       {std::vector<std::string>{}, {"--rows", "invoices"}, {"--format", "jsonl"}}) {
    SCOPED_TRACE(form.empty() ? "csv" : form.back());
    std::vector<std::string> chain = form;
    std::string single;
    for (const std::string& store : stores) {
      chain.insert(chain.end(), {"-C", store});
      std::vector<std::string> alone = form;
      alone.insert(alone.end(), {"--store-column", "-C", store});
      const std::string text = exportedText(alone);
      const bool csv = form.empty() || form[0] == "--rows";
      single += csv && !single.empty() ? withoutFirstLine(text) : text;
      EXPECT_TRUE(text.starts_with(csv ? "store," + std::string(kInvoiceColumns[0]) + ","
                                       : "{\"store\":\"" + store + "\",\"position\":1,"))
          << text.substr(0, 80);
    }
    EXPECT_EQ(exportedText(chain), single);
  }

  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "chain.db", "-C", "demo", "-C", "lower", "-C", "small"}), 0)
      << readFile("export.err").value_or("");
  EXPECT_EQ(sqlite("chain.db", "SELECT store, directory, invoice_count FROM stores ORDER BY store", false),
            "1|demo|320\n2|lower|320\n3|small|3\n");
  // Each invoice number of the small store is in every store, apart.
  EXPECT_EQ(sqlite("chain.db",
                   "SELECT invoice_number, group_concat(store) FROM invoices WHERE invoice_number <= 10003 "
                   "GROUP BY invoice_number ORDER BY invoice_number",
                   false),
            "10001|1,2,3\n10002|1,2,3\n10003|1,2,3\n");
  const std::pair<const char*, const char*> tables[] = {
      {"invoices", "position"}, {"lines", "position, line"}, {"items", "category, item"}, {"categories", "category"}};
  for (std::size_t id = 1; id <= stores.size(); ++id) {
    SCOPED_TRACE(stores[id - 1]);
    ASSERT_EQ(runExport({"--format", "sqlite", "--output", stores[id - 1] + ".db", "-C", stores[id - 1]}), 0);
    for (const auto& [table, key] : tables) {
      const std::string rows = std::string("SELECT * FROM ") + table + " WHERE store = ";
      EXPECT_EQ(sqlite("chain.db", rows + std::to_string(id) + " ORDER BY " + key, false),
                withStore(id, sqlite(stores[id - 1] + ".db", rows + "1 ORDER BY " + key, false)))
          << table;
    }
  }
}

// The chain as one workbook: its Invoices, Lines and Items begin with the
// store as the CSV's rows do, every cell the CSV's, and the Summary's
// months are the database's sales_by_month and the report's month table.
TEST(ChainExport, TheChainsWorkbookIsItsCsvAndItsMonthsTheDatabasesAndTheReports) {
  ScratchDirectory directory;
  writeChain();
  const std::vector<std::string> chain = {"-C", "demo", "-C", "lower", "-C", "small"};
  EXPECT_EQ(checkWorkbook("chain.xlsx", chain, true), "ok\n");

  int status = -1;
  const std::string months =
      testing::runProgram({kDebianPython, TESSELINK_WORKBOOK_CHECK, "months", "chain.xlsx"}, &status);
  EXPECT_EQ(exitStatus(status), 0) << months;
  EXPECT_EQ(
      months,
      sqlite("items.db", "SELECT month, invoices, subtotal_cents, tax_cents, total_cents FROM sales_by_month", false));
  ReportBuilder builder{ReportPeriod{}};
  for (const std::string store : {"demo", "lower", "small"}) {
    StorePass pass(store, StoreAccess::kReadable);
    builder.addStore(pass, store);
  }
  std::string reported;
  for (const MonthTotal& month : summaryMonths(builder.finish().months)) {
    reported += month.month + "|" + std::to_string(month.invoices);
    for (const std::optional<std::int64_t>& cents : {month.subtotalCents, month.taxCents, month.totalCents}) {
      reported += "|" + (cents ? std::to_string(*cents) : "");
    }
    reported += "\n";
  }
  EXPECT_EQ(months, reported);
  EXPECT_GT(months.size(), 20u);

  // One store with --store-column has the column too.
  EXPECT_EQ(checkWorkbook("one.xlsx", {"--store-column", "-C", "small"}, true), "ok\n");
}

// A store that cannot be read fails the run before anything is written:
// its message and status as for one store, no output, no database.
TEST(ChainExport, AStoreThatCannotBeReadFailsTheRunBeforeAnythingIsWritten) {
  ScratchDirectory directory;
  writeLargeStore("demo", 320);
  ASSERT_EQ(::mkdir("empty", 0700), 0);
  const std::vector<std::string> forms[] = {{}, {"--format", "jsonl"}, {"--format", "sqlite", "--output", "chain.db"}};
  for (const std::vector<std::string>& form : forms) {
    SCOPED_TRACE(form.empty() ? "csv" : form[1]);
    std::vector<std::string> args = form;
    args.insert(args.end(), {"-C", "demo", "-C", "empty"});
    Start start;
    start.output = ::open("chain.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(runExport(args, start), 1);
    EXPECT_EQ(readFile("export.err"), "tesselink: empty: QZSALES.DAT file not found.\n");
    args.back() = "nowhere";
    EXPECT_EQ(runExport(args, start), 2);
    ::close(start.output);
    EXPECT_EQ(readFile("export.err"),
              "tesselink: cannot enter the store directory 'nowhere': No such file or directory\n");
    EXPECT_EQ(readFile("chain.out"), "");
    EXPECT_FALSE(std::filesystem::exists("chain.db"));
  }
}

// With several stores, the damage report names the damaged store and the
// status is 4; an output on any store's file is refused, naming it.
TEST(ChainExport, TheDamageAndTheRefusedOutputsNameTheStore) {
  ScratchDirectory directory;
  writeLargeStore("demo", 320);
  writeLargeStore("shop7", 3);
  const std::string sales = "shop7/" + std::string(kSalesFileName);
  ASSERT_EQ(::truncate(sales.c_str(), kSalesHeaderSize + 2 * sizeof(Invoice) + 100), 0);
  const std::string before = readFile(sales).value_or("");
  EXPECT_EQ(runExport({"-C", "demo", "-C", "shop7"}), 4);
  EXPECT_EQ(readFile("export.err"),
            "tesselink: shop7/QZSALES.DAT: 1 record cut short by the end of the file, completed with zeros "
            "(first: record 3)\n");

  Start start;
  start.output = ::open(sales.c_str(), O_WRONLY | O_APPEND);
  EXPECT_EQ(runExport({"-C", "demo", "-C", "shop7"}, start), 3);
  ::close(start.output);
  EXPECT_EQ(readFile("export.err"), "tesselink: standard output is shop7/QZSALES.DAT of the store being read\n");
  EXPECT_EQ(runExport({"--format", "sqlite", "--output", sales, "--update", "-C", "demo", "-C", "shop7"}), 3);
  EXPECT_EQ(readFile("export.err"), "tesselink: --output " + sales + " is QZSALES.DAT of the store being read\n");
  EXPECT_EQ(readFile(sales), before);
}

// Every row of the database but the stores' times, table by table.
std::string databaseRows(const std::string& file) {
  std::string rows;
  for (const char* query :
       {"SELECT store, directory, code_page, invoice_count FROM stores ORDER BY store",
        "SELECT * FROM categories ORDER BY store, category", "SELECT * FROM items ORDER BY store, category, item",
        "SELECT * FROM invoices ORDER BY store, position", "SELECT * FROM lines ORDER BY store, position, line"}) {
    rows += sqlite(file, query, false);
  }
  return rows;
}

// An update replaces the rows of the store it names, which keeps its id,
// adds a new store under the next id, and leaves the others' rows alone; a
// database of another schema is refused and left as it was.
TEST(DatabaseUpdate, ReplacesOneStoresRowsAndLeavesTheOthers) {
  ScratchDirectory directory;
  writeLargeStore("demo", 320);
  writeLargeStore("shop7", 3);
  writeLargeStore("shop9", 2);
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "chain.db", "-C", "shop7", "-C", "demo"}), 0);
  const std::string demoRows = sqlite("chain.db", "SELECT * FROM invoices WHERE store = 2 ORDER BY position", false);
  std::filesystem::remove_all("shop7");
  writeLargeStore("shop7", 5);
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "chain.db", "--update", "-C", "shop7"}), 0)
      << readFile("export.err").value_or("");
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "chain.db", "--update", "-C", "shop9"}), 0);
  EXPECT_EQ(sqlite("chain.db", "SELECT store, directory, invoice_count FROM stores ORDER BY store", false),
            "1|shop7|5\n2|demo|320\n3|shop9|2\n");
  EXPECT_EQ(sqlite("chain.db", "SELECT store, count(*) FROM invoices GROUP BY store ORDER BY store", false),
            "1|5\n2|320\n3|2\n");
  EXPECT_EQ(sqlite("chain.db", "SELECT * FROM invoices WHERE store = 2 ORDER BY position", false), demoRows);
  EXPECT_EQ(sqlite("chain.db", "PRAGMA integrity_check", false), "ok\n");
  // A missing file is made anew.
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "new.db", "--update", "-C", "shop9"}), 0);
  EXPECT_EQ(sqlite("new.db", "SELECT store, directory FROM stores", false), "1|shop9\n");

  // Another program's database, one of an older schema, and no database.
  sqlite("other.db", "CREATE TABLE stores (store INTEGER); PRAGMA user_version = 2;", false);
  sqlite("old.db", "CREATE TABLE invoices (position INTEGER); PRAGMA application_id = 1414745163;", false);
  testing::writeFile("text.db", "not a database at all, but long enough to be taken for one by nobody\n");
  for (const std::string file : {"other.db", "old.db", "text.db"}) {
    SCOPED_TRACE(file);
    const std::string before = readFile(file).value_or("");
    EXPECT_EQ(runExport({"--format", "sqlite", "--output", file, "--update", "-C", "shop9"}), 3);
    EXPECT_EQ(readFile("export.err"), "tesselink: " + file + " is not a Tesselink database of this version\n");
    EXPECT_EQ(readFile(file), before);
    EXPECT_FALSE(std::filesystem::exists(file + "-journal"));
  }
}

// An update killed once it has written into the database file leaves the
// database as it was: the next open rolls the journal back.
TEST(DatabaseUpdate, AnUpdateKilledMidWayLeavesTheDatabaseAsItWas) {
  ScratchDirectory directory;
  writeLargeStore("demo", 320);
  writeLargeStore("large", 65535);
  ASSERT_EQ(runExport({"--format", "sqlite", "--output", "chain.db", "-C", "demo", "-C", "large"}), 0);
  std::filesystem::remove_all("large");
  writeLargeStore("large", 65535 / 2);
  const std::string before = databaseRows("chain.db");
  const auto size = std::filesystem::file_size("chain.db");
  const auto written = std::filesystem::last_write_time("chain.db");
  const pid_t child = startExport({"--format", "sqlite", "--output", "chain.db", "--update", "-C", "large"});
  // Killed once the database file itself has been written into.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool begun = false;
  while (!begun && std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    begun = std::filesystem::last_write_time("chain.db", error) != written ||
            std::filesystem::file_size("chain.db", error) != size;
    if (!begun) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(begun) << "the update never wrote into the database";
  ::kill(child, SIGKILL);
  EXPECT_EQ(waitFor(child), 128 + SIGKILL);
  EXPECT_EQ(sqlite("chain.db", "PRAGMA integrity_check", false), "ok\n");
  EXPECT_EQ(databaseRows("chain.db"), before);
}

}  // namespace
}  // namespace tesselink

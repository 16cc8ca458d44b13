#include "app/command_line.h"

#include <optional>
#include <string_view>
#include <utility>

#ifndef TESSELINK_VERSION
#error "TESSELINK_VERSION comes from the build: project(... VERSION) in CMakeLists.txt"
#endif

namespace tesselink {

namespace {

constexpr std::string_view kExportWord = "export";

// Walks the words once, filling `line`; stops at the first error or at
// --help or --version.
class Parser {
 public:
  explicit Parser(std::span<const char* const> words) : words_(words) {}

  CommandLine parse() {
    bool optionsEnded = false;
    bool commandSeen = false;
    for (next_ = 0; next_ < words_.size() && !done();) {
      const std::string_view word = words_[next_++];
      if (!optionsEnded && word == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
        option(word);
      } else if (!commandSeen && word == kExportWord) {
        commandSeen = true;
        line_.command = Command::kExport;
      } else {
        fail("unexpected argument '" + std::string(word) + "'");
      }
    }
    if (!done()) checkExportOptions();
    return line_;
  }

 private:
  bool done() const { return line_.command == Command::kHelp || line_.command == Command::kVersion || failed(); }
  bool failed() const { return line_.command == Command::kUsageError; }

  void fail(std::string why) {
    line_.command = Command::kUsageError;
    line_.error = std::move(why);
  }

  // The export's options make sense only together: a database goes to a
  // file, and only a database does.
  void checkExportOptions() {
    const ExportOptions& options = line_.exportOptions;
    if (!firstExportOption_.empty() && line_.command != Command::kExport) {
      return fail(firstExportOption_ + " belongs to the export command");
    }
    if (options.format == ExportFormat::kSqlite) {
      if (options.outputFile.empty()) return fail("--format sqlite needs --output FILE");
      if (rowsGiven_) return fail("--rows does not go with --format sqlite, whose database holds both");
    } else if (!options.outputFile.empty()) {
      return fail("--output belongs to --format sqlite (csv and jsonl go to standard output)");
    }
    if (options.replace && options.outputFile.empty()) fail("--force belongs to --output");
  }

  // Notes the first export option met, for the message when there is no
  // export.
  void exportOption(std::string_view word) {
    if (firstExportOption_.empty()) firstExportOption_ = word.substr(0, word.find('='));
  }

  void option(std::string_view word) {
    if (word == "-h" || word == "--help") {
      line_.command = Command::kHelp;
    } else if (word == "--version") {
      line_.command = Command::kVersion;
    } else if (const auto dir = value(word, "-C", "--store")) {
      if (failed()) return;
      if (dir->empty()) return fail("empty store directory given to " + std::string(word));
      line_.storeDirectory = *dir;
    } else if (const auto format = value(word, "", "--format")) {
      if (failed()) return;
      exportOption(word);
      if (*format == "csv") {
        line_.exportOptions.format = ExportFormat::kCsv;
      } else if (*format == "jsonl") {
        line_.exportOptions.format = ExportFormat::kJsonl;
      } else if (*format == "sqlite") {
        line_.exportOptions.format = ExportFormat::kSqlite;
      } else {
        fail("unknown export format '" + std::string(*format) + "' (csv, jsonl or sqlite)");
      }
    } else if (const auto rows = value(word, "", "--rows")) {
      if (failed()) return;
      exportOption(word);
      rowsGiven_ = true;
      if (*rows == "lines") {
        line_.exportOptions.rows = ExportRows::kLines;
      } else if (*rows == "invoices") {
        line_.exportOptions.rows = ExportRows::kInvoices;
      } else {
        fail("unknown rows '" + std::string(*rows) + "' (lines or invoices)");
      }
    } else if (const auto numbers = value(word, "", "--card-numbers")) {
      if (failed()) return;
      exportOption(word);
      if (*numbers == "last4") {
        line_.exportOptions.cardNumbers = CardNumbers::kLastFour;
      } else if (*numbers == "full") {
        line_.exportOptions.cardNumbers = CardNumbers::kFull;
      } else {
        fail("unknown card numbers '" + std::string(*numbers) + "' (last4 or full)");
      }
    } else if (const auto file = value(word, "", "--output")) {
      if (failed()) return;
      exportOption(word);
      if (file->empty()) return fail("empty file name given to " + std::string(word));
      line_.exportOptions.outputFile = *file;
    } else if (word == "--force") {
      exportOption(word);
      line_.exportOptions.replace = true;
    } else {
      fail("unknown option '" + std::string(word) + "'");
    }
  }

  // The value of an option spelt `shortName` (may be "") or `longName`:
  // joined to the word ("-CDIR", "--store=DIR") or the next word. Nothing
  // when `word` is neither option; a missing value is an error.
  std::optional<std::string_view> value(std::string_view word, std::string_view shortName,
                                        std::string_view longName) {
    std::string_view joined;
    if (!shortName.empty() && word.starts_with(shortName)) {
      joined = word.substr(shortName.size());
    } else if (word.starts_with(longName) && word.size() > longName.size() && word[longName.size()] == '=') {
      return word.substr(longName.size() + 1);
    } else if (word != longName) {
      return std::nullopt;
    }
    if (!joined.empty()) return joined;
    if (next_ < words_.size()) return std::string_view(words_[next_++]);
    fail("option '" + std::string(word) + "' needs a value");
    return std::string_view();
  }

  std::span<const char* const> words_;
  std::size_t next_ = 0;
  CommandLine line_;
  std::string firstExportOption_;
  bool rowsGiven_ = false;
};

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> words) { return Parser(words).parse(); }

const char* usageText() {
  return "Usage: tesselink [-C DIR]\n"
         "       tesselink export [--format csv|jsonl] [--rows lines|invoices]\n"
         "                        [--card-numbers last4|full] [-C DIR]\n"
         "       tesselink export --format sqlite --output FILE [--force]\n"
         "                        [--card-numbers last4|full] [-C DIR]\n"
         "       tesselink --help | --version\n"
         "\n"
         "Shows the invoices of the store whose files (QZSALES.DAT, QZ.CNF, CAT.nnn)\n"
         "are in the current directory, on an 80x25 text screen: PgUp and PgDn step\n"
         "through the invoices, Enter shows an ordered item, F2 prints the invoice\n"
         "through lp, Esc leaves. The store's files are only ever read.\n"
         "\n"
         "export writes every invoice to standard output as CSV (RFC 4180: a header\n"
         "row, then a row per invoice line, or per invoice with --rows invoices) or\n"
         "as JSON lines (an object per invoice), or into a new SQLite database FILE\n"
         "with the tables invoices, lines, items and categories.\n"
         "\n"
         "  -C DIR, --store DIR  use the store in DIR instead of the current directory\n"
         "  --format FORMAT      export as csv (the default), jsonl or sqlite\n"
         "  --rows ROWS          a row per invoice line (lines, the default) or per\n"
         "                       invoice (invoices)\n"
         "  --card-numbers HOW   last4 (the default: every other digit as *) or full\n"
         "  --output FILE        the database file to make; made under a temporary\n"
         "                       name and put in place when complete\n"
         "  --force              replace FILE when it exists\n"
         "  -h, --help           show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Exit status: 0 when done; 1 when the sales file QZSALES.DAT cannot be opened;\n"
         "2 for a usage error, a store directory that cannot be entered or no usable\n"
         "terminal; 3 when the export cannot write its output or FILE exists.\n";
}

std::string versionText() { return std::string("tesselink ") + TESSELINK_VERSION + "\n"; }

}  // namespace tesselink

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
constexpr std::string_view kCheckWord = "check";

// Walks the words once, filling `line`; stops at the first error or at
// --help or --version.
class Parser {
 public:
  explicit Parser(std::span<const char* const> words) : words_(words) {}

  CommandLine parse() {
    bool optionsEnded = false;
    bool commandSeen = false;
    std::optional<std::string_view> format;
    for (next_ = 0; next_ < words_.size() && !done();) {
      const std::string_view word = words_[next_++];
      if (!optionsEnded && word == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
        option(word, format);
      } else if (!commandSeen && (word == kExportWord || word == kCheckWord)) {
        commandSeen = true;
        line_.command = word == kExportWord ? Command::kExport : Command::kCheck;
      } else {
        fail("unexpected argument '" + std::string(word) + "'");
      }
    }
    if (!done() && format) takeFormat(*format);
    return line_;
  }

 private:
  bool done() const { return line_.command == Command::kHelp || line_.command == Command::kVersion || failed(); }
  bool failed() const { return line_.command == Command::kUsageError; }

  void fail(std::string why) {
    line_.command = Command::kUsageError;
    line_.error = std::move(why);
  }

  // The --format value, for the command given: the last one given.
  void takeFormat(std::string_view format) {
    if (line_.command == Command::kExport) {
      if (format == "csv") {
        line_.format = ExportFormat::kCsv;
      } else if (format == "jsonl") {
        line_.format = ExportFormat::kJsonl;
      } else {
        fail("unknown export format '" + std::string(format) + "' (csv or jsonl)");
      }
    } else if (line_.command == Command::kCheck) {
      if (format == "text") {
        line_.checkFormat = CheckFormat::kText;
      } else if (format == "jsonl") {
        line_.checkFormat = CheckFormat::kJsonl;
      } else {
        fail("unknown check format '" + std::string(format) + "' (text or jsonl)");
      }
    } else {
      fail("--format belongs to the export and check commands");
    }
  }

  void option(std::string_view word, std::optional<std::string_view>& format) {
    if (word == "-h" || word == "--help") {
      line_.command = Command::kHelp;
    } else if (word == "--version") {
      line_.command = Command::kVersion;
    } else if (word == "-r" || word == "--read-only") {
      line_.readOnly = true;
    } else if (const auto dir = value(word, "-C", "--store")) {
      if (failed()) return;
      if (dir->empty()) return fail("empty store directory given to " + std::string(word));
      line_.storeDirectory = *dir;
    } else if (const auto given = value(word, "", "--format")) {
      if (failed()) return;
      format = given;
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
};

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> words) { return Parser(words).parse(); }

const char* usageText() {
  return "Usage: tesselink [-C DIR]\n"
         "       tesselink export [--format csv|jsonl] [-C DIR]\n"
         "       tesselink check [--format text|jsonl] [-C DIR]\n"
         "       tesselink --help | --version\n"
         "\n"
         "Shows the invoices of the store whose files (QZSALES.DAT, QZ.CNF, CAT.nnn)\n"
         "are in the current directory, on an 80x25 text screen: PgUp and PgDn step\n"
         "through the invoices, Enter shows an ordered item, F2 prints the invoice\n"
         "through lp, Esc leaves. The store's files are only ever read.\n"
         "\n"
         "export writes every invoice to standard output: CSV (RFC 4180, one row per\n"
         "invoice line, with a header row) or JSON lines (one object per invoice).\n"
         "\n"
         "check writes what is damaged or odd in the store, one finding per line\n"
         "(FILE[:POSITION]: LEVEL: CODE: [invoice N: ]MESSAGE), then a summary line;\n"
         "man tesselink explains every code. It exits with 0 when no finding is\n"
         "above notice level and with 1 when one is.\n"
         "\n"
         "  -C DIR, --store DIR  use the store in DIR instead of the current directory\n"
         "  -r, --read-only      view a store whose files can be read but not written\n"
         "                       (read-only media or mount, another user's files); by\n"
         "                       default such a file counts as missing, as it does for\n"
         "                       the store's own programs. export and check read so.\n"
         "  --format FORMAT      export as csv (the default) or jsonl; check as text\n"
         "                       (the default) or jsonl\n"
         "  -h, --help           show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Exit status: 0 when done; 1 when the sales file QZSALES.DAT cannot be opened,\n"
         "or when check finds more than notices; 2 for a usage error, a store directory\n"
         "that cannot be entered or no usable terminal; 3 when the export, the check, the\n"
         "help or the version cannot be written to standard output (closed, full, a\n"
         "closed pipe).\n";
}

std::string versionText() { return std::string("tesselink ") + TESSELINK_VERSION + "\n"; }

}  // namespace tesselink

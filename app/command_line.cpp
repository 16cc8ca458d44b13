#include "app/command_line.h"

#include <cstdint>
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
    bool formatGiven = false;
    for (next_ = 0; next_ < words_.size() && !done();) {
      const std::string_view word = words_[next_++];
      if (!optionsEnded && word == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
        option(word, formatGiven);
      } else if (!commandSeen && word == kExportWord) {
        commandSeen = true;
        line_.command = Command::kExport;
      } else {
        fail("unexpected argument '" + std::string(word) + "'");
      }
    }
    if (!done() && formatGiven && line_.command != Command::kExport) {
      fail("--format belongs to the export command");
    }
    if (!done() && line_.invoice && line_.command == Command::kExport) {
      fail("--invoice belongs to the viewer");
    }
    return line_;
  }

 private:
  bool done() const { return line_.command == Command::kHelp || line_.command == Command::kVersion || failed(); }
  bool failed() const { return line_.command == Command::kUsageError; }

  void fail(std::string why) {
    line_.command = Command::kUsageError;
    line_.error = std::move(why);
  }

  void option(std::string_view word, bool& formatGiven) {
    if (word == "-h" || word == "--help") {
      line_.command = Command::kHelp;
    } else if (word == "--version") {
      line_.command = Command::kVersion;
    } else if (const auto dir = value(word, "-C", "--store")) {
      if (failed()) return;
      if (dir->empty()) return fail("empty store directory given to " + std::string(word));
      line_.storeDirectory = *dir;
    } else if (const auto invoice = value(word, "-n", "--invoice")) {
      if (failed()) return;
      line_.invoice = parseInvoiceSelector(*invoice);
      if (!line_.invoice) {
        fail("invalid invoice '" + std::string(*invoice) + "' (a number, or # and a place from 1 to 65535)");
      }
    } else if (const auto format = value(word, "", "--format")) {
      if (failed()) return;
      formatGiven = true;
      if (*format == "csv") {
        line_.format = ExportFormat::kCsv;
      } else if (*format == "jsonl") {
        line_.format = ExportFormat::kJsonl;
      } else {
        fail("unknown export format '" + std::string(*format) + "' (csv or jsonl)");
      }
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

std::optional<InvoiceSelector> parseInvoiceSelector(std::string_view word) {
  const bool place = word.starts_with('#');
  const std::string_view digits = place ? word.substr(1) : word;
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > UINT32_MAX) return std::nullopt;  // before it could overflow, whatever the zeros before
  }
  if (place) {
    if (value < 1 || value > 65535) return std::nullopt;
    return InvoiceSelector{InvoiceSelector::Kind::kPosition, static_cast<std::uint32_t>(value)};
  }
  return InvoiceSelector{InvoiceSelector::Kind::kNumber, static_cast<std::uint32_t>(value)};
}

CommandLine parseCommandLine(std::span<const char* const> words) { return Parser(words).parse(); }

const char* usageText() {
  return "Usage: tesselink [-C DIR] [-n N | -n #P]\n"
         "       tesselink export [--format csv|jsonl] [-C DIR]\n"
         "       tesselink --help | --version\n"
         "\n"
         "Shows the invoices of the store whose files (QZSALES.DAT, QZ.CNF, CAT.nnn)\n"
         "are in the current directory, on an 80x25 text screen. The store's files\n"
         "are only ever read. Keys:\n"
         "  PgDn, PgUp            the next and the previous invoice\n"
         "  Ctrl-Home, Ctrl-End   the first and the last invoice (or Ctrl-PgUp, -PgDn)\n"
         "  F5, Ctrl-G            go to an invoice by its number, or #P by its place\n"
         "  F3, Ctrl-F            find a text; Shift-F3 finds it again\n"
         "  Up, Down, Left, Right, Home, End, a letter\n"
         "                        move the bar through the invoice's item lines\n"
         "  Enter                 the item's name, price and note\n"
         "  F2                    print the invoice through lp\n"
         "  F1                    the keys and options; Ctrl-L redraws the screen\n"
         "  Esc                   leave\n"
         "\n"
         "export writes every invoice to standard output: CSV (RFC 4180, one row per\n"
         "invoice line, with a header row) or JSON lines (one object per invoice).\n"
         "\n"
         "  -C DIR, --store DIR  use the store in DIR instead of the current directory\n"
         "  -n N, --invoice N    open on the first invoice whose number is N, or with\n"
         "                       #P on the invoice at place P (from 1) of the sales file\n"
         "  --format FORMAT      export as csv (the default) or jsonl\n"
         "  -h, --help           show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Exit status: 0 when done; 1 when the sales file QZSALES.DAT cannot be opened\n"
         "or holds no invoice that --invoice names; 2 for a usage error, a store\n"
         "directory that cannot be entered or no usable terminal; 3 when the export\n"
         "cannot write its output.\n";
}

std::string versionText() { return std::string("tesselink ") + TESSELINK_VERSION + "\n"; }

}  // namespace tesselink

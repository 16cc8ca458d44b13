/*
 * Turns the program's words into a CommandLine and builds the help and version texts. The parser
 * first walks the words, storing values and noting which options were given, and then runs its
 * checks once the command is known, since an option may stand before the command it belongs to. An
 * error is kept in the CommandLine itself, as the command kUsageError with a message, and ends the
 * parsing. The help is put together from tables of text pieces, each marked with the commands it
 * belongs to, so the whole help and a single command's help come from the same pieces.
 */
#include "app/command_line.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "export/postgres_export.h"

#ifndef TESSELINK_VERSION
#error "TESSELINK_VERSION comes from the build: project(... VERSION) in CMakeLists.txt"
#endif

namespace tesselink {

namespace {

constexpr std::string_view kExportWord = "export";
constexpr std::string_view kCheckWord = "check";
constexpr std::string_view kPrintWord = "print";
constexpr std::string_view kReportWord = "report";

// A date written YYYY-MM-DD that the report can take: a valid date from
// 1582-10-15 to 9999-12-31, as the invoices' dates are taken.
std::optional<ReportDate> parseReportDate(std::string_view word) {
  // The length and both dashes are tested first, so the fixed offsets below stay inside the word.
  // An empty value, as from "--from=", ends here too.
  if (word.size() != 10 || word[4] != '-' || word[7] != '-') return std::nullopt;
  unsigned parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (word[i] < '0' || word[i] > '9') return std::nullopt;
      // "2024-03-15" gives 2024, 3 and 15. Signs and spaces were refused above, so the parts are
      // at most 9999, 99 and 99.
      parts[p] = parts[p] * 10 + static_cast<unsigned>(word[i] - '0');
    }
  }
  StoredDate stored;
  // The casts lose nothing: 9999 fits 16 signed bits and 99 fits 8 bits. Whether the month and day
  // exist is left to reportDate(), whose empty result becomes this function's own.
  stored.year = static_cast<std::int16_t>(parts[0]);
  stored.month = static_cast<std::uint8_t>(parts[1]);
  stored.day = static_cast<std::uint8_t>(parts[2]);
  return reportDate(stored);
}

// Walks the words once, filling `line`; stops at the first error or at
// --help or --version.
class Parser {
 public:
  // The words are held as a view, and format_ and codePage_ point into them, so the caller's array
  // and strings must outlive parse(). The environment's value may be null.
  Parser(std::span<const char* const> words, const char* codePageVariable)
      : words_(words), codePageVariable_(codePageVariable) {}

  // The loop has no step of its own: next_ moves on here, and again in value() when an option
  // takes the following word. It ends when the words run out or done() becomes true, so the first
  // error is the one reported.
  CommandLine parse() {
    bool optionsEnded = false;
    bool commandSeen = false;
    for (next_ = 0; next_ < words_.size() && !done();) {
      const std::string_view word = words_[next_++];
      // After the first "--" a word with a dash is no longer an option, though a command word
      // still counts. A second "--" then falls through to the unexpected argument, as does a lone
      // "-", which is too short for the option test below.
      if (!optionsEnded && word == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
        option(word);
      } else if (!commandSeen &&
                 (word == kExportWord || word == kCheckWord || word == kPrintWord || word == kReportWord)) {
        // One command word is taken. A second one, as in "export check", fails the test above and
        // is reported as unexpected.
        commandSeen = true;
        line_.command = word == kExportWord   ? Command::kExport
                        : word == kCheckWord  ? Command::kCheck
                        : word == kReportWord ? Command::kReport
                                              : Command::kPrint;
      } else {
        fail("unexpected argument '" + std::string(word) + "'");
      }
    }
    // The remaining steps need the final command, which may come after its options, as in
    // "--format csv export". Each is skipped once done() is true, so --help works even when the
    // environment names a bad code page. checkReportOptions() must run before
    // checkExportOptions(): it takes away the options the report shares with the export, which
    // would otherwise be refused as the export's own.
    if (!done() && format_) takeFormat(*format_);
    if (!done()) takeCodePage();
    if (!done()) checkOptionsBelong();
    if (!done()) checkReportOptions();
    if (!done()) checkExportOptions();
    // The choice is kept once for the viewer and print and copied here for the export, after all
    // words are read, so the last --card-numbers counts wherever it stood.
    line_.exportOptions.cardNumbers = line_.cardNumbers;
    return line_;
  }

 private:
  // Help, version and a usage error all replace the command, so this one field also tells the loop
  // and the later steps to stop.
  bool done() const { return line_.command == Command::kHelp || line_.command == Command::kVersion || failed(); }
  bool failed() const { return line_.command == Command::kUsageError; }

  // Overwrites the command, so code that still needs the command the user gave must read it before
  // calling this.
  void fail(std::string why) {
    line_.command = Command::kUsageError;
    line_.error = std::move(why);
  }

  // The --format value, for the command given: the last one given.
  void takeFormat(std::string_view format) {
    // The same word can be good for one command and bad for another: "jsonl" suits export and
    // check but not report. As this runs once, on the last value given, an earlier unknown format
    // is passed over without an error.
    if (line_.command == Command::kExport) {
      if (format == "csv") {
        line_.exportOptions.format = ExportFormat::kCsv;
      } else if (format == "jsonl") {
        line_.exportOptions.format = ExportFormat::kJsonl;
      } else if (format == "sqlite") {
        line_.exportOptions.format = ExportFormat::kSqlite;
      } else if (format == "postgres") {
        line_.exportOptions.format = ExportFormat::kPostgres;
      } else if (format == "xlsx") {
        line_.exportOptions.format = ExportFormat::kXlsx;
      } else {
        fail("unknown export format '" + std::string(format) + "' (csv, jsonl, sqlite, xlsx or postgres)");
      }
    } else if (line_.command == Command::kCheck) {
      if (format == "text") {
        line_.checkFormat = CheckFormat::kText;
      } else if (format == "jsonl") {
        line_.checkFormat = CheckFormat::kJsonl;
      } else {
        fail("unknown check format '" + std::string(format) + "' (text or jsonl)");
      }
    } else if (line_.command == Command::kReport) {
      if (format == "text") {
        line_.reportOptions.format = ReportFormat::kText;
      } else if (format == "html") {
        line_.reportOptions.format = ReportFormat::kHtml;
      } else {
        fail("unknown report format '" + std::string(format) + "' (text or html)");
      }
    } else {
      // Reached by the viewer and print, which have no choice of format: the option is refused
      // even when its value would suit another command.
      fail("--format belongs to the export, check and report commands");
    }
  }

  // The code page: the last --code-page given, else the environment's.
  void takeCodePage() {
    std::string from = "--code-page";
    std::string_view word;
    // An option on the command line wins over the environment, and the environment's value is then
    // not even parsed. A variable that is unset or empty counts as not given, and line_.codePage
    // keeps the value it started with.
    if (codePage_) {
      word = *codePage_;
    } else if (codePageVariable_ != nullptr && *codePageVariable_ != '\0') {
      from = "TESSELINK_CODE_PAGE";
      word = codePageVariable_;
    } else {
      return;
    }
    const std::string accepted =
        "; accepted: " + std::string(kNamedCodePages) + " or another single-byte DOS code page iconv holds";
    // Two different failures follow: a word that is no code page number, and a number whose table
    // cannot be loaded. Both messages end with the accepted pages, and the first also names where
    // the word came from, so that a bad environment variable is not looked for among the options.
    const std::optional<int> number = parseCodePageNumber(word);
    if (!number) return fail("invalid code page '" + std::string(word) + "' given to " + from + accepted);
    Result<CodePage> loaded = CodePage::load(*number);
    if (!loaded) return fail(loaded.status().message() + accepted);
    line_.codePage = std::move(loaded).value();
  }

  // Each command's own options, and print's choice of invoices.
  void checkOptionsBelong() {
    // Copied because fail() overwrites line_.command. Each test below returns at its first
    // failure, so one message is reported even if several options are out of place.
    const Command command = line_.command;
    if (encodingGiven_ && command != Command::kView && command != Command::kPrint) {
      return fail("--print-encoding belongs to the viewer and the print command");
    }
    if (line_.invoice && command != Command::kView && command != Command::kPrint) {
      return fail("--invoice belongs to the viewer and the print command");
    }
    if (line_.allInvoices && command != Command::kPrint) return fail("--all belongs to the print command");
    if (levelGiven_ && command != Command::kCheck) return fail("--level belongs to the check command");
    // The viewer, export and print all take this option, so the two commands that do not are
    // listed instead. The flag is tested rather than the value, which may equal the default.
    if (cardNumbersGiven_ && (command == Command::kCheck || command == Command::kReport)) {
      return fail("--card-numbers belongs to the viewer, the export and the print command");
    }
    if (line_.noMouse && command != Command::kView) return fail("--no-mouse belongs to the viewer");
    // From here on at least two directories were given. The viewer and print refuse that outright,
    // while the other commands go on to the search for duplicates.
    if (line_.storeDirectories.size() > 1) {
      // The viewer and print show one store; a second -C is no silent choice.
      if (command == Command::kView) return fail("the viewer reads one store: " + storeOptionTwice_ + " given twice");
      if (command == Command::kPrint) return fail("print reads one store: " + storeOptionTwice_ + " given twice");
      // Each directory is compared with those before it, by its text as typed. With A, B, A the
      // third is found equal to the first, and the message names A.
      for (std::size_t i = 0; i < line_.storeDirectories.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
          if (line_.storeDirectories[i] == line_.storeDirectories[j]) {
            return fail("store directory '" + line_.storeDirectories[i] + "' given twice");
          }
        }
      }
    }
    if (command != Command::kPrint) return;
    // For print exactly one of the two choices must be made: both together are refused here, and
    // neither on the next line.
    if (line_.invoice && line_.allInvoices) return fail("print takes --invoice or --all, not both");
    if (!line_.invoice && !line_.allInvoices) return fail("print needs --invoice N, --invoice '#P' or --all");
  }

  // The report's own options, and --output and --force, which it shares
  // with the export: handed to the report's options.
  void checkReportOptions() {
    // periodGiven_ holds the first of the two options met, so the message names the one the user
    // typed first. Null means that neither was given.
    if (periodGiven_ && line_.command != Command::kReport)
      return fail(periodGiven_ + std::string(" belongs to the report command"));
    if (line_.command != Command::kReport) return;
    ReportOptions& report = line_.reportOptions;
    ExportOptions& exported = line_.exportOptions;
    // The words were stored in the export's options while the command was still unknown. Moving
    // them out, not copying, leaves the export's fields empty, so checkExportOptions() does not
    // then refuse the report's --output or --force.
    report.outputFile = std::exchange(exported.outputFile, {});
    report.replace = std::exchange(exported.replace, false);
    // With "report --output r.html --bom" the first option noted is --output, which the report
    // takes, so --bom replaces it and checkExportOptions() refuses that one. With --output alone
    // the replacement is empty and nothing is refused. A first option the report does not share
    // stays as it is.
    if (firstExportOption_ == "--output" || firstExportOption_ == "--force") firstExportOption_ = reportExportOption_;
    if (report.replace && report.outputFile.empty()) return fail("--force belongs to --output");
    // Either end of the period may be left open. Equal dates pass and give a period of one day,
    // because both ends are inclusive.
    if (report.period.from && report.period.to && *report.period.to < *report.period.from) {
      fail("--to " + isoDateText(*report.period.to) + " is before --from " + isoDateText(*report.period.from));
    }
  }

  // The export's options make sense only together: a database goes to a
  // file, and only a database does.
  void checkExportOptions() {
    const ExportOptions& options = line_.exportOptions;
    // Any export option left at this point stops the other commands. The report's shared options
    // are already gone from firstExportOption_, but with check, print or the viewer --output and
    // --force are refused here too.
    if (!firstExportOption_.empty() && line_.command != Command::kExport) {
      return fail(firstExportOption_ + " belongs to the export command");
    }
    // Sqlite and xlsx need a file, and csv, jsonl and postgres must not have one. Once this chain
    // is passed, a file name is present exactly when the format is one of the first two.
    if (options.format == ExportFormat::kSqlite) {
      if (options.outputFile.empty()) return fail("--format sqlite needs --output FILE");
      if (rowsGiven_) return fail("--rows does not go with --format sqlite, whose database holds both");
    } else if (options.format == ExportFormat::kXlsx) {
      if (options.outputFile.empty()) return fail("--format xlsx needs --output FILE");
      if (rowsGiven_) return fail("--rows does not go with --format xlsx, whose workbook holds both");
    } else if (!options.outputFile.empty()) {
      return fail("--output belongs to --format sqlite and xlsx (csv, jsonl and postgres go to standard output)");
    }
    // Sqlite and xlsx have a file by now, so this catches --force with a format that goes to
    // standard output.
    if (options.replace && options.outputFile.empty()) return fail("--force belongs to --output");
    if (options.format != ExportFormat::kCsv) {
      // The flag, not the value, is tested: "--delimiter ," with jsonl is refused although the
      // comma is the default anyway.
      if (delimiterGiven_) return fail("--delimiter belongs to --format csv");
      if (options.byteOrderMark) return fail("--bom belongs to --format csv");
    }
    if (options.update && options.format != ExportFormat::kSqlite) return fail("--update belongs to --format sqlite");
    // The two contradict each other: --force replaces the whole file, while --update keeps the
    // other stores in it.
    if (options.update && options.replace) return fail("--update and --force do not go together");
    if (options.storeColumn && (options.format == ExportFormat::kSqlite || options.format == ExportFormat::kPostgres)) {
      return fail("--store-column belongs to --format csv, jsonl and xlsx (the databases always name the store)");
    }
    if (options.format == ExportFormat::kPostgres && rowsGiven_) {
      return fail("--rows does not go with --format postgres, whose script loads both");
    }
    // The schema's name is checked when the option was given, so a given but empty name still
    // reaches the test below. For any other format the option itself is the error, whatever the
    // name.
    if (!schemaGiven_) return;
    if (options.format != ExportFormat::kPostgres) return fail("--schema belongs to --format postgres");
    // The name reaches SQL quoted; what PostgreSQL cannot hold is refused here.
    if (const auto fault = postgresIdentifierFault(options.schema)) return fail("invalid --schema: " + *fault);
  }

  // Notes the first of the export's own options met, for the message when
  // there is no export.
  void exportOption(std::string_view word) {
    // Cuts off a joined value, so "--rows=lines" is noted as "--rows". Without a "=" find() gives
    // npos and the whole word is kept.
    const std::string_view name = word.substr(0, word.find('='));
    if (firstExportOption_.empty()) firstExportOption_ = name;
    // The first of the export's options the report does not share.
    if (reportExportOption_.empty() && name != "--output" && name != "--force") reportExportOption_ = name;
  }

  void option(std::string_view word) {
    if (word == "-h" || word == "--help") {
      // Keeps the command seen so far, so that "export --help" can show the export's help, while
      // "--help export" stops before the command word is read. Words after --help are not looked
      // at.
      line_.helpCommand = line_.command;
      line_.command = Command::kHelp;
    } else if (word == "--version") {
      // The version is the program's alone, and takes no other word after it.
      if (next_ < words_.size())
        return fail("unexpected argument '" + std::string(words_[next_]) + "' after --version");
      line_.command = Command::kVersion;
    } else if (word == "-r" || word == "--read-only") {
      line_.readOnly = true;
    } else if (const auto dir = value(word, "-C", "--store")) {
      // An empty result from value() means that the word is another option, and the chain goes on
      // without having used up a word. A missing value comes back as an empty text with the error
      // already set, so each branch tests failed() first; otherwise the empty text would be stored
      // or would replace the message.
      if (failed()) return;
      if (dir->empty()) return fail("empty store directory given to " + std::string(word));
      // storeDirectory ends up as the last directory given, and storeDirectories holds all of them
      // in the order given.
      line_.storeDirectory = *dir;
      line_.storeDirectories.emplace_back(*dir);
      // Keeps the option as the user spelt it, without a joined value: "--store=DIR" is cut to its
      // 7 characters and "-CDIR" to 2. It is set at the second directory and not changed by a
      // third.
      if (line_.storeDirectories.size() == 2) storeOptionTwice_ = word.substr(0, word.starts_with("--") ? 7 : 2);
    } else if (const auto given = value(word, "", "--format")) {
      if (failed()) return;
      // Kept unread until the command is known; takeFormat() then judges it.
      format_ = given;
    } else if (const auto invoice = value(word, "-n", "--invoice")) {
      if (failed()) return;
      line_.invoice = parseInvoiceSelector(*invoice);
      if (!line_.invoice) {
        fail("invalid invoice '" + std::string(*invoice) + "' (a number, or '#' and a position from 1 to 65535)");
      }
    } else if (const auto codePage = value(word, "", "--code-page")) {
      if (failed()) return;
      codePage_ = codePage;
    } else if (const auto from = value(word, "", "--from")) {
      if (failed()) return;
      periodDate(word, *from, line_.reportOptions.period.from);
    } else if (const auto to = value(word, "", "--to")) {
      if (failed()) return;
      periodDate(word, *to, line_.reportOptions.period.to);
    } else if (word == "--no-mouse") {
      line_.noMouse = true;
    } else if (word == "--all") {
      line_.allInvoices = true;
    } else if (const auto encoding = value(word, "", "--print-encoding")) {
      if (failed()) return;
      // Notes that the option was given, because the stored encoding cannot tell an explicit
      // default from none; checkOptionsBelong() needs the difference.
      encodingGiven_ = true;
      if (*encoding == "utf-8") {
        line_.printEncoding = PrintEncoding::kUtf8;
      } else if (*encoding == "store" || *encoding == "cp437") {
        line_.printEncoding = PrintEncoding::kCp437;
      } else {
        fail("unknown print encoding '" + std::string(*encoding) + "' (utf-8, store or cp437)");
      }
    } else if (const auto schema = value(word, "", "--schema")) {
      if (failed()) return;
      // Called before the value is judged, as for the other export options that take a value, so
      // the option is noted in the order typed.
      exportOption(word);
      schemaGiven_ = true;
      line_.exportOptions.schema = *schema;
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
    } else if (const auto level = value(word, "", "--level")) {
      if (failed()) return;
      levelGiven_ = true;
      if (*level == "error") {
        line_.checkLevel = FindingLevel::kError;
      } else if (*level == "warning") {
        line_.checkLevel = FindingLevel::kWarning;
      } else if (*level == "notice") {
        line_.checkLevel = FindingLevel::kNotice;
      } else {
        fail("unknown level '" + std::string(*level) + "' (error, warning or notice)");
      }
    } else if (const auto numbers = value(word, "", "--card-numbers")) {
      if (failed()) return;
      cardNumbersGiven_ = true;
      if (*numbers == "last4") {
        line_.cardNumbers = CardNumbers::kLastFour;
      } else if (*numbers == "full") {
        line_.cardNumbers = CardNumbers::kFull;
      } else {
        fail("unknown card numbers '" + std::string(*numbers) + "' (last4 or full)");
      }
    } else if (const auto file = value(word, "", "--output")) {
      if (failed()) return;
      exportOption(word);
      // An empty name must stop here, since the later checks read an empty outputFile as no
      // --output at all.
      if (file->empty()) return fail("empty file name given to " + std::string(word));
      line_.exportOptions.outputFile = *file;
    } else if (word == "--force") {
      exportOption(word);
      line_.exportOptions.replace = true;
    } else if (const auto delimiter = value(word, "", "--delimiter")) {
      if (failed()) return;
      exportOption(word);
      delimiterGiven_ = true;
      // The whole value is compared, so ",," is refused and taking the first character is within
      // bounds. Tab is given by its name.
      if (*delimiter == "," || *delimiter == ";") {
        line_.exportOptions.delimiter = (*delimiter)[0];
      } else if (*delimiter == "tab") {
        line_.exportOptions.delimiter = '\t';
      } else {
        fail("unknown delimiter '" + std::string(*delimiter) + "' (',', ';' or tab)");
      }
    } else if (word == "--bom") {
      exportOption(word);
      line_.exportOptions.byteOrderMark = true;
    } else if (word == "--update") {
      exportOption(word);
      line_.exportOptions.update = true;
    } else if (word == "--store-column") {
      exportOption(word);
      line_.exportOptions.storeColumn = true;
    } else {
      fail("unknown option '" + std::string(word) + "'");
    }
  }

  // --from or --to (`word`) with the date `text`.
  void periodDate(std::string_view word, std::string_view text, std::optional<ReportDate>& date) {
    const std::string_view name = word.substr(0, word.find('='));
    // Points at a literal, so it stays valid without a copy. A second --from or --to leaves it
    // unchanged, while the date stored for that option is replaced.
    if (periodGiven_ == nullptr) periodGiven_ = name == "--from" ? "--from" : "--to";
    date = parseReportDate(text);
    if (!date) fail("invalid date '" + std::string(text) + "' given to " + std::string(name) + " (YYYY-MM-DD)");
  }

  // The value of an option spelt `shortName` (may be "") or `longName`:
  // joined to the word ("-CDIR", "--store=DIR") or the next word. Nothing
  // when `word` is neither option; a missing value is an error.
  std::optional<std::string_view> value(std::string_view word, std::string_view shortName, std::string_view longName) {
    std::string_view joined;
    // A short option is matched by its beginning, so "-n12" gives "12". For a bare "-n" the joined
    // part is empty and the value is the next word.
    if (!shortName.empty() && word.starts_with(shortName)) {
      joined = word.substr(shortName.size());
    } else if (word.starts_with(longName) && word.size() > longName.size() && word[longName.size()] == '=') {
      // Returned at once, even when empty: "--store=" is an explicit empty value and must not take
      // the next word. Each caller decides whether empty is allowed.
      return word.substr(longName.size() + 1);
    } else if (word != longName) {
      return std::nullopt;
    }
    if (!joined.empty()) return joined;
    // The next word is used whatever it looks like, so in "--output --force" the file is named
    // "--force". Moving next_ on keeps the main loop from reading that word again as an argument.
    if (next_ < words_.size()) return std::string_view(words_[next_++]);
    fail("option '" + std::string(word) + "' needs a value");
    // An engaged but empty result, unlike std::nullopt: the option was recognised, so the caller's
    // chain must stop here and look at failed().
    return std::string_view();
  }

  std::span<const char* const> words_;
  const char* codePageVariable_;
  std::optional<std::string_view> codePage_;  // the last --code-page given
  std::size_t next_ = 0;
  CommandLine line_;
  std::optional<std::string_view> format_;  // the last --format given
  // This and the other ...Given_ flags record that an option was typed. The values in line_ cannot
  // show it, because an option may be given with its default value.
  bool encodingGiven_ = false;
  // The first export option met, by name without its value; checkReportOptions() may replace it or
  // empty it before checkExportOptions() reads it.
  std::string firstExportOption_;
  std::string reportExportOption_;
  const char* periodGiven_ = nullptr;  // the first of --from and --to given
  bool schemaGiven_ = false;
  bool rowsGiven_ = false;
  bool delimiterGiven_ = false;
  // The spelling of the second -C or --store, for the message of a command
  // that reads one store.
  std::string storeOptionTwice_;
  bool levelGiven_ = false;
  bool cardNumbersGiven_ = false;
};

}  // namespace

// Reads "N" as an invoice number and "#P" as a position in the file. Anything but digits after the
// optional "#" gives nothing, including a sign, a space or an empty word. Leading zeros are
// accepted, so "007" is 7.
std::optional<InvoiceSelector> parseInvoiceSelector(std::string_view word) {
  const bool position = word.starts_with('#');
  const std::string_view digits = position ? word.substr(1) : word;
  // The highest value for each kind. Numbers go up to the largest 32-bit value, which makes the
  // narrowing cast at the end exact.
  const std::uint64_t most = position ? 65535 : 4294967295u;
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char digit : digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    // Since value is at most 4294967295 before each step, the product stays far below the 64-bit
    // limit, and a long run of digits is refused before it can overflow. "#65536" reaches 6553,
    // then 65536, and is turned away.
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > most) return std::nullopt;  // [0, most] after every step
  }
  // Positions count from 1, so "#0" names nothing; a plain "0" is accepted as a number.
  if (position && value == 0) return std::nullopt;
  return InvoiceSelector{position ? InvoiceSelector::Kind::kPosition : InvoiceSelector::Kind::kNumber,
                         static_cast<std::uint32_t>(value)};
}

// A new parser for each call, so no state passes from one call to the next. The result's command
// tells the caller whether to run, show a text or report the error.
CommandLine parseCommandLine(std::span<const char* const> words, const char* codePageVariable) {
  return Parser(words, codePageVariable).parse();
}

namespace {

// The commands a piece of the help belongs to.
enum HelpOf : unsigned { kOfView = 1, kOfExport = 2, kOfCheck = 4, kOfPrint = 8, kOfReport = 16, kOfAll = 31 };

// `of` is a sum of HelpOf bits. A piece marked for the viewer alone appears in the whole help but
// in no command's own help, since helpOf() never returns kOfView by itself.
struct HelpPiece {
  unsigned of;
  std::string_view text;
};

// Each command's forms, every line after the first indented under it.
constexpr HelpPiece kForms[] = {
    {kOfView,
     "tesselink [-C DIR] [-r] [-n N | -n '#P'] [--print-encoding utf-8|cp437]\n"
     "          [--card-numbers last4|full] [--no-mouse]\n"},
    {kOfExport,
     "tesselink export [--format csv|jsonl] [--rows lines|invoices]\n"
     "                 [--delimiter ','|';'|tab] [--bom]\n"
     "                 [--card-numbers last4|full] [--store-column] [-C DIR]\n"
     "tesselink export --format sqlite --output FILE [--force] [--update]\n"
     "                 [--card-numbers last4|full] [-C DIR]\n"
     "tesselink export --format xlsx --output FILE [--force] [--store-column]\n"
     "                 [--card-numbers last4|full] [-C DIR]\n"
     "tesselink export --format postgres [--schema NAME]\n"
     "                 [--card-numbers last4|full] [-C DIR]\n"},
    {kOfCheck, "tesselink check [--format text|jsonl] [--level LEVEL] [-C DIR]\n"},
    {kOfPrint,
     "tesselink print [-C DIR] (--invoice N | --invoice '#P' | --all)\n"
     "                [--print-encoding utf-8|cp437]\n"
     "                [--card-numbers last4|full]\n"},
    {kOfReport,
     "tesselink report [-C DIR] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
     "                 [--format text|html] [--output FILE [--force]]\n"},
    {kOfView, "tesselink --help | --version\n"},
};

// What each command does, each piece one paragraph.
constexpr HelpPiece kParagraphs[] = {
    {kOfView,
     "Shows the invoices of the store whose files (QZSALES.DAT, QZ.CNF, CAT.nnn)\n"
     "are in the current directory, on an 80x25 text screen (80x24 serves too).\n"
     "The store's files are only ever read. Keys:\n"
     "  PgDn, PgUp            the next and the previous invoice\n"
     "  Ctrl-Home, Ctrl-End   the first and the last invoice (or Ctrl-PgUp, -PgDn)\n"
     "  F5, Ctrl-G            go to an invoice by its number, or #P by its position\n"
     "  F3, Ctrl-F            find a text; Shift-F3 finds it again\n"
     "  F4                    the store's totals per month (Esc while it counts\n"
     "                        cancels)\n"
     "  Up, Down, Left, Right, Home, End, a letter\n"
     "                        move the bar through the invoice's item lines\n"
     "  Enter                 the item's name, price and note\n"
     "  F2                    print the invoice through lp (a print that fails is\n"
     "                        told in a window)\n"
     "  F1                    the keys and options; Ctrl-L redraws the screen\n"
     "  Esc, F10              leave\n"
     "The mouse: the wheel moves the bar, a click on a line moves the bar there, a\n"
     "click on the bar's line or a double click opens the item, a click on a\n"
     "[KEY] label acts as the key, and a click closes a window. Shift and drag\n"
     "still selects text in xterm, VTE terminals and tmux.\n"},
    {kOfExport,
     "export writes every invoice to standard output as CSV (RFC 4180: a header\n"
     "row, then a row per invoice line, or per invoice with --rows invoices) or\n"
     "as JSON lines (an object per invoice), or into a new SQLite database FILE\n"
     "with the tables invoices, lines, items and categories, or into a new Excel\n"
     "workbook FILE with the sheets Invoices, Lines, Items and Summary. A\n"
     "damaged store is exported as far as it can be read, mended as the viewer\n"
     "mends it, and each kind of damage patched is told on standard error, one\n"
     "line each.\n"},
    {kOfCheck,
     "check writes what is damaged or odd in the store, one finding per line\n"
     "(FILE[:POSITION]: LEVEL: CODE: [invoice N: ]MESSAGE), then a summary line;\n"
     "man tesselink explains every code. It exits with 0 when no finding is\n"
     "above notice level and with 1 when one is.\n"},
    {kOfReport,
     "report sums the store's invoices as the invoice screen shows them: the\n"
     "dates covered, the totals in all, per month (with a bar each), the tax per\n"
     "state, the totals per payment kind, the ten items that sold most and the\n"
     "invoices whose total is not subtotal plus tax; as text in 80 columns or as\n"
     "one HTML file with charts that prints on A4 and Letter.\n"},
    {kOfPrint,
     "print writes the printed page of the chosen invoices to standard output,\n"
     "the bytes F2 hands to lp, each page ended by a form feed: for a file, for\n"
     "'lp -d PRINTER', or for a text-to-PDF filter.\n"},
};

// The pieces are shown in this order, and some carry on the text of the one before, as the note on
// a repeated -C does, so they must stay together. The report and the export each have their own
// --output and --force; the whole help shows both pairs.
constexpr HelpPiece kOptions[] = {
    {kOfAll, "  -C DIR, --store DIR  use the store in DIR instead of the current directory\n"},
    {kOfExport | kOfCheck,
     "                       (export and check: given again, every store named,\n"
     "                       in that order)\n"},
    {kOfView,
     "  -r, --read-only      view a store whose files can be read but not written\n"
     "                       (read-only media or mount, another user's files); by\n"
     "                       default such a file counts as missing, as it does for\n"
     "                       the store's own programs. The commands read so always.\n"},
    {kOfView | kOfPrint,
     "  -n N, --invoice N    open on (print: print) the first invoice whose number\n"
     "                       is N, or with '#P' the invoice at position P (from 1)\n"},
    {kOfPrint, "  --all                print every invoice, in the file's order\n"},
    {kOfExport | kOfCheck | kOfReport,
     "  --format FORMAT      export as csv (the default), jsonl, sqlite, xlsx or\n"
     "                       postgres; check as text (the default) or jsonl; report\n"
     "                       as text (the default) or html\n"},
    {kOfReport,
     "  --from DATE, --to DATE\n"
     "                       report only the invoices dated from DATE, to DATE\n"
     "                       (YYYY-MM-DD, inclusive); undated ones are left out\n"
     "  --output FILE        write the report into FILE, made under a temporary\n"
     "                       name and put in place when complete\n"
     "  --force              replace FILE when it exists\n"},
    {kOfCheck,
     "  --level LEVEL        write only the findings of LEVEL and above: error,\n"
     "                       warning or notice (the default, every finding); the\n"
     "                       summary still counts them all\n"},
    {kOfExport,
     "  --rows ROWS          export a row per invoice line (lines, the default) or\n"
     "                       per invoice (invoices)\n"
     "  --delimiter D        the CSV's field delimiter: ',' (the default), ';' (for\n"
     "                       spreadsheets set to a decimal comma) or tab\n"
     "  --bom                begin the CSV with the UTF-8 byte order mark, so that\n"
     "                       Excel reads its texts as UTF-8\n"},
    {kOfView | kOfExport | kOfPrint,
     "  --card-numbers HOW   last4 (the default: every other digit as *) or full,\n"
     "                       in the export and on the printed page alike\n"},
    {kOfExport,
     "  --output FILE        the database or workbook file to make; made under a\n"
     "                       temporary name and put in place when complete\n"
     "  --force              replace FILE when it exists\n"
     "  --update             replace only the stores named in FILE (made when it\n"
     "                       is not there), in one transaction, keeping the rest\n"
     "  --store-column       a first column store, the directory as given, even\n"
     "                       for one store (with several it is always there)\n"
     "  --schema NAME        the schema the postgres script loads into (public)\n"},
    {kOfView,
     "  --no-mouse           leave the terminal's mouse to the terminal (as does\n"
     "                       TESSELINK_NO_MOUSE=1 in the environment)\n"},
    {kOfView | kOfPrint,
     "  --print-encoding E   how F2 and print write the store's texts: utf-8 (the\n"
     "                       default, what spoolers such as CUPS read) or store\n"
     "                       (the store's own bytes in its code page, for a raw\n"
     "                       printer queue; cp437 is another name for it)\n"},
    {kOfAll,
     "  --code-page CP       the code page of the store's texts: 437 (the default,\n"
     "                       the US PC set), 850, 852, 857, 858, 860, 861, 863,\n"
     "                       865, 866 or another DOS code page (as does\n"
     "                       TESSELINK_CODE_PAGE=CP in the environment)\n"},
    {kOfAll, "  -h, --help           show this help and exit (after a command, its own)\n"},
    {kOfView, "  --version            show the version and exit\n"},
};

// Added to the end of every help text, a single command's included, so the statuses are described
// for all commands together.
constexpr std::string_view kExitStatuses =
    "Exit status: 0 when done; 1 when the sales file QZSALES.DAT cannot be opened,\n"
    "holds no invoice that --invoice names, or check finds more than notices;\n"
    "2 for a usage error, a store directory that cannot be entered or no usable\n"
    "terminal; 3 when the export, the check, print, the report, the help or the\n"
    "version cannot be written to standard output (closed, full, a closed pipe),\n"
    "or the export's database or the report's FILE cannot be made or exists;\n"
    "4 when the export was written but the store is damaged (what was patched is\n"
    "on standard error).\n";

// The viewer has no help of its own: it falls to the default, as do the values that are not
// commands, and gets the whole help.
unsigned helpOf(Command command) {
  switch (command) {
    case Command::kExport: return kOfExport;
    case Command::kCheck: return kOfCheck;
    case Command::kPrint: return kOfPrint;
    case Command::kReport: return kOfReport;
    default: return kOfAll;
  }
}

}  // namespace

std::string usageText(Command command) {
  const unsigned of = helpOf(command);
  // The whole help shows every piece; a command's own help those that
  // belong to it.
  const auto shown = [of](const HelpPiece& piece) { return of == kOfAll || (piece.of & of) != 0; };
  // Being empty is also the sign, below, that the first usage line is still to come, so nothing
  // may be added before the forms.
  std::string text;
  for (const HelpPiece& form : kForms) {
    if (!shown(form)) continue;
    // Goes through the form line by line, each with its newline. Text after the last newline would
    // be dropped, so every form has to end with one.
    for (std::size_t start = 0, end; (end = form.text.find('\n', start)) != std::string_view::npos; start = end + 1) {
      // Both strings are seven characters wide, so later lines stand under the first. "Usage: " is
      // written once for the whole text, not once per form.
      text += text.empty() ? "Usage: " : "       ";
      text += form.text.substr(start, end + 1 - start);
    }
  }
  for (const HelpPiece& paragraph : kParagraphs) {
    if (!shown(paragraph)) continue;
    // Each paragraph gets a blank line before it. The options below get one for the whole group,
    // as they form a single list.
    text += '\n';
    text += paragraph.text;
  }
  text += '\n';
  for (const HelpPiece& option : kOptions) {
    if (shown(option)) text += option.text;
  }
  text += '\n';
  text += kExitStatuses;
  return text;
}

// The build has to define the macro as a quoted string, since it is joined to the text here.
std::string versionText() { return std::string("tesselink ") + TESSELINK_VERSION + "\n"; }

}  // namespace tesselink

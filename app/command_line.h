// The program's command line, in the manner of Debian tools:
//
//   tesselink [-r | --read-only] [-C DIR | --store DIR] [-n N | --invoice N]
//             [--print-encoding utf-8|cp437] [--no-mouse] the viewer, opening on invoice N
//   tesselink export [--format csv|jsonl] [--rows lines|invoices]
//                    [--card-numbers last4|full] [--store-column] [-C DIR]...
//                                                         the stores' invoices on standard output
//   tesselink export --format sqlite --output FILE [--force | --update]
//                    [--card-numbers last4|full] [-C DIR]...
//                                                         the stores as a new SQLite database, or
//                                                         brought up to date in one
//   tesselink check [--format text|jsonl] [-C DIR]...     the stores' findings on standard output
//   tesselink report [-C DIR]... [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//                    [--format text|html] [--output FILE [--force]]
//                                                         the stores' figures as text or HTML
//   tesselink print [-C DIR] (--invoice N | --invoice '#P' | --all)
//                   [--print-encoding utf-8|cp437]        printout pages on standard output
//   tesselink --help | -h                            the usage, on standard output
//
// Every command (and the viewer) takes --code-page CP, the code page of the
// store's texts; TESSELINK_CODE_PAGE in the environment gives the default,
// and the option wins.
//   tesselink --version                              the version, on standard output
//
// An option's value may follow it as the next word or joined to it
// ("-CDIR", "--store=DIR", "--format=jsonl", "-n1001", "--invoice=#5").
// The subcommand word is the first word that is not an option, so "-C DIR"
// may stand before or after it; "--" ends the options. --help and --version
// act as soon as they are met, as in GNU getopt's tools, so what follows
// them is not looked at. Given twice, an option keeps the last value,
// except -C: the export and the check read every store named (each
// directory once), and the viewer and print refuse a second one.
// --format takes the forms of the command it is given with, wherever it
// stands. The export's own options are usage errors without the export,
// and the export's --output (with --force) goes with --format sqlite and
// only with it; the report's --output takes either form.
#ifndef TESSELINK_APP_COMMAND_LINE_H_
#define TESSELINK_APP_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/exit_status.h"
#include "base/code_page.h"
#include "check/store_check.h"
#include "export/store_export.h"
#include "report/report_figures.h"
#include "viewer/printout.h"

namespace tesselink {

enum class Command {
  kView,        // the viewer, as started without arguments
  kExport,      // every invoice of the store to standard output or a database
  kCheck,       // every finding in the store to standard output
  kPrint,       // the printout pages of chosen invoices to standard output
  kReport,      // the store's figures as text or HTML, to standard output or a file
  kHelp,        // print usageText() to standard output, exit 0
  kVersion,     // print versionText() to standard output, exit 0
  kUsageError,  // print the error and where the help is to standard error, exit 2
};

// An invoice named on the command line: by its stored number ("10001"), or
// by its record's position counted from 1 ("#1" is the file's first).
struct InvoiceSelector {
  enum class Kind { kNumber, kPosition } kind;
  std::uint32_t value;

  friend bool operator==(const InvoiceSelector&, const InvoiceSelector&) = default;
};

// The invoice a word names: digits for a stored number (up to 4294967295),
// or '#' and digits for a position from 1 to 65535. Nothing for any other
// word.
std::optional<InvoiceSelector> parseInvoiceSelector(std::string_view word);

enum class ReportFormat { kText, kHtml };

// What the report command writes and where.
struct ReportOptions {
  ReportFormat format = ReportFormat::kText;
  ReportPeriod period;  // --from and --to
  // --output: the file to make (an OutputFile) instead of standard output,
  // and --force: whether an existing one may be replaced.
  std::string outputFile;
  bool replace = false;
};

struct CommandLine {
  Command command = Command::kView;
  // The store's directory from -C or --store; empty for the current one.
  // Given several times (the export and the check only): the last.
  std::string storeDirectory;
  // Every -C or --store in the order given; empty for the current
  // directory alone.
  std::vector<std::string> storeDirectories;
  // Only ever set by the export's options.
  ExportOptions exportOptions;
  // -r or --read-only: the viewer reads every store file that can be read,
  // including those it may not write. The export always reads so; the
  // option is let through there too.
  bool readOnly = false;
  // Only ever set by the report's options.
  ReportOptions reportOptions;
  // Only ever set by check's --format.
  CheckFormat checkFormat = CheckFormat::kText;
  // Only ever set by check's --level: the least level of the findings the
  // check writes (the summary counts every finding all the same).
  FindingLevel checkLevel = FindingLevel::kNotice;
  // --card-numbers, for the viewer's and print's pages and the export's
  // rows alike (exportOptions.cardNumbers holds the same).
  CardNumbers cardNumbers = CardNumbers::kLastFour;
  // For kHelp: the command whose help is asked for, the command given before
  // --help; kView (the whole help) when none was.
  Command helpCommand = Command::kView;
  // --invoice: the invoice the viewer opens on instead of the first, or the
  // one print prints; print's --all: every invoice in file order. Exactly
  // one of the two is given to print.
  std::optional<InvoiceSelector> invoice;
  bool allInvoices = false;
  // --no-mouse: the viewer leaves the terminal's mouse reports off, so that
  // the terminal's own selection works as without the viewer.
  bool noMouse = false;
  // How the printouts of the viewer and of print write the store's texts.
  PrintEncoding printEncoding = PrintEncoding::kUtf8;
  // --code-page, or TESSELINK_CODE_PAGE without it: the code page of the
  // store's texts, loaded; 437 when neither is given.
  CodePage codePage;
  // For kUsageError: one line without its end, naming the faulty word.
  std::string error;
};

// Parses the words after the program's name. `codePageVariable` is the
// value of TESSELINK_CODE_PAGE (nullptr or empty when it is not set): the
// code page when no --code-page is given. A code page that is not a number,
// or that is not a single-byte DOS code page this system's iconv holds, is a
// usage error that names the code pages accepted.
CommandLine parseCommandLine(std::span<const char* const> words, const char* codePageVariable = nullptr);

// The usage: the command forms, the options and the exit statuses. For
// kExport, kCheck and kPrint only that command's forms and options; for
// any other the whole help, with the viewer's keys.
std::string usageText(Command command = Command::kView);

// "tesselink VERSION\n", the version the build was made from.
std::string versionText();

}  // namespace tesselink

#endif  // TESSELINK_APP_COMMAND_LINE_H_

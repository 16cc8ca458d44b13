// The program's command line, in the manner of Debian tools:
//
//   tesselink [-C DIR | --store DIR] [-n N | --invoice N]
//                                                    the viewer, opening on invoice N
//   tesselink export [--format csv|jsonl] [-C DIR]   the store's invoices on standard output
//   tesselink --help | -h                            the usage, on standard output
//   tesselink --version                              the version, on standard output
//
// An option's value may follow it as the next word or joined to it
// ("-CDIR", "--store=DIR", "--format=jsonl", "-n1001", "--invoice=#5").
// The subcommand word is the first word that is not an option, so "-C DIR"
// may stand before or after it; "--" ends the options. --help and --version
// act as soon as they are met, as in GNU getopt's tools, so what follows
// them is not looked at. Given twice, -C, --format or --invoice keeps the
// last value.
#ifndef TESSELINK_APP_COMMAND_LINE_H_
#define TESSELINK_APP_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/exit_status.h"
#include "export/store_export.h"

namespace tesselink {

enum class Command {
  kView,        // the viewer, as started without arguments
  kExport,      // every invoice of the store to standard output
  kHelp,        // print usageText() to standard output, exit 0
  kVersion,     // print versionText() to standard output, exit 0
  kUsageError,  // print the error and usageText() to standard error, exit 2
};

// One invoice of the store as the command line names it: by its stored
// invoice number ("1001"), or by its place in the sales file counted from 1
// ("#5").
struct InvoiceSelector {
  enum class Kind { kNumber, kPosition } kind;
  std::uint32_t value;

  friend bool operator==(const InvoiceSelector&, const InvoiceSelector&) = default;
};

// The selector a word names: decimal digits alone, a number from 0 to
// 4,294,967,295 (leading zeros allowed); or '#' and digits, a place from 1
// to 65,535. Nothing for any other word (signs, blanks, an empty word, a
// value out of range).
std::optional<InvoiceSelector> parseInvoiceSelector(std::string_view word);

struct CommandLine {
  Command command = Command::kView;
  // The store's directory from -C or --store; empty for the current one.
  std::string storeDirectory;
  // Only ever set by export's --format.
  ExportFormat format = ExportFormat::kCsv;
  // The viewer's -n or --invoice: the invoice it opens on instead of the
  // first.
  std::optional<InvoiceSelector> invoice;
  // For kUsageError: one line without its end, naming the faulty word.
  std::string error;
};

// Parses the words after the program's name.
CommandLine parseCommandLine(std::span<const char* const> words);

// The usage: the command forms, the options and the exit statuses.
const char* usageText();

// "tesselink VERSION\n", the version the build was made from.
std::string versionText();

}  // namespace tesselink

#endif  // TESSELINK_APP_COMMAND_LINE_H_

// The program's command line, in the manner of Debian tools:
//
//   tesselink [-C DIR | --store DIR]         the viewer
//   tesselink export [--format csv|jsonl] [--rows lines|invoices]
//                    [--card-numbers last4|full] [-C DIR]
//                                            the store's invoices on standard output
//   tesselink export --format sqlite --output FILE [--force]
//                    [--card-numbers last4|full] [-C DIR]
//                                            the store as a new SQLite database
//   tesselink --help | -h                    the usage, on standard output
//   tesselink --version                      the version, on standard output
//
// An option's value may follow it as the next word or joined to it
// ("-CDIR", "--store=DIR", "--format=jsonl"). The subcommand word is the
// first word that is not an option, so "-C DIR" may stand before or after
// it; "--" ends the options. --help and --version act as soon as they are
// met, as in GNU getopt's tools, so what follows them is not looked at.
// Given twice, an option keeps the last value. The export's options are
// usage errors without the export, and --output (with --force) goes with
// --format sqlite and only with it.
#ifndef TESSELINK_APP_COMMAND_LINE_H_
#define TESSELINK_APP_COMMAND_LINE_H_

#include <span>
#include <string>

#include "app/exit_status.h"
#include "export/store_export.h"

namespace tesselink {

enum class Command {
  kView,        // the viewer, as started without arguments
  kExport,      // every invoice of the store to standard output or a database
  kHelp,        // print usageText() to standard output, exit 0
  kVersion,     // print versionText() to standard output, exit 0
  kUsageError,  // print the error and where the help is to standard error, exit 2
};

struct CommandLine {
  Command command = Command::kView;
  // The store's directory from -C or --store; empty for the current one.
  std::string storeDirectory;
  // Only ever set by the export's options.
  ExportOptions exportOptions;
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

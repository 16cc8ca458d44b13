// The program: the command line, then the viewer (or the print command) in
// the store's directory, or the export, the check or the report over every
// store named.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/exit_status.h"
#include "base/code_page.h"
#include "base/file_identity.h"
#include "base/output_writer.h"
#include "base/standard_streams.h"
#include "sales/store_pass.h"

using namespace tesselink;

namespace {

// Writes `text`, which is `what` ("the usage"), to standard output. A closed
// standard output, or one that fails (a full disk), is told on standard
// error and ends with kExitWriteFailed, as the GNU tools have it.
int writeToStandardOutput(const std::string& text, const char* what, const StandardStreams& streams) {
  if (streams.closed[STDOUT_FILENO]) {
    std::fprintf(stderr, "tesselink: cannot write %s: standard output is closed\n", what);
    return kExitWriteFailed;
  }
  OutputWriter output(STDOUT_FILENO, STDERR_FILENO, what, 0);
  output.buffer().append(text);
  return output.flush() ? kExitOk : kExitWriteFailed;
}

// What the command of `line` writes to standard output, for its messages;
// nullptr for the viewer, which writes none there, and for an export into
// a database or workbook file.
const char* standardOutputOf(const CommandLine& line) {
  switch (line.command) {
    case Command::kExport: return isFileForm(line.exportOptions.format) ? nullptr : "the export";
    case Command::kCheck: return "the check";
    case Command::kPrint: return "the printout";
    case Command::kReport: return line.reportOptions.outputFile.empty() ? "the report" : nullptr;
    default: return nullptr;
  }
}

// The file of the store listed in `files` that the descriptor `fd` (standard
// output or standard error) is, if any: what the command would write there
// would land in the store it reads (`tesselink export >> QZSALES.DAT`).
std::optional<FileIdentity> storeFileOf(int fd, const StoreFiles& files) {
  struct stat output {};
  if (::fstat(fd, &output) != 0) return std::nullopt;
  const std::vector<FileIdentity> store = files.identities();
  const FileIdentity* file = findIdentity(store, output.st_dev, output.st_ino);
  return file != nullptr ? std::optional<FileIdentity>(*file) : std::nullopt;
}

// A closed pipe and a file grown past the size limit (ulimit -f) are failed
// writes, told as such, for a command that writes its output: not a death
// by SIGPIPE or SIGXFSZ, which would say nothing (and leave a database half
// made).
void makeWriteSignalsFailedWrites() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

// Ends the run when standard error or the command's standard output is a
// file of a store listed in `stores`: kExitOk when neither is. Every command
// writes its messages (and the export its damage report) on standard
// error: one that is a store file (`2>> QZSALES.DAT`) is put on /dev/null
// at once, so that nothing reaches the store, and the run ends. Its
// message can go only to a terminal on standard output.
int refuseOutputsOnStores(const CommandLine& line, const std::vector<StoreFiles>& stores) {
  for (const StoreFiles& files : stores) {
    // With several stores the file is named with its store's directory.
    const auto named = [&](const FileIdentity& file) {
      return stores.size() > 1 ? storePath(files.directory(), file.name) : file.name;
    };
    if (const std::optional<FileIdentity> file = storeFileOf(STDERR_FILENO, files)) {
      const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (null >= 0) ::dup2(null, STDERR_FILENO);
      if (null > STDERR_FILENO) ::close(null);
      if (null < 0) ::close(STDERR_FILENO);
      if (::isatty(STDOUT_FILENO) == 1) {
        std::fprintf(stdout, "tesselink: standard error is %s of the store being read\n", named(*file).c_str());
        std::fflush(stdout);
      }
      return kExitWriteFailed;
    }
  }
  if (line.command == Command::kView || standardOutputOf(line) == nullptr) return kExitOk;
  for (const StoreFiles& files : stores) {
    if (const std::optional<FileIdentity> file = storeFileOf(STDOUT_FILENO, files)) {
      std::fprintf(stderr, "tesselink: standard output is %s of the store being read\n",
                   (stores.size() > 1 ? storePath(files.directory(), file->name) : file->name).c_str());
      return kExitWriteFailed;
    }
  }
  return kExitOk;
}

// Why the store directory `directory` cannot be entered, as chdir would
// say it; nothing when it can.
std::optional<std::string> unenterable(const std::string& directory) {
  struct stat entry {};
  if (::stat(directory.c_str(), &entry) != 0) return std::strerror(errno);
  if (!S_ISDIR(entry.st_mode)) return std::strerror(ENOTDIR);
  if (::access(directory.c_str(), X_OK) != 0) return std::strerror(errno);
  return std::nullopt;
}

// The export, the check or the report over every store named, each opened by its path
// from where the program started: every directory entered and listed
// before anything is written.
int runOnStores(const CommandLine& line) {
  std::vector<StoreFiles> stores;
  if (line.storeDirectories.empty()) stores.push_back(listStoreFiles("."));
  for (const std::string& directory : line.storeDirectories) {
    if (const std::optional<std::string> why = unenterable(directory)) {
      std::fprintf(stderr, "tesselink: cannot enter the store directory '%s': %s\n", directory.c_str(), why->c_str());
      return kExitUsage;
    }
    stores.push_back(listStoreFiles(directory));
  }
  if (const int refused = refuseOutputsOnStores(line, stores); refused != kExitOk) return refused;
  makeWriteSignalsFailedWrites();
  if (line.command == Command::kExport) return exportCommand(line, std::move(stores));
  if (line.command == Command::kReport) return reportCommand(line, std::move(stores));
  return checkCommand(line, std::move(stores));
}

}  // namespace

int main(int argc, char** argv) {
  StandardStreams streams;
  if (const Status opened = openClosedStandardStreams(streams); !opened) {
    std::fprintf(stderr, "tesselink: %s\n", opened.text().c_str());
    return kExitUsage;
  }
  const CommandLine line =
      parseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0),
                       std::getenv("TESSELINK_CODE_PAGE"));
  switch (line.command) {
    case Command::kHelp: return writeToStandardOutput(usageText(line.helpCommand), "the usage", streams);
    case Command::kVersion: return writeToStandardOutput(versionText(), "the version", streams);
    case Command::kUsageError:
      // One line naming the fault and where the usage is, as GNU tools say it.
      std::fprintf(stderr, "tesselink: %s\nTry 'tesselink --help'.\n", line.error.c_str());
      return kExitUsage;
    case Command::kView:
    case Command::kExport:
    case Command::kCheck:
    case Command::kPrint:
    case Command::kReport: break;
  }
  // Before any store text is read.
  useStoreCodePage(line.codePage);
  // What a command writes to standard output would go nowhere (the
  // descriptor is /dev/null's now): refused before any store file is opened.
  if (const char* what = standardOutputOf(line); what != nullptr && streams.closed[STDOUT_FILENO]) {
    std::fprintf(stderr, "tesselink: cannot write %s: standard output is closed\n", what);
    return kExitWriteFailed;
  }
  if (line.command == Command::kExport || line.command == Command::kCheck || line.command == Command::kReport) {
    return runOnStores(line);
  }
  // The viewer and print read one store, in its directory.
  if (!line.storeDirectory.empty() && ::chdir(line.storeDirectory.c_str()) != 0) {
    std::fprintf(stderr, "tesselink: cannot enter the store directory '%s': %s\n", line.storeDirectory.c_str(),
                 std::strerror(errno));
    return kExitUsage;
  }
  // The store's one listing, made before anything of the store is read:
  // the outputs are held to it first, then the command reads through it.
  std::vector<StoreFiles> stores;
  stores.push_back(listStoreFiles("."));
  if (const int refused = refuseOutputsOnStores(line, stores); refused != kExitOk) return refused;
  if (line.command == Command::kView) return viewCommand(line, std::move(stores.front()));
  makeWriteSignalsFailedWrites();
  return printCommand(line, std::move(stores.front()));
}

// The program: the command line, then the viewer (or the export, or the
// check, or the print command) in the store's directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/exit_status.h"

using namespace tesselink;

namespace {

// Which of the standard streams were closed when the program started.
struct StandardStreams {
  bool closed[3] = {};
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (0 for
// reading, 1 and 2 for writing) and notes which were. Runs before anything
// else is opened: a file opened while one of them is closed takes its
// number, and what the program writes to that stream would land in it, in
// a store file. False when /dev/null cannot be opened.
bool openClosedStandardStreams(StandardStreams& streams) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    streams.closed[fd] = true;
    // An open takes the lowest free number, and every lower one is open by now.
    const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened != fd) return false;
  }
  return true;
}

// Writes `text`, which is `what` ("the usage"), to standard output. A closed
// standard output, or one that fails (a full disk), is told on standard
// error and ends with kExitWriteFailed, as the GNU tools have it.
int writeToStandardOutput(const std::string& text, const char* what, const StandardStreams& streams) {
  std::string why;
  if (streams.closed[STDOUT_FILENO]) {
    why = "standard output is closed";
  } else if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    why = std::strerror(errno);
  } else {
    return kExitOk;
  }
  std::fprintf(stderr, "tesselink: cannot write %s: %s\n", what, why.c_str());
  return kExitWriteFailed;
}

// What the command of `line` writes to standard output, for its messages;
// nullptr for the viewer, which writes none there, and for an export into
// a database file.
const char* standardOutputOf(const CommandLine& line) {
  switch (line.command) {
    case Command::kExport: return line.exportOptions.format == ExportFormat::kSqlite ? nullptr : "the export";
    case Command::kCheck: return "the check";
    case Command::kPrint: return "the printout";
    default: return nullptr;
  }
}

}  // namespace

int main(int argc, char** argv) {
  StandardStreams streams;
  if (!openClosedStandardStreams(streams)) {
    std::fprintf(stderr, "tesselink: cannot open /dev/null for a closed standard stream: %s\n", std::strerror(errno));
    return kExitUsage;
  }
  const CommandLine line =
      parseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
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
    case Command::kPrint: break;
  }
  // What a command writes to standard output would go nowhere (the
  // descriptor is /dev/null's now): refused before any store file is opened.
  if (const char* what = standardOutputOf(line); what != nullptr && streams.closed[STDOUT_FILENO]) {
    std::fprintf(stderr, "tesselink: cannot write %s: standard output is closed\n", what);
    return kExitWriteFailed;
  }
  // A database file named relative to where the program started stays
  // there when the store's directory is entered.
  int startDirectory = AT_FDCWD;
  if (line.command == Command::kExport && !line.exportOptions.outputFile.empty() && !line.storeDirectory.empty()) {
    startDirectory = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (startDirectory < 0) {
      std::fprintf(stderr, "tesselink: cannot open the current directory: %s\n", std::strerror(errno));
      return kExitWriteFailed;
    }
  }
  // The store's files are named relative to the current directory.
  if (!line.storeDirectory.empty() && ::chdir(line.storeDirectory.c_str()) != 0) {
    std::fprintf(stderr, "tesselink: cannot enter the store directory '%s': %s\n", line.storeDirectory.c_str(),
                 std::strerror(errno));
    return kExitUsage;
  }
  switch (line.command) {
    case Command::kExport: return exportCommand(line, startDirectory);
    case Command::kCheck: return checkCommand(line);
    case Command::kPrint: return printCommand(line);
    default: return viewCommand(line);
  }
}

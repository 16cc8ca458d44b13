// The program: the command line, then the viewer (or the export) in the
// store's directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/invoice.h"
#include "app/store_export.h"
#include "app/viewer.h"
#include "screen/terminal_backend.h"
#include "screen/toolkit.h"
#include "store/category.h"
#include "store/file_stream.h"
#include "store/name_case.h"
#include "store/store_config.h"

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

// Whether `name`, in upper case, is the name of one of the store's files.
bool isStoreFileName(std::string_view name) {
  return name == kSalesFileName || name == kConfigFileName || isCategoryFileName(name);
}

// Says on standard error, once and before any screen is shown, which file
// is read for each store file that is missing under its own name and there
// under two or more names in other letter cases.
void sayCaseChoices() {
  for (const CaseChoice& choice : caseChoices(isStoreFileName)) {
    std::string others;
    for (std::size_t i = 1; i < choice.spellings.size(); ++i) {
      others += (i > 1 ? ", " : "") + choice.spellings[i];
    }
    std::fprintf(stderr, "tesselink: using %s for %s (also found: %s)\n", choice.spellings.front().c_str(),
                 choice.name.c_str(), others.c_str());
  }
}

int view(StoreAccess access) {
  // Without a sales file under any name the viewer's message stands alone.
  if (findStoreFile(kSalesFileName)) sayCaseChoices();
  // The terminal is not touched until the first key wait, so the message of
  // a missing sales file lands on the operator's own screen and stays there.
  TerminalBackend terminal;
  WindowToolkit toolkit(terminal);
  Viewer viewer(toolkit, access);
  return viewer.run();
}

}  // namespace

int main(int argc, char** argv) {
  StandardStreams streams;
  if (!openClosedStandardStreams(streams)) {
    std::fprintf(stderr, "tesselink: cannot open /dev/null for a closed standard stream: %s\n",
                 std::strerror(errno));
    return kExitUsage;
  }
  const CommandLine line =
      parseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (line.command) {
    case Command::kHelp:
      return writeToStandardOutput(usageText(), "the usage", streams);
    case Command::kVersion:
      return writeToStandardOutput(versionText(), "the version", streams);
    case Command::kUsageError:
      std::fprintf(stderr, "tesselink: %s\n%s", line.error.c_str(), usageText());
      return kExitUsage;
    case Command::kView:
    case Command::kExport:
      break;
  }
  // The export's invoices would go nowhere: refused before any store file
  // is opened.
  if (line.command == Command::kExport && streams.closed[STDOUT_FILENO]) {
    std::fputs("tesselink: cannot write the export: standard output is closed\n", stderr);
    return kExitWriteFailed;
  }
  // The store's files are named relative to the current directory.
  if (!line.storeDirectory.empty() && ::chdir(line.storeDirectory.c_str()) != 0) {
    std::fprintf(stderr, "tesselink: cannot enter the store directory '%s': %s\n", line.storeDirectory.c_str(),
                 std::strerror(errno));
    return kExitUsage;
  }
  if (line.command == Command::kExport) {
    sayCaseChoices();
    return exportStore(line.format);
  }
  return view(line.readOnly ? StoreAccess::kReadable : StoreAccess::kWritableRequired);
}

// The program: the command line, then the viewer (or the export) in the
// store's directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/exit_status.h"

using namespace tesselink;

int main(int argc, char** argv) {
  const CommandLine line =
      parseCommandLine(std::span<const char* const>(argv + (argc > 0 ? 1 : 0), argc > 0 ? argc - 1 : 0));
  switch (line.command) {
    case Command::kHelp:
      std::fputs(usageText(), stdout);
      return kExitOk;
    case Command::kVersion:
      std::fputs(versionText().c_str(), stdout);
      return kExitOk;
    case Command::kUsageError:
      // One line naming the fault and where the usage is, as GNU tools say it.
      std::fprintf(stderr, "tesselink: %s\nTry 'tesselink --help'.\n", line.error.c_str());
      return kExitUsage;
    case Command::kView:
    case Command::kExport:
      break;
  }
  // A database file named relative to where the program started stays
  // there when the store's directory is entered.
  int startDirectory = AT_FDCWD;
  if (line.command == Command::kExport && !line.exportOptions.outputFile.empty() &&
      !line.storeDirectory.empty()) {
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
  return line.command == Command::kExport ? exportCommand(line, startDirectory) : viewCommand(line);
}

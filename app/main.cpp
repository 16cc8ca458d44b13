// The program: the command line, then the viewer (or the export) in the
// store's directory.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/command_line.h"
#include "app/store_export.h"
#include "app/viewer.h"
#include "screen/terminal_backend.h"
#include "screen/toolkit.h"

using namespace tesselink;

namespace {

int view() {
  // The terminal is not touched until the first key wait, so the message of
  // a missing sales file lands on the operator's own screen and stays there.
  // Without colours the list's bar (yellow on black) is the one line in
  // reverse video, as a bar reads on a monochrome screen.
  constexpr std::uint8_t kBarAttribute = 0x0E;
  TerminalBackend terminal{kBarAttribute};
  WindowToolkit toolkit(terminal);
  Viewer viewer(toolkit);
  return viewer.run();
}

}  // namespace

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
      std::fprintf(stderr, "tesselink: %s\n%s", line.error.c_str(), usageText());
      return kExitUsage;
    case Command::kView:
    case Command::kExport:
      break;
  }
  // The store's files are named relative to the current directory.
  if (!line.storeDirectory.empty() && ::chdir(line.storeDirectory.c_str()) != 0) {
    std::fprintf(stderr, "tesselink: cannot enter the store directory '%s': %s\n", line.storeDirectory.c_str(),
                 std::strerror(errno));
    return kExitUsage;
  }
  return line.command == Command::kExport ? exportStore(line.format) : view();
}

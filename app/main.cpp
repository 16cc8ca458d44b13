// The viewer's entry: run it in the directory that holds the store's files.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/viewer.h"
#include "screen/terminal_backend.h"
#include "screen/toolkit.h"

int main() {
  using namespace tesselink;
  // The terminal is not touched until the first key wait, so the message of
  // a missing sales file lands on the operator's own screen and stays there.
  TerminalBackend terminal;
  WindowToolkit toolkit(terminal);
  Viewer viewer(toolkit);
  if (!viewer.startUp()) return 1;

  std::string why;
  if (!TerminalBackend::terminalUsable(&why)) {
    std::fprintf(stderr, "tesselink: %s\n", why.c_str());
    return 2;
  }
  const int status = viewer.browseAndShutDown();
  terminal.shutdown();
  // When the terminal was lost (input ended, or it could not be taken) every
  // key read as Esc and the viewer left; say so rather than end as if asked.
  if (terminal.failed()) {
    std::fprintf(stderr, "tesselink: %s\n", terminal.failure().c_str());
    return 2;
  }
  return status;
}

// The viewer command: the viewer over the terminal back end.
#include <cstdio>
#include <string>

#include "app/commands.h"
#include "app/exit_status.h"
#include "sales/sales_file.h"
#include "screen/toolkit.h"
#include "store/name_case.h"
#include "terminal/terminal_backend.h"

namespace tesselink {

int viewStore(Viewer& viewer) {
  std::string why;
  switch (viewer.run(&why)) {
    case Viewer::Ending::kLeft:
      return kExitOk;
    case Viewer::Ending::kSalesFileMissing:
      return kExitSalesFileMissing;
    case Viewer::Ending::kNoScreen:
    case Viewer::Ending::kScreenLost:
      break;
  }
  std::fprintf(stderr, "tesselink: %s\n", why.c_str());
  return kExitUsage;
}

int viewCommand(const CommandLine& line) {
  // Without a sales file under any name the viewer's message stands alone.
  if (findStoreFile(kSalesFileName)) sayStoreFileCaseChoices();
  // The terminal is not touched until the first key wait, so the message of
  // a missing sales file lands on the operator's own screen and stays there.
  // Without colours the list's bar is the one line in reverse video, as a
  // bar reads on a monochrome screen.
  TerminalBackend terminal{kViewerBarAttr};
  WindowToolkit toolkit(terminal);
  Viewer viewer(toolkit, line.readOnly ? StoreAccess::kReadable : StoreAccess::kWritableRequired);
  viewer.setPrintEncoding(line.printEncoding);
  return viewStore(viewer);
}

}  // namespace tesselink

// The program's commands, each run in the store's directory (main has
// entered it) and each returning the program's exit status.
#ifndef TESSELINK_APP_COMMANDS_H_
#define TESSELINK_APP_COMMANDS_H_

#include "app/command_line.h"
#include "viewer/viewer.h"

namespace tesselink {

// The viewer on the terminal (app/view_command.cpp).
int viewCommand(const CommandLine& line);

// The viewer's run as the program ends it: kExitOk after Esc;
// kExitSalesFileMissing, its message written at start-up; kExitUsage, with
// "tesselink: " and the back end's one-line reason on standard error, when
// the back end cannot be used (no screen shown) or failed (after the
// display is handed back).
int viewStore(Viewer& viewer);

// `tesselink export` (app/export_command.cpp), in the store's directory; a
// relative --output FILE is taken in `startDirectory` (a descriptor of the
// directory the program was started in, or AT_FDCWD).
int exportCommand(const CommandLine& line, int startDirectory);

}  // namespace tesselink

#endif  // TESSELINK_APP_COMMANDS_H_

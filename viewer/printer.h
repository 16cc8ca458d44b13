// The printer: one page handed to the system's print spooler.
//
// The page becomes the standard input of the POSIX print command `lp`,
// found on PATH and started without a shell, with no arguments: lp's own
// settings (LPDEST, PRINTER, the spooler's default) choose the printer. Its
// standard output and standard error go to /dev/null, so nothing it says
// reaches the screen. The bytes go through unchanged.
#ifndef TESSELINK_VIEWER_PRINTER_H_
#define TESSELINK_VIEWER_PRINTER_H_

#include <string_view>

namespace tesselink {

// Starts lp, writes `page` to it, closes its input and waits for it to end;
// the child is always reaped before the call returns. Returns true when lp
// was started, took the whole page and ended with status 0. When lp cannot
// be started (none on PATH, no process to be had) the page is dropped and
// false returned; nothing is reported. A write to an lp that has already
// ended never ends the program: SIGPIPE is ignored for the write and its
// previous disposition restored after it.
bool sendToPrinter(std::string_view page);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PRINTER_H_

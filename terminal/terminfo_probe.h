// Whether a terminal can carry the full-screen viewer, found out without
// changing it: the descriptors must be terminals and the terminal type must
// have a terminfo entry that can address the cursor (not a hard-copy or
// generic type such as "dumb").
#ifndef TESSELINK_TERMINAL_TERMINFO_PROBE_H_
#define TESSELINK_TERMINAL_TERMINFO_PROBE_H_

#include <string>
#include <string_view>

#include "base/status.h"

namespace tesselink {

// `terminalType` is the value of TERM (may be null). When the terminal
// cannot carry the viewer, a failure with a one-line reason ("standard
// input is not a terminal"); no errno.
Status probeTerminal(int inputFd, int outputFd, const char* terminalType);

// A terminfo string with its padding markers ("$<50>", "$<2*/>")
// removed. Such a delay is meant for tputs, which waits instead of writing
// it; bytes written to the terminal directly (on shutdown, from a signal
// handler) must leave it out, or it shows on the screen as text. A "$<" that
// does not open a well-formed delay is kept as it is.
std::string withoutPadding(std::string_view capability);

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_TERMINFO_PROBE_H_

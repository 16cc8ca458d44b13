// Whether a terminal can carry the full-screen viewer, found out without
// changing it: the descriptors must be terminals and the terminal type must
// have a terminfo entry that can address the cursor (not a hard-copy or
// generic type such as "dumb").
#ifndef TESSELINK_SCREEN_TERMINFO_PROBE_H_
#define TESSELINK_SCREEN_TERMINFO_PROBE_H_

#include <string>

namespace tesselink {

// `terminalType` is the value of TERM (may be null). On false, `*why` (when
// not null) gets a one-line reason.
bool probeTerminal(int inputFd, int outputFd, const char* terminalType, std::string* why);

}  // namespace tesselink

#endif  // TESSELINK_SCREEN_TERMINFO_PROBE_H_

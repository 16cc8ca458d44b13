#include "screen/terminfo_probe.h"

#include <unistd.h>

#include <utility>

// term.h defines a macro for every terminfo capability name (lines,
// columns, ...), so it comes last and this file stays small.
#include <curses.h>
#include <term.h>

namespace tesselink {
namespace {

bool fail(std::string* why, std::string reason) {
  if (why != nullptr) *why = std::move(reason);
  return false;
}

bool hasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

}  // namespace

bool probeTerminal(int inputFd, int outputFd, const char* terminalType, std::string* why) {
  if (isatty(inputFd) != 1) return fail(why, "standard input is not a terminal");
  if (isatty(outputFd) != 1) return fail(why, "standard output is not a terminal");
  if (terminalType == nullptr || *terminalType == '\0') {
    return fail(why, "the terminal type is not known (TERM is not set)");
  }
  const std::string name = terminalType;
  // setupterm loads the entry into a TERMINAL of its own; the previous one
  // (none before the back end starts) is put back afterwards.
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(name.c_str(), outputFd, &status) != OK) {
    set_curterm(previous);
    return fail(why, status == -1 ? "no terminfo database was found"
                                  : "the terminal type '" + name + "' has no terminfo entry");
  }
  const bool addressable = hasString("cup") && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  TERMINAL* probed = cur_term;
  set_curterm(previous);
  del_curterm(probed);
  if (!addressable) {
    return fail(why, "the terminal type '" + name + "' cannot address the cursor");
  }
  return true;
}

}  // namespace tesselink

#include "terminal/terminfo_probe.h"

#include <unistd.h>

#include <cstddef>
#include <utility>

// term.h defines a macro for every terminfo capability name (lines,
// columns, ...), so it comes last and this file stays small.
#include <curses.h>
#include <term.h>

namespace tesselink {
namespace {

bool hasString(const char* name) {
  const char* value = tigetstr(name);
  return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

// The length of the padding marker at the start of `text`, 0 when
// there is none: "$<", a number with an optional decimal part, then
// optionally '*' (per line affected) and '/' (mandatory), and '>'.
std::size_t paddingLength(std::string_view text) {
  if (text.size() < 3 || text[0] != '$' || text[1] != '<') return 0;
  std::size_t at = 2;
  const auto isDigit = [&text](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  if (!isDigit(at)) return 0;
  while (isDigit(at)) ++at;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (isDigit(at)) ++at;
  }
  if (at < text.size() && text[at] == '*') ++at;
  if (at < text.size() && text[at] == '/') ++at;
  return at < text.size() && text[at] == '>' ? at + 1 : 0;
}

}  // namespace

std::string withoutPadding(std::string_view capability) {
  std::string bytes;
  while (!capability.empty()) {
    const std::size_t padding = paddingLength(capability);
    if (padding > 0) {
      capability.remove_prefix(padding);
      continue;
    }
    bytes.push_back(capability.front());
    capability.remove_prefix(1);
  }
  return bytes;
}

Status probeTerminal(int inputFd, int outputFd, const char* terminalType) {
  if (isatty(inputFd) != 1) return Status::failure("standard input is not a terminal");
  if (isatty(outputFd) != 1) return Status::failure("standard output is not a terminal");
  if (terminalType == nullptr || *terminalType == '\0') {
    return Status::failure("the terminal type is not known (TERM is not set)");
  }
  const std::string name = terminalType;
  // setupterm loads the entry into a TERMINAL of its own; the previous one
  // (none before the back end starts) is put back afterwards.
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(name.c_str(), outputFd, &status) != OK) {
    set_curterm(previous);
    return Status::failure(status == -1 ? "no terminfo database was found"
                                        : "the terminal type '" + name + "' has no terminfo entry");
  }
  const bool addressable = hasString("cup") && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
  TERMINAL* probed = cur_term;
  set_curterm(previous);
  del_curterm(probed);
  if (!addressable) {
    return Status::failure("the terminal type '" + name + "' cannot address the cursor");
  }
  return Status::ok();
}

}  // namespace tesselink

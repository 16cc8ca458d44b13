// The signals that concern a full-screen terminal program.
//
// Every signal whose default action ends the program hands the terminal
// back on the spot: those sent to it (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals and the rest
// signal(7) lists as ending or dumping core) and those its own code raises
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT). The handler
// does only what is safe inside a signal handler: the restore bytes
// captured at start-up are written to the terminal and its saved modes are
// set again with tcsetattr. The signal then goes on to the disposition it
// had before (its default action in the viewer, so the exit status shows it
// as usual; a sanitizer's crash report in a test build).
//
// A program that leaves through exit() while the handlers are installed
// (without shutting its screen down) gets the same restore from an exit
// hook.
//
// The signals that need work on the screen (SIGWINCH after a resize, SIGTSTP
// for Ctrl-Z, SIGCONT after a stop) are only noted: the handler makes the
// wake descriptor readable and the owner does the work in its key wait,
// where no drawing is half done.
//
// Signal dispositions belong to the whole process, and a handler can reach
// only what a process-wide slot points to; so at most one TerminalSignals is
// installed at a time, and that slot (with its exit hook) is the one global
// it keeps.
#ifndef TESSELINK_TERMINAL_TERMINAL_SIGNALS_H_
#define TESSELINK_TERMINAL_TERMINAL_SIGNALS_H_

#include <signal.h>
#include <termios.h>

#include <memory>
#include <string>
#include <string_view>

namespace tesselink {

// The restore bytes for the ending path: attributes and colours reset, the
// screen cleared when the terminal has no alternate screen to leave (the
// Linux console), the alternate screen left, the cursor shown.
std::string composeRestoreBytes(std::string_view resetAttributes, std::string_view resetColours,
                                std::string_view clearScreen, std::string_view leaveAlternateScreen,
                                std::string_view showCursor);

class TerminalSignals {
 public:
  TerminalSignals();
  ~TerminalSignals();  // uninstalls

  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Installs the handlers. `terminalFd` receives the restore bytes and has
  // `shellModes` set again by an ending signal. Signals the program was
  // started with ignored (SIGHUP under nohup, SIGINT in a background job,
  // SIGPIPE from a parent that ignores it, SIGTSTP without job control) stay
  // ignored, save those its own code raises: the kernel delivers them
  // through an ignore, so they are taken all the same. False, with nothing
  // changed, when another TerminalSignals is installed or the wake pipe
  // cannot be made.
  bool install(int terminalFd, const termios& shellModes);

  // The bytes an ending signal writes before it restores the modes; at most
  // kMaxRestoreBytes are kept. May be called while installed.
  void setRestoreBytes(std::string_view bytes);

  // Puts every disposition back as install() found it.
  void uninstall();

  bool installed() const { return installed_; }

  // Readable while events are waiting; -1 when not installed.
  int wakeFd() const;

  struct Events {
    bool resized = false;           // SIGWINCH
    bool suspendRequested = false;  // SIGTSTP (Ctrl-Z)
    bool continued = false;         // SIGCONT
  };
  // The events since the last call; empties the wake descriptor.
  Events takeEvents();

  // Stops the process as Ctrl-Z would have (SIGTSTP, default action) and
  // returns once it is continued. The caller hands the terminal back first
  // and takes it again afterwards.
  void stopProcess();

  static constexpr std::size_t kMaxRestoreBytes = 512;

  struct State;  // what the handlers see

 private:
  std::unique_ptr<State> state_;
  bool installed_ = false;
};

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_TERMINAL_SIGNALS_H_

// The printer: one page handed to the system's print spooler.
//
// The page becomes the standard input of the POSIX print command `lp`,
// started without a shell and with no arguments: lp's own settings (LPDEST,
// PRINTER, the spooler's default) choose the printer. lp runs in a session
// of its own, without a controlling terminal, and with its standard output
// and standard error on /dev/null: nothing it says or asks (CUPS' lp asks
// for a password on /dev/tty) can reach the operator's screen, and the
// terminal's Ctrl-C and Ctrl-Z do not reach it. It starts with SIGPIPE at
// its default and no signal blocked, whatever the viewer has set for itself.
// The page's bytes go through unchanged.
//
// Nothing here ever waits for lp. A PrintJob writes what lp's pipe takes at
// once; the rest of the page, and reaping lp once it has ended, are done by
// advance(), which the viewer calls while it waits for keys (the job's
// wake-up says when there is something to do), so a printer that is slow,
// stuck or asking for a password never holds up a key.
#ifndef TESSELINK_VIEWER_PRINTER_H_
#define TESSELINK_VIEWER_PRINTER_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "base/status.h"
#include "screen/backend.h"

namespace tesselink {

// The lp to start: the first entry of `path` (a PATH value; null for an
// unset PATH, which means the system's default, confstr's _CS_PATH) that is
// an absolute directory holding an executable regular file named lp, as a
// full file name. Entries that are empty or relative ("", ".", "bin") are
// passed over: they name directories relative to the current one, which is
// the store's, and a program there must never run as the printer. When
// there is none, a failure of kind kMissing: "lp is not executable
// (/dir/lp)" naming the first regular file named lp that the search met
// but may not execute (mode 644), or "lp was not found" when it met none.
Result<std::string> findLp(const char* path);

class PrintJob {
 public:
  enum class State {
    kNotStarted,  // lp could not be started; nothing was sent
    kFeeding,     // lp runs and the page is being written to it
    kRunning,     // lp's input is closed (the page is through, or lp stopped reading); lp has not ended
    kEnded,       // lp has ended and has been reaped
  };

  // Looks lp up in `path` (findLp), starts it and writes to it what its pipe
  // takes at once; never blocks.
  PrintJob(std::string page, const char* path);
  // letGo(), then closes the job's descriptors.
  ~PrintJob();

  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Does what can be done without blocking: writes what the pipe takes of
  // the rest of the page, closes lp's input once the page is through (or
  // lp has stopped reading), and reaps lp once it has ended. A write to an
  // lp that has gone never ends the program: SIGPIPE is ignored for the
  // write and its disposition put back after it.
  void advance();

  // Adds to `wakeUp` what the job waits for, so that the next advance() has
  // something to do: the pipe becoming writable while the page is fed, and
  // lp's end (its process descriptor becoming readable; where the system
  // has none, a tenth of a second). Nothing once the job is finished.
  void addWakeUp(WakeUp& wakeUp) const;

  State state() const { return state_; }
  bool finished() const { return state_ == State::kNotStarted || state_ == State::kEnded; }

  // True once lp has ended with status 0 after taking the whole page.
  bool printed() const;

  // For a finished job that did not print, what the operator is told:
  // "The invoice was not printed: lp was not found." (or is not executable,
  // naming the lp found, could not be started, ended with status N, was
  // ended by a signal, or stopped reading the page); empty otherwise.
  std::string failureText() const;

  // What the viewer does with a job it leaves behind on its way out:
  // advances it once more; when lp has not yet taken the whole page, ends
  // lp (SIGTERM to its process group) so that no page cut short is printed,
  // and closes its input; then tries once more to reap it. An lp that has
  // the whole page is left to finish in its own session. Never blocks.
  void letGo();

  // For tests: lp's process (0 when not started) and the bytes written.
  pid_t process() const { return child_; }
  std::size_t bytesWritten() const { return written_; }

 private:
  void start(const char* path);
  void feed();
  void closeInput();
  void reap();

  std::string page_;
  std::size_t written_ = 0;
  State state_ = State::kNotStarted;
  pid_t child_ = 0;
  int input_ = -1;      // the pipe's write end, non-blocking
  int processFd_ = -1;  // lp's pidfd, -1 where there is none
  Status notFound_;     // kNotStarted because no lp was found: what findLp said
  int startError_ = 0;  // kNotStarted otherwise: the errno of the start
  bool tookWholePage_ = false;
  bool waitFailed_ = false;  // lp's end could not be learnt
  int status_ = 0;           // as waitpid gave it, once kEnded
};

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PRINTER_H_

// Test support: a pseudo-terminal, and a forked child that runs code with
// the pty's slave as its standard input and output while the parent collects
// every byte it sends to the terminal. Used by the tests of the terminal back
// end and its signal handling, and by the benchmarks that count the bytes it
// sends; not part of any library.
#ifndef TESSELINK_TESTING_PSEUDO_TERMINAL_H_
#define TESSELINK_TESTING_PSEUDO_TERMINAL_H_

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tesselink::testing {

// A pseudo-terminal pair of `rows` x `columns`: the slave stands in for the
// operator's terminal, the master reads what the program wrote to it.
class Pty {
 public:
  explicit Pty(int rows = 25, int columns = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (slave_ >= 0) ioctl(slave_, TIOCSWINSZ, &size);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int master() const { return master_; }
  int slave() const { return slave_; }
  void closeSlave() {
    close(slave_);
    slave_ = -1;
  }

  // What has been written to the terminal so far, as one read gives it
  // (waits up to 2 s for the first byte only, so a lost write fails instead
  // of hanging).
  std::string output() const {
    std::string text;
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, 2000) <= 0) return text;
    char buffer[256];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, static_cast<std::size_t>(got));
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// What a child run left behind.
struct ChildRun {
  std::string output;  // every byte the child wrote to the terminal
  int status = -1;     // as waitpid gives it
  std::string report;  // what the child wrote to its report pipe
};

// Runs `body(reportFd)` in a child whose standard input and output are the
// pty's slave, TERM `terminalType`, in a UTF-8 locale without ESCDELAY and
// NO_COLOR, and collects all it writes to the terminal until it closes it.
// `keys` is typed once the output holds `typeAfter`. The parent's copy of
// the slave is closed.
template <typename Body>
ChildRun runOnPty(Pty& pty, const std::string& typeAfter, const std::string& keys, Body body,
                  const char* terminalType = "xterm") {
  ChildRun run;
  int report[2];
  if (pipe(report) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    close(report[0]);
    setsid();
    dup2(pty.slave(), STDIN_FILENO);
    dup2(pty.slave(), STDOUT_FILENO);
    setenv("TERM", terminalType, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("ESCDELAY");
    unsetenv("NO_COLOR");
    body(report[1]);
    _exit(0);
  }
  close(report[1]);
  pty.closeSlave();
  bool typed = keys.empty();
  for (int quietRounds = 0; quietRounds < 100;) {  // at most ~10 s of silence
    pollfd ready{pty.master(), POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) {
      ++quietRounds;
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(pty.master(), buffer, sizeof buffer);
    if (got <= 0) break;  // the child has closed the terminal
    run.output.append(buffer, static_cast<std::size_t>(got));
    if (!typed && run.output.find(typeAfter) != std::string::npos) {
      typed = write(pty.master(), keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
  }
  waitpid(child, &run.status, 0);
  char buffer[256];
  ssize_t got;
  while ((got = read(report[0], buffer, sizeof buffer)) > 0) run.report.append(buffer, static_cast<std::size_t>(got));
  close(report[0]);
  return run;
}

// Writes `text` to `fd` from a child; a failed write ends the child.
inline void say(int fd, const std::string& text) {
  if (write(fd, text.data(), text.size()) < 0) _exit(5);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_PSEUDO_TERMINAL_H_

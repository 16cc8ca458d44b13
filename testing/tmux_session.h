// A private tmux server holding one 80x25 window (or 80 by another number
// of rows), for driving the built viewer in a real terminal emulator,
// clicking in it, and reading its screen and modes back.
#ifndef TESSELINK_TESTING_TMUX_SESSION_H_
#define TESSELINK_TESTING_TMUX_SESSION_H_

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tesselink::testing {

// Runs a program (no shell) and returns what it wrote to standard output.
inline std::string runProgram(const std::vector<std::string>& argv, int* status = nullptr) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int result = 0;
  ::waitpid(child, &result, 0);
  if (status) *status = result;
  return out;
}

class TmuxSession {
 public:
  // Starts `command` (run by the shell) in `directory` in a new 80x25 window.
  // Esc must reach the program at once, so the server's escape-time is 0.
  // NO_COLOR from the test's own environment is left out: a command that
  // wants it sets it. The command runs under /bin/sh whatever the user: with
  // SHELL unset, tmux would take the user's login shell, and user nobody's
  // is nologin, which runs nothing.
  TmuxSession(const std::string& directory, const std::string& command, int rows = 25)
      : socket_("tesselink-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)) {
    tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", std::to_string(rows), "-c", directory, "-s", "e2e",
          "/bin/sh", "-c", "unset NO_COLOR; TESSELINK_NO_MOUSE=; " + command});
    tmux({"set", "-s", "escape-time", "0"});
    socketPath_ = tmux({"display-message", "-p", "#{socket_path}"});
    if (!socketPath_.empty() && socketPath_.back() == '\n') socketPath_.pop_back();
  }
  // kill-server leaves the socket file behind in tmux's directory.
  ~TmuxSession() {
    tmux({"kill-server"});
    if (!socketPath_.empty()) ::unlink(socketPath_.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The 25 rows of text, one line each.
  std::string screen() { return tmux({"capture-pane", "-p", "-t", "e2e"}); }
  // The same with the colours as escape sequences.
  std::string screenWithColours() { return tmux({"capture-pane", "-p", "-e", "-t", "e2e"}); }

  // tmux key names: Escape, PageDown, F2, Enter, C-c ...
  void sendKeys(const std::string& keys) { tmux({"send-keys", "-t", "e2e", keys}); }

  // Writes `bytes` to the program as the terminal's input, exactly.
  void sendBytes(const std::string& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "e2e", "-H"};
    for (const char byte : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(byte));
      args.push_back(hex);
    }
    tmux(args);
  }
  // A press and release of the left button on screen cell (row, column),
  // counted from 0, as xterm's SGR mouse reports (mode 1006) send them.
  void click(int row, int column) {
    const std::string cell = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    sendBytes("\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m");
  }
  // Which mouse reports the program has asked the terminal for: "" when
  // none, else "press" (mode 1000) and "sgr" (mode 1006) as asked.
  std::string mouseModes() {
    std::string modes =
        tmux({"display-message", "-p", "-t", "e2e", "#{?mouse_standard_flag,press ,}#{?mouse_sgr_flag,sgr,}"});
    while (!modes.empty() && (modes.back() == '\n' || modes.back() == ' ')) modes.pop_back();
    return modes;
  }

  // Polls the screen until `ready` holds or ten seconds pass; returns
  // whether it held.
  bool waitFor(const std::function<bool(const std::string&)>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (ready(screen())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready(screen());
  }
  bool waitForText(const std::string& text) {
    return waitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
  }

  // Every call runs in a UTF-8 locale, as the pseudo-terminal tests do:
  // without one (LANG unset, say), the server and the viewer in its window
  // fall back to line-drawing letters, and the screens read back differ.
  std::string tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "LC_ALL=C.UTF-8", "tmux", "-L", socket_});
    return runProgram(args);
  }

 private:
  static int& counter() {
    static int next = 0;
    return next;
  }
  std::string socket_;
  std::string socketPath_;  // the file of the server's socket, "" when unknown
};

// Row `row` of a tmux capture, one line per screen row.
inline std::string captureRow(const std::string& capture, int row) {
  std::size_t start = 0;
  for (int i = 0; i < row && start != std::string::npos; ++i) {
    start = capture.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return {};
  return capture.substr(start, capture.find('\n', start) - start);
}

// Whether the item window on `screen` names the item of the list row
// `plainRow`: the list shows the name from screen column 4, the window from
// column 16 of its "Item name:" row. At most their first 40 bytes are
// compared, which tells the demo's items apart whatever the list cuts or pads.
inline bool windowNamesListedItem(const std::string& screen, const std::string& plainRow) {
  const std::string label = "Item name:     ";
  const std::size_t at = screen.find(label);
  if (at == std::string::npos) return false;
  std::string shown = screen.substr(at + label.size(), 40);
  shown.erase(shown.find_last_not_of(' ') + 1);  // an unpadded name ends before 40
  // The row starts with the frame's double bar (three bytes in UTF-8) and
  // the blanks of screen columns 1 to 3.
  return plainRow.compare(6, shown.size(), shown) == 0;
}

// Writes an `lp` into `directory` (made when missing) that keeps the page
// it reads as the file `page` there, put in place whole once read.
inline void writeRecordingLp(const std::string& directory) {
  std::filesystem::create_directories(directory);
  std::ofstream(directory + "/lp") << "#!/bin/sh\ncat > \"$(dirname \"$0\")/page.part\"\n"
                                      "mv \"$(dirname \"$0\")/page.part\" \"$(dirname \"$0\")/page\"\n";
  std::filesystem::permissions(directory + "/lp",
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                   std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                   std::filesystem::perms::others_exec);
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_TMUX_SESSION_H_

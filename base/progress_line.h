// The progress line of a command that passes over a whole store (the
// export, the check): "tesselink: exported N of M invoices" on standard
// error, shown once the pass has run for more than a second, rewritten in
// place at most ten times a second, and ended with a line end.
#ifndef TESSELINK_BASE_PROGRESS_LINE_H_
#define TESSELINK_BASE_PROGRESS_LINE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tesselink {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // A line on `fd` for a pass over `total` invoices, saying `verb` of the
  // ones done ("exported"). With `shown` false it never writes and never
  // reads the clock; otherwise `now` is read once here, for the start, and
  // then only where update says.
  ProgressLine(int fd, bool shown, std::function<Clock::time_point()> now, std::string verb, std::uint32_t total);

  // `done` invoices are done. Every 64th call's count reads the clock;
  // once more than a second has passed since the start, and at least
  // 100 ms since the line was last written, the line is written again
  // from its start ("\rtesselink: exported N of M invoices", no line end).
  void update(std::uint32_t done);

  // Ends the line, if one was written, with the count reached and a line
  // end; nothing otherwise.
  void finish(std::uint32_t done);

 private:
  std::string text(std::uint32_t done) const;

  int fd_;
  bool shown_;
  std::function<Clock::time_point()> now_;
  std::string verb_;
  std::uint32_t total_;
  Clock::time_point start_;
  Clock::time_point lastWritten_{};
  bool written_ = false;
};

}  // namespace tesselink

#endif  // TESSELINK_BASE_PROGRESS_LINE_H_

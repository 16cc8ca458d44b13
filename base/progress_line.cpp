#include "base/progress_line.h"

#include <utility>

#include "base/write_all.h"

namespace tesselink {

ProgressLine::ProgressLine(int fd, bool shown, std::function<Clock::time_point()> now, std::string verb,
                           std::uint32_t total)
    : fd_(fd),
      shown_(shown),
      now_(std::move(now)),
      verb_(std::move(verb)),
      total_(total),
      start_(shown_ ? now_() : Clock::time_point{}) {}

void ProgressLine::update(std::uint32_t done) {
  // The clock is read every 64 invoices, a few milliseconds of work.
  if (!shown_ || done % 64 != 0) return;
  const Clock::time_point now = now_();
  if (now - start_ <= std::chrono::seconds(1)) return;
  if (written_ && now - lastWritten_ < std::chrono::milliseconds(100)) return;
  lastWritten_ = now;
  written_ = true;
  // Nothing more can be told when the error stream fails.
  (void)writeAll(fd_, text(done));
}

void ProgressLine::finish(std::uint32_t done) {
  if (written_) (void)writeAll(fd_, text(done) + "\n");
  written_ = false;
}

// The line, from its start: CR puts it over the one written before. (Built
// by appending: GCC 12 warns, wrongly, about a literal put before a string
// with +.)
std::string ProgressLine::text(std::uint32_t done) const {
  std::string line = "\rtesselink: ";
  line += verb_;
  line += ' ';
  line += std::to_string(done);
  line += " of ";
  line += std::to_string(total_);
  line += " invoices";
  return line;
}

}  // namespace tesselink

#include "base/progress_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace tesselink {
namespace {

using Clock = ProgressLine::Clock;

// What a progress line wrote, read back from a pipe, and how often it read
// its clock.
struct LineRun {
  std::string written;
  int clockReads = 0;
};

// Runs a line over `total` invoices, updated at every count from 1 to
// `total` and then finished, on a clock that moves `step` at each reading.
LineRun runLine(bool shown, std::chrono::milliseconds step, std::uint32_t total, const char* verb = "exported") {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  auto reads = std::make_shared<int>(0);
  {
    ProgressLine line(
        fds[1], shown, [reads, step] { return Clock::time_point(step * (*reads)++); }, verb, total);
    for (std::uint32_t done = 1; done <= total; ++done) line.update(done);
    line.finish(total);
  }
  ::close(fds[1]);
  LineRun run;
  run.clockReads = *reads;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fds[0], chunk, sizeof chunk)) > 0;)
    run.written.append(chunk, static_cast<std::size_t>(got));
  ::close(fds[0]);
  return run;
}

TEST(ProgressLine, ComesAfterASecondAndEndsWithTheCountReached) {
  // 0.4 s a reading: the start, then at 64, 128, 192 and 256 invoices.
  const LineRun slow = runLine(true, std::chrono::milliseconds(400), 300);
  EXPECT_EQ(slow.written,
            "\rtesselink: exported 192 of 300 invoices\rtesselink: exported 256 of 300 invoices"
            "\rtesselink: exported 300 of 300 invoices\n");
  EXPECT_EQ(slow.clockReads, 5);
  EXPECT_EQ(runLine(true, std::chrono::milliseconds(400), 300, "checked").written.substr(0, 41),
            "\rtesselink: checked 192 of 300 invoices\rt");
}

TEST(ProgressLine, NeverShownNeverReadsTheClockAndAFastPassShowsNothing) {
  const LineRun hidden = runLine(false, std::chrono::milliseconds(400), 300);
  EXPECT_EQ(hidden.written, "");
  EXPECT_EQ(hidden.clockReads, 0);
  EXPECT_EQ(runLine(true, std::chrono::milliseconds(0), 1000).written, "");
}

TEST(ProgressLine, IsWrittenAtMostTenTimesASecond) {
  // 30 ms a reading: past the second at the 34th update reading (at
  // 64 x 34 invoices), then every fourth reading is 100 ms or more after
  // the last written.
  const LineRun run = runLine(true, std::chrono::milliseconds(30), 64 * 45);
  std::size_t lines = 0;
  for (char c : run.written) lines += c == '\r';
  EXPECT_EQ(lines, 3u + 1u) << run.written;  // readings 34, 38 and 42, then the closing line
  EXPECT_TRUE(run.written.starts_with("\rtesselink: exported 2176 of 2880 invoices\r")) << run.written;
}

}  // namespace
}  // namespace tesselink

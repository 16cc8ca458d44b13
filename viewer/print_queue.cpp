#include "viewer/print_queue.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace tesselink {

namespace {

constexpr std::uint8_t kFailureAttr = 0x4F;  // bright white on red
constexpr std::uint8_t kHintAttr = 0x4E;     // yellow on red
constexpr std::string_view kHint = "Press any key.";
constexpr int kMargin = 2;
constexpr int kTop = 10;  // over the middle of the item list
// The last row a window may take: on a 24-row terminal the screen's 25th
// row is not shown.
constexpr int kLastRow = kScreenRows - 2;
constexpr std::size_t kMostText = kScreenColumns - 2 - 2 * kMargin;

}  // namespace

std::vector<std::string_view> wrapPrintFailure(std::string_view message, std::size_t width) {
  std::vector<std::string_view> lines;
  if (width == 0) return lines;
  while (!message.empty()) {
    if (message.size() <= width) {
      lines.push_back(message);
      break;
    }
    // The last blank that leaves the line at most `width` long; with none,
    // the word is broken at the width.
    std::size_t end = message.rfind(' ', width);
    const bool atBlank = end != std::string_view::npos && end > 0;
    if (!atBlank) end = width;
    lines.push_back(message.substr(0, end));
    message.remove_prefix(atBlank ? end + 1 : end);
  }
  return lines;
}

PrintQueue::~PrintQueue() { letGo(); }

void PrintQueue::print(std::string page) {
  // A job that could not start is queued too, already finished, so takeTurn() finds its failure
  // text.
  jobs_.push_back(std::make_unique<PrintJob>(std::move(page), std::getenv("PATH")));
}

WakeUp PrintQueue::takeTurn(WindowToolkit& toolkit) {
  std::vector<std::string> failures;
  for (const std::unique_ptr<PrintJob>& job : jobs_) {
    job->advance();
    if (job->finished() && !job->printed()) failures.push_back(job->failureText());
  }
  // Erased before any window opens: the window's own key wait can run takeTurn() again, which
  // would change jobs_ and tell the same failure twice.
  std::erase_if(jobs_, [](const std::unique_ptr<PrintJob>& job) { return job->finished(); });
  for (const std::string& failure : failures) showPrintFailure(toolkit, failure);
  WakeUp wakeUp;
  for (const std::unique_ptr<PrintJob>& job : jobs_) job->addWakeUp(wakeUp);
  return wakeUp;
}

void PrintQueue::letGo() {
  for (const std::unique_ptr<PrintJob>& job : jobs_) job->letGo();
  jobs_.clear();
}

void showPrintFailure(WindowToolkit& toolkit, std::string_view message) {
  std::vector<std::string_view> lines = wrapPrintFailure(message, kMostText);
  // The borders, the blank row and the hint take four rows of those there are.
  constexpr std::size_t kMostLines = kLastRow + 1 - 4;
  if (lines.size() > kMostLines) lines.resize(kMostLines);
  std::size_t textWidth = kHint.size();
  for (const std::string_view line : lines) textWidth = std::max(textWidth, line.size());
  const int width = static_cast<int>(textWidth) + 2 * kMargin + 2;
  const int left = (kScreenColumns - width) / 2;
  const int rows = static_cast<int>(lines.size());
  const int top = std::min(kTop, kLastRow - (rows + 3));  // a long text grows the window upwards
  if (toolkit.openWindow(top, left, top + rows + 3, left + width - 1, kBoxSingle, kFailureAttr, kFailureAttr) == 0) {
    return;  // no memory for the window: nothing to show or to close
  }
  for (int row = 0; row < rows; ++row) toolkit.printText(row, kMargin, kFailureAttr, lines[row]);
  toolkit.printText(rows + 1, kMargin, kHintAttr, kHint);
  toolkit.waitForKey();
  toolkit.closeWindow();
}

}  // namespace tesselink

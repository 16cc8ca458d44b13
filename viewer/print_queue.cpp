/*
 * Holds the print jobs under way and reports failures. print() adds a job; takeTurn() then
 * advances the list, drops finished jobs, shows their failures and returns what the rest wait for.
 * letGo() empties the list without a report.
 */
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

}  // namespace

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
  constexpr int kMostText = kScreenColumns - 2 - 2 * kMargin;
  if (message.size() > static_cast<std::size_t>(kMostText)) message = message.substr(0, kMostText);
  const int textWidth = static_cast<int>(std::max(message.size(), kHint.size()));
  // Margins and border add 6: a 46-character message gives width 52 and, on 80 columns, left 14.
  const int width = textWidth + 2 * kMargin + 2;
  const int left = (kScreenColumns - width) / 2;
  if (toolkit.openWindow(kTop, left, kTop + 4, left + width - 1, kBoxSingle, kFailureAttr, kFailureAttr) == 0) {
    return;  // no memory for the window: nothing to show or to close
  }
  toolkit.printText(0, kMargin, kFailureAttr, message);
  toolkit.printText(2, kMargin, kHintAttr, kHint);
  toolkit.waitForKey();
  toolkit.closeWindow();
}

}  // namespace tesselink

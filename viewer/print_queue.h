// The viewer's printouts on their way to lp, and what the operator is told
// of those that fail.
//
// Every F2 hands its page to a PrintJob of its own (viewer/printer.h). The
// queue is the toolkit's key wait task: it advances the jobs before and
// during every key wait, in the list and in the item window alike, so a
// printer never holds up a key. A job that ends without printing is told,
// at the key wait where its end is noticed, in a small window over the
// screen (showPrintFailure) that any key closes, after which the screen is
// as it was and the interrupted wait goes on. A print that succeeds shows
// nothing.
#ifndef TESSELINK_VIEWER_PRINT_QUEUE_H_
#define TESSELINK_VIEWER_PRINT_QUEUE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/toolkit.h"
#include "viewer/printer.h"

namespace tesselink {

class PrintQueue final : public KeyWaitTask {
 public:
  PrintQueue() = default;
  ~PrintQueue();  // letGo()

  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  // Starts a job for `page`, with lp looked up on the PATH of the moment.
  // Never blocks; a job that cannot start is told at the next key wait.
  void print(std::string page);

  // Advances every job, tells the operator of each that ended without
  // printing (one window after the other) and forgets the finished ones.
  // Returns what the jobs still under way wait for.
  WakeUp takeTurn(WindowToolkit& toolkit) override;

  // On the way out: lets every job go (PrintJob::letGo) without telling
  // anything, and forgets them.
  void letGo();

  // The jobs not yet finished and told.
  std::size_t jobs() const { return jobs_.size(); }

 private:
  std::vector<std::unique_ptr<PrintJob>> jobs_;
};

// Shows `message` in a window over the middle of the screen until a key is
// pressed (keys typed before it opened are dropped first), then closes it,
// leaving the screen as it was. Single border, bright white on red, the
// message on its first rows and "Press any key." a row below them, a margin
// of two columns on each side. A message wider than the screen allows is
// wrapped (wrapPrintFailure) into as many rows as it needs, the window
// growing upwards from row 10 to keep clear of the 25th row; only a message
// of more rows than the screen holds (over 1,400 characters) loses its end.
void showPrintFailure(WindowToolkit& toolkit, std::string_view message);

// `message` in lines of at most `width` characters, broken at blanks (the
// blank where a line breaks is dropped); a word longer than `width` is
// broken inside it. Every other character is kept, in order. Nothing for
// an empty message or a width of 0.
std::vector<std::string_view> wrapPrintFailure(std::string_view message, std::size_t width);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PRINT_QUEUE_H_

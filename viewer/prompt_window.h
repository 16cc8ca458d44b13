// The small windows the browse loop opens over the invoice screen to ask
// for a line of text (go to an invoice, find a text) and to tell what came
// of it. Each is a toolkit window, so closing it gives back the screen
// beneath exactly as it was.
//
// Inside a double-line border in 0x0F (bright white on black), on 0x1F:
//   a note line (the position, say) when the window has two rows,
//   the label in 0x1F, one blank, then the field in 0x0E, the list bar's
//   colours, so that it reads as a field on a monochrome terminal too: as
//   wide as its longest text and one more cell, holding the text typed so
//   far with the text cursor behind it.
#ifndef TESSELINK_VIEWER_PROMPT_WINDOW_H_
#define TESSELINK_VIEWER_PROMPT_WINDOW_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/toolkit.h"

namespace tesselink {

// Where a prompt window lies on the screen (rows and columns of its
// border) and what it is called.
struct PromptPlace {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  std::string_view title;  // on the top border, centred
};

// Which characters a field takes: digits, with a '#' before them only as
// the first character; or any character of code page 437 from the blank on
// (typed UTF-8 arrives as those bytes), DEL excepted.
enum class FieldCharacters { kInvoiceChoice, kAnyText };

class PromptWindow {
 public:
  // Opens the window at `place`, with `note` on its first interior row when
  // it has two (nothing is written there when `note` is empty). opened()
  // tells whether the toolkit could open it; every other call does nothing
  // when it could not.
  PromptWindow(WindowToolkit& toolkit, const PromptPlace& place, std::string_view note = {});
  // Closes the window when it is still open.
  ~PromptWindow();

  PromptWindow(const PromptWindow&) = delete;
  PromptWindow& operator=(const PromptWindow&) = delete;

  bool opened() const { return opened_; }

  // Shows `label` and a field that starts out holding `initial` (cut to
  // `maxLength`; the window must have room for the label, a blank and
  // maxLength + 1 cells), then edits it with the operator's keys: the characters
  // `characters` allows are added at its end up to `maxLength`, Backspace
  // takes the last away, every other key is ignored. Enter gives the text,
  // Esc nothing, and so does a mouse click; the wheel and a double click's
  // second press are ignored. The text cursor shows behind the text while
  // editing and is hidden again before the call returns.
  std::optional<std::string> readLine(std::string_view label, std::string_view initial, std::size_t maxLength,
                                      FieldCharacters characters);

  // Shows `message` in place of the label and the field (in 0x1E, cut at
  // the window's edge), then waits for any key, dropping those typed
  // before it showed.
  void tell(std::string_view message);

  // Closes the window now; the destructor then does nothing.
  void close();

 private:
  int fieldRow() const;
  void drawLine(std::string_view label, std::string_view text, std::size_t maxLength);

  WindowToolkit& toolkit_;
  bool opened_ = false;
  int rows_ = 0;
  int columns_ = 0;
};

// Whether `key` is a character that a field of `characters` takes when it
// already holds `text`. A mouse code is none.
bool fieldTakes(FieldCharacters characters, std::string_view text, KeyCode key);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PROMPT_WINDOW_H_

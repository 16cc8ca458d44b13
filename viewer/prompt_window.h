// The small windows the browse loop opens over the invoice screen to ask
// for a line of text (go to an invoice, find a text) and to tell what came
// of it. Each is a toolkit window, so closing it gives back the screen
// beneath exactly as it was.
//
// Inside a double-line border in 0x0F (bright white on black), on 0x1F:
//   a note line (the position, say) when the window has two rows,
//   the label in 0x1F, one blank, then the field in 0x0E, the list bar's
//   colours, so that it reads as a field on a monochrome terminal too: as
//   wide as its longest text and one more cell, holding the text with the
//   text cursor where the next character goes. A text shown selected (the
//   last one searched for, say) stands in 0x31, blue on cyan, the item
//   list's colours: on a monochrome terminal, plain within the reversed field.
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

// A field's text while it is edited: the cursor stands before text[cursor]
// (text.size() behind the last character), and a selected text is the one
// the field opened with, which the first character typed replaces.
struct FieldState {
  std::string text;
  std::size_t cursor = 0;
  bool selected = false;
};

// The field that opens with `initial`, cut to `maxLength`: selected, the
// cursor behind it (an empty text is not selected).
FieldState selectedField(std::string_view initial, std::size_t maxLength);

// What `key` does to `field`, a field of `characters` of at most
// `maxLength` characters, as the line editors of shells and browsers have it:
//   a character `characters` takes there (fieldTakes)
//                         is put at the cursor while the text is shorter
//                         than maxLength; a selected text is replaced by it
//   Left, Right           the cursor one character back or on
//   Home, End             the cursor to the start or to the end
//   Backspace, Delete     the character before or under the cursor is taken
//                         away; a selected text is taken away whole
//   Ctrl-U                the field is cleared
// A cursor key also ends the selection, keeping the text for editing. Any
// other key changes nothing.
void editField(FieldState& field, KeyCode key, std::size_t maxLength, FieldCharacters characters);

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

  // Shows `label` and a field that starts out holding `initial`, selected
  // (selectedField; the window must have room for the label, a blank and
  // maxLength + 1 cells), then edits it with the operator's keys
  // (editField). Enter gives the text, Esc nothing, and so does a mouse
  // click; the wheel and a double click's second press are ignored. The
  // text cursor shows in the field while editing and is hidden again before
  // the call returns.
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
  void drawLine(std::string_view label, const FieldState& field, std::size_t maxLength);

  WindowToolkit& toolkit_;
  bool opened_ = false;
  int rows_ = 0;
  int columns_ = 0;
};

// Whether `key` is a character that a field of `characters` takes at
// `cursor` when it already holds `text`: for an invoice choice a '#' only
// at the start of a text without one, and no digit before its '#'. A mouse
// code is none.
bool fieldTakes(FieldCharacters characters, std::string_view text, std::size_t cursor, KeyCode key);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_PROMPT_WINDOW_H_

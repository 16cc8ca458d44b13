/*
 * Runs a one-line text prompt in a toolkit window. The constructor records whether the window
 * opened and how large its interior is, and the later calls work from those values. While a line
 * is being read, the text, cursor and selection live in one FieldState: readLine draws it, reads a
 * key and passes both to editField, which changes the state without touching the screen, until a
 * key ends the loop. The calls made on the toolkit after opening name no window.
 */
#include "viewer/prompt_window.h"

namespace tesselink {

namespace {

constexpr std::uint8_t kBorderAttr = 0x0F;    // bright white on black
constexpr std::uint8_t kWindowAttr = 0x1F;    // bright white on blue
constexpr std::uint8_t kFieldAttr = 0x0E;     // yellow on black, as the list's bar
constexpr std::uint8_t kMessageAttr = 0x1E;   // yellow on blue
constexpr std::uint8_t kSelectedAttr = 0x31;  // blue on cyan, as the item list: plain where the field is reversed

}  // namespace

bool fieldTakes(FieldCharacters characters, std::string_view text, std::size_t cursor, KeyCode key) {
  // The whole code is tested for a mouse key before it is cut to its low byte, because that byte
  // alone no longer tells the two apart.
  if (isMouseKey(key)) return false;
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  if (characters == FieldCharacters::kInvoiceChoice) {
    const bool placeChosen = text.starts_with('#');
    // With "#12" in the field, a digit at cursor 0 is refused, as it would land before the '#'; at
    // cursor 1 a '5' gives "#512".
    if (character >= '0' && character <= '9') return !(placeChosen && cursor == 0);
    return character == '#' && cursor == 0 && !placeChosen;
  }
  // Control characters, and DEL, are keys rather than text; a key without a
  // character (a function or cursor key) has 0 there.
  return character >= 0x20 && character != 0x7F;
}

FieldState selectedField(std::string_view initial, std::size_t maxLength) {
  FieldState field;
  // substr stops at the end of a shorter text, so only a text longer than maxLength is cut, and
  // the cursor below is taken from the cut text.
  field.text = initial.substr(0, maxLength);
  field.cursor = field.text.size();
  field.selected = !field.text.empty();
  return field;
}

void editField(FieldState& field, KeyCode key, std::size_t maxLength, FieldCharacters characters) {
  std::string& text = field.text;
  std::size_t& cursor = field.cursor;
  switch (key) {
    // The cursor is unsigned: without the test, Left at 0 would wrap to a huge index.
    case kKeyLeft: cursor -= cursor > 0 ? 1 : 0; break;
    case kKeyRight: cursor += cursor < text.size() ? 1 : 0; break;
    case kKeyHome: cursor = 0; break;
    case kKeyEnd: cursor = text.size(); break;
    case kKeyCtrlU:
      text.clear();
      cursor = 0;
      break;
    case kKeyBackspace:
    case kKeyDelete:
      if (field.selected) {
        text.clear();
        cursor = 0;
      } else if (key == kKeyBackspace && cursor > 0) {
        // The cursor moves back first, so it names the character to remove: in "berg" at cursor 3,
        // index 2 goes, leaving "beg" with the cursor at 2.
        text.erase(--cursor, 1);
      } else if (key == kKeyDelete && cursor < text.size()) {
        text.erase(cursor, 1);
      }
      break;
    default: {
      // A character replaces the selection only when the field takes it
      // in the selection's place.
      const std::string_view kept = field.selected ? std::string_view() : std::string_view(text);
      // The key is judged against the text as it would be after the replacement. A selected text
      // counts as empty, so a full field still accepts a first character, and a selected "#12"
      // accepts a new '#'.
      const std::size_t at = field.selected ? 0 : cursor;
      // Returning here skips the end of the function, so a refused key leaves the selection
      // standing.
      if (kept.size() >= maxLength || !fieldTakes(characters, kept, at, key)) return;
      if (field.selected) text.clear();
      text.insert(at, 1, static_cast<char>(key & 0xFF));
      // Counted from `at`, since after a replacement the cursor still holds its place behind the
      // old text.
      cursor = at + 1;
      break;
    }
  }
  // Reached by each key handled above, even one that moved nothing, such as Left at the start.
  field.selected = false;
}

PromptWindow::PromptWindow(WindowToolkit& toolkit, const PromptPlace& place, std::string_view note)
    : toolkit_(toolkit) {
  const WindowHandle window =
      toolkit_.openWindow(place.top, place.left, place.bottom, place.right, kBoxDouble, kBorderAttr, kWindowAttr);
  // With opened_ still false, close, readLine and tell return at once.
  if (window == 0) return;
  opened_ = true;
  // The place gives the border's rows, so top 10 and bottom 13 leave two rows inside.
  rows_ = place.bottom - place.top - 1;
  columns_ = place.right - place.left - 1;
  if (!place.title.empty()) toolkit_.setWindowTitle(place.title, kTitleCentred, kBorderAttr);
  // The field takes the last row; in a window of one row that is row 0, where the note would be
  // overwritten, so it is left out.
  if (rows_ > 1 && !note.empty()) toolkit_.printText(0, 1, kWindowAttr, note);
}

PromptWindow::~PromptWindow() { close(); }

void PromptWindow::close() {
  // The flag limits closeWindow to one call for the window opened here, whether close is called by
  // hand, by the destructor or by both.
  if (!opened_) return;
  toolkit_.hideTextCursor();
  toolkit_.closeWindow();
  opened_ = false;
}

int PromptWindow::fieldRow() const { return rows_ - 1; }

void PromptWindow::drawLine(std::string_view label, const FieldState& field, std::size_t maxLength) {
  const int row = fieldRow();
  toolkit_.printText(row, 1, kWindowAttr, label);
  // The field is as wide as its longest text and the cursor behind it.
  const int fieldColumn = 1 + static_cast<int>(label.size()) + 1;
  const std::uint8_t textAttr = field.selected ? kSelectedAttr : kFieldAttr;
  // Each cell is written on every call, so characters just deleted are painted over with blanks; a
  // maxLength of 8 draws nine cells.
  for (std::size_t at = 0; at <= maxLength; ++at) {
    const bool inText = at < field.text.size();
    const auto ch = inText ? static_cast<std::uint8_t>(field.text[at]) : std::uint8_t{' '};
    toolkit_.printChar(row, fieldColumn + static_cast<int>(at), inText ? textAttr : kFieldAttr, ch);
  }
  toolkit_.setWindowCursor(row, fieldColumn + static_cast<int>(field.cursor));
}

std::optional<std::string> PromptWindow::readLine(std::string_view label, std::string_view initial,
                                                  std::size_t maxLength, FieldCharacters characters) {
  if (!opened_) return std::nullopt;
  FieldState field = selectedField(initial, maxLength);
  toolkit_.showTextCursor();
  for (;;) {
    drawLine(label, field, maxLength);
    const KeyCode key = toolkit_.readKey();
    if (key == kKeyEnter) break;
    if (key == kKeyEsc || isMouseClick(key)) {
      toolkit_.hideTextCursor();
      return std::nullopt;
    }
    editField(field, key, maxLength, characters);
  }
  toolkit_.hideTextCursor();
  // Enter on an empty field gives an empty string, which callers can tell from the nullopt of a
  // cancelled prompt.
  return field.text;
}

void PromptWindow::tell(std::string_view message) {
  if (!opened_) return;
  const int row = fieldRow();
  toolkit_.hideTextCursor();
  // The whole row is blanked first, or a short message would leave the end of the label and field
  // showing.
  for (int column = 0; column < columns_; ++column) toolkit_.printChar(row, column, kWindowAttr, ' ');
  // The message starts at column 1, so one column fewer than the interior's width is left for it.
  toolkit_.printText(row, 1, kMessageAttr, message.substr(0, static_cast<std::size_t>(columns_ - 1)));
  toolkit_.waitForKey();
}

}  // namespace tesselink

#include "viewer/prompt_window.h"

namespace tesselink {

namespace {

constexpr std::uint8_t kBorderAttr = 0x0F;   // bright white on black
constexpr std::uint8_t kWindowAttr = 0x1F;   // bright white on blue
constexpr std::uint8_t kFieldAttr = 0x0E;    // yellow on black, as the list's bar
constexpr std::uint8_t kMessageAttr = 0x1E;  // yellow on blue

}  // namespace

bool fieldTakes(FieldCharacters characters, std::string_view text, KeyCode key) {
  if (isMouseKey(key)) return false;
  const auto character = static_cast<std::uint8_t>(key & 0xFF);
  if (characters == FieldCharacters::kInvoiceChoice) {
    if (character >= '0' && character <= '9') return true;
    return character == '#' && text.empty();
  }
  // Control characters, and DEL, are keys rather than text; a key without a
  // character (a function or cursor key) has 0 there.
  return character >= 0x20 && character != 0x7F;
}

PromptWindow::PromptWindow(WindowToolkit& toolkit, const PromptPlace& place, std::string_view note)
    : toolkit_(toolkit) {
  const WindowHandle window =
      toolkit_.openWindow(place.top, place.left, place.bottom, place.right, kBoxDouble, kBorderAttr, kWindowAttr);
  if (window == 0) return;
  opened_ = true;
  rows_ = place.bottom - place.top - 1;
  columns_ = place.right - place.left - 1;
  if (!place.title.empty()) toolkit_.setWindowTitle(place.title, kTitleCentred, kBorderAttr);
  if (rows_ > 1 && !note.empty()) toolkit_.printText(0, 1, kWindowAttr, note);
}

PromptWindow::~PromptWindow() { close(); }

void PromptWindow::close() {
  if (!opened_) return;
  toolkit_.hideTextCursor();
  toolkit_.closeWindow();
  opened_ = false;
}

int PromptWindow::fieldRow() const { return rows_ - 1; }

void PromptWindow::drawLine(std::string_view label, std::string_view text, std::size_t maxLength) {
  const int row = fieldRow();
  toolkit_.printText(row, 1, kWindowAttr, label);
  // The field is as wide as its longest text and the cursor behind it.
  const int fieldColumn = 1 + static_cast<int>(label.size()) + 1;
  for (std::size_t at = 0; at <= maxLength; ++at) {
    const auto ch = at < text.size() ? static_cast<std::uint8_t>(text[at]) : std::uint8_t{' '};
    toolkit_.printChar(row, fieldColumn + static_cast<int>(at), kFieldAttr, ch);
  }
  toolkit_.setWindowCursor(row, fieldColumn + static_cast<int>(text.size()));
}

std::optional<std::string> PromptWindow::readLine(std::string_view label, std::string_view initial,
                                                  std::size_t maxLength, FieldCharacters characters) {
  if (!opened_) return std::nullopt;
  std::string text(initial.substr(0, maxLength));
  toolkit_.showTextCursor();
  for (;;) {
    drawLine(label, text, maxLength);
    const KeyCode key = toolkit_.readKey();
    if (key == kKeyEnter) break;
    if (key == kKeyEsc || isMouseClick(key)) {
      toolkit_.hideTextCursor();
      return std::nullopt;
    }
    if (key == kKeyBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (text.size() < maxLength && fieldTakes(characters, text, key)) {
      text.push_back(static_cast<char>(key & 0xFF));
    }
  }
  toolkit_.hideTextCursor();
  return text;
}

void PromptWindow::tell(std::string_view message) {
  if (!opened_) return;
  const int row = fieldRow();
  toolkit_.hideTextCursor();
  for (int column = 0; column < columns_; ++column) toolkit_.printChar(row, column, kWindowAttr, ' ');
  toolkit_.printText(row, 1, kMessageAttr, message.substr(0, static_cast<std::size_t>(columns_ - 1)));
  toolkit_.waitForKey();
}

}  // namespace tesselink

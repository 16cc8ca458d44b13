#include "screen/toolkit.h"

#include <array>
#include <climits>
#include <cstddef>
#include <new>
#include <optional>
#include <utility>

namespace tesselink {

namespace {

// Border characters of box types 0 to 4 in code page 437, in the order
// top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
constexpr std::array<std::array<std::uint8_t, 8>, 5> kBorderChars = {{
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},  // single line
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},  // double line
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},  // double vertical
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},  // double horizontal
    {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF},  // half blocks
}};
enum BorderPart { kTopLeft, kTopEdge, kTopRight, kLeftEdge, kRightEdge, kBottomLeft, kBottomEdge, kBottomRight };

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kScreenAttr = 0x07;

// Texts are NUL-terminated in this system: a text ends at its first NUL, so
// a caller may hand over a whole fixed-width field.
std::string_view untilNul(std::string_view text) {
  const std::size_t end = text.find('\0');
  return end == std::string_view::npos ? text : text.substr(0, end);
}

}  // namespace

// One open window: its outer rectangle in screen coordinates and its own
// contents, border included. The cells beneath it are not copied: they are
// whatever the windows below and the background show there, so closing or
// raising a window recomposes the screen from the stack and gives back
// exactly what lies beneath, however the windows overlap.
struct WindowToolkit::Window {
  WindowHandle handle = 0;
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  int border = 0;  // 1 with border cells, 0 for box type 5
  int boxType = 0;
  std::uint8_t borderAttr = 0;
  std::uint8_t windowAttr = 0;
  std::unique_ptr<Cell[]> cells;  // rows top..bottom, each left..right
  std::unique_ptr<Window> below;

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  int innerTop() const { return top + border; }
  int innerLeft() const { return left + border; }
  int innerWidth() const { return width() - 2 * border; }
  int innerHeight() const { return height() - 2 * border; }

  bool covers(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
  // REQUIRES: covers(row, column).
  Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>((row - top) * width() + (column - left))];
  }
  // Whether the interior cell (row, column), in window coordinates, exists.
  bool inside(int row, int column) const {
    return row >= 0 && row < innerHeight() && column >= 0 && column < innerWidth();
  }
};

WindowToolkit::WindowToolkit(ScreenBackend& backend) : backend_(backend) {}

WindowToolkit::~WindowToolkit() {
  // Unlinks the stack one window at a time rather than by a recursion as
  // deep as the stack.
  while (top_) top_ = std::move(top_->below);
}

WindowHandle WindowToolkit::openWindow(int top, int left, int bottom, int right, int boxType, std::uint8_t borderAttr,
                                       std::uint8_t windowAttr) {
  if (boxType < kBoxSingle || boxType > kBoxNone) {
    fail(kToolkitBadBoxType);
    return 0;
  }
  const int border = boxType == kBoxNone ? 0 : 1;
  // The rectangle must lie on the screen, and bottom - b must not be above
  // top (nor right - b left of left). In 64 bits, so no value overflows.
  if (top < 0 || left < 0 || bottom >= kScreenRows || right >= kScreenColumns ||
      static_cast<long long>(bottom) - border < top || static_cast<long long>(right) - border < left) {
    fail(kToolkitOutsideWindow);
    return 0;
  }
  std::unique_ptr<Window> window(failAllocations_ ? nullptr : new (std::nothrow) Window);
  if (window) {
    const auto cellCount = static_cast<std::size_t>((bottom - top + 1) * (right - left + 1));
    window->cells.reset(new (std::nothrow) Cell[cellCount]);
  }
  if (!window || !window->cells) {
    fail(kToolkitNoMemory);
    return 0;
  }
  window->handle = takeHandle();
  window->top = top;
  window->left = left;
  window->bottom = bottom;
  window->right = right;
  window->border = border;
  window->boxType = boxType;
  window->borderAttr = borderAttr;
  window->windowAttr = windowAttr;
  window->below = std::move(top_);
  top_ = std::move(window);
  ++windowCount_;
  drawBorder();
  fillInterior(windowAttr);
  succeed();
  return top_->handle;
}

ToolkitErrorCode WindowToolkit::closeWindow() {
  if (!top_) return fail(kToolkitNoWindowOpen);
  std::unique_ptr<Window> closed = std::move(top_);
  top_ = std::move(closed->below);
  --windowCount_;
  recomposite(closed->top, closed->left, closed->bottom, closed->right);
  return succeed();
}

ToolkitErrorCode WindowToolkit::closeAllWindows() {
  while (top_) closeWindow();
  return succeed();
}

ToolkitErrorCode WindowToolkit::activateWindow(WindowHandle handle) {
  std::unique_ptr<Window>* link = &top_;
  while (*link && (*link)->handle != handle) link = &(*link)->below;
  if (!*link) return fail(kToolkitNoSuchWindow);
  if (link != &top_) {
    // Only the raised window's rectangle changes: everywhere else the other
    // windows keep their order.
    std::unique_ptr<Window> raised = std::move(*link);
    *link = std::move(raised->below);
    raised->below = std::move(top_);
    top_ = std::move(raised);
    showWindow(*top_);
  }
  return succeed();
}

ToolkitErrorCode WindowToolkit::clearWindow(std::uint8_t attr) {
  if (!top_) return fail(kToolkitNoWindowOpen);
  fillInterior(attr);
  return succeed();
}

ToolkitErrorCode WindowToolkit::setWindowTitle(std::string_view text, int position, std::uint8_t attr) {
  if (!top_) return fail(kToolkitNoWindowOpen);
  const Window& window = *top_;
  text = untilNul(text);
  // The title goes between the top corners; without a border the whole top
  // row is free. Any position other than right or centred puts it left.
  const int spanLeft = window.left + window.border;
  const int span = window.width() - 2 * window.border;
  const int length = text.size() < static_cast<std::size_t>(span) ? static_cast<int>(text.size()) : span;
  int start = spanLeft;
  if (position == kTitleRight) start = spanLeft + span - length;
  if (position == kTitleCentred) start = spanLeft + (span - length) / 2;
  for (int i = 0; i < length; ++i) {
    put(window.top, start + i, Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]), attr});
  }
  return succeed();
}

namespace {

// A cell of a text: its upper bytes are shown in the store's code page.
Cell textCell(std::uint8_t character, std::uint8_t attr) { return Cell{character, attr, character >= 0x80}; }

}  // namespace

ToolkitErrorCode WindowToolkit::printText(int row, int col, std::uint8_t attr, std::string_view text) {
  if (!top_) return fail(kToolkitNoWindowOpen);
  const Window& window = *top_;
  if (!window.inside(row, col)) return fail(kToolkitOutsideWindow);
  text = untilNul(text);
  const auto room = static_cast<std::size_t>(window.innerWidth() - col);
  const std::size_t length = text.size() < room ? text.size() : room;
  for (std::size_t i = 0; i < length; ++i) {
    put(window.innerTop() + row, window.innerLeft() + col + static_cast<int>(i),
        textCell(static_cast<std::uint8_t>(text[i]), attr));
  }
  return text.size() > room ? fail(kToolkitTextTooLong) : succeed();
}

ToolkitErrorCode WindowToolkit::printChar(int row, int col, std::uint8_t attr, std::uint8_t ch) {
  if (!top_) return fail(kToolkitNoWindowOpen);
  const Window& window = *top_;
  if (!window.inside(row, col)) return fail(kToolkitOutsideWindow);
  put(window.innerTop() + row, window.innerLeft() + col, textCell(ch, attr));
  return succeed();
}

ToolkitErrorCode WindowToolkit::setWindowCursor(int row, int col) {
  if (!top_) return fail(kToolkitNoWindowOpen);
  const Window& window = *top_;
  if (!window.inside(row, col)) return fail(kToolkitOutsideWindow);
  cursor_.row = window.innerTop() + row;
  cursor_.column = window.innerLeft() + col;
  return succeed();
}

ToolkitErrorCode WindowToolkit::scrollWindow(int lines, int direction) {
  if (!top_) return fail(kToolkitNoWindowOpen);
  const Window& window = *top_;
  const int height = window.innerHeight();
  const int shift = lines < 0 ? 0 : (lines > height ? height : lines);  // [0, height]
  if (shift == 0) return succeed();
  const bool up = direction != 0;
  const Cell blank{kBlank, window.windowAttr};
  // Moving up walks the rows top down, moving down walks them bottom up, so
  // every row is read before it is overwritten.
  for (int step = 0; step < height; ++step) {
    const int row = up ? step : height - 1 - step;
    const int source = up ? row + shift : row - shift;
    const bool fromWindow = source >= 0 && source < height;
    for (int col = 0; col < window.innerWidth(); ++col) {
      const int screenColumn = window.innerLeft() + col;
      put(window.innerTop() + row, screenColumn,
          fromWindow ? window.at(window.innerTop() + source, screenColumn) : blank);
    }
  }
  return succeed();
}

void WindowToolkit::clearScreen(std::uint8_t attr) {
  // Everything is blanked, the open windows' contents and what lies beneath
  // them too, so closing a window later brings back nothing from before.
  const Cell blank{kBlank, attr};
  for (ScreenRow& row : background_) row.fill(blank);
  for (Window* window = top_.get(); window; window = window->below.get()) {
    const auto cellCount = static_cast<std::size_t>(window->width() * window->height());
    for (std::size_t i = 0; i < cellCount; ++i) window->cells[i] = blank;
  }
  screen_ = background_;
  cellWrites_ += static_cast<std::uint64_t>(kScreenRows) * kScreenColumns;
  cursor_.row = 0;
  cursor_.column = 0;
  succeed();
}

void WindowToolkit::hideTextCursor() {
  cursor_.visible = false;
  succeed();
}

void WindowToolkit::showTextCursor() {
  cursor_.visible = true;
  succeed();
}

KeyCode WindowToolkit::readKey() { return nextKey(); }

std::uint8_t WindowToolkit::waitForKey() {
  backend_.dropPendingKeys();
  for (;;) {
    const KeyCode key = nextKey();
    if (isMouseClick(key)) return 0;
    if (!isMouseKey(key)) return static_cast<std::uint8_t>(key & 0xFF);
  }
}

KeyCode WindowToolkit::nextKey() {
  WakeUp wakeUp = taskTurn();
  present();
  for (;;) {
    succeed();
    if (wakeUp.waitsForKeysOnly()) return backend_.readKey();
    if (const std::optional<KeyCode> key = backend_.readKeyOrWakeUp(wakeUp)) return *key;
    wakeUp = taskTurn();
    // The screen is shown anew only when the turn changed it.
    if (cellWrites_ != presentedWrites_ || !(cursor_ == presentedCursor_)) present();
  }
}

void WindowToolkit::present() {
  backend_.present(screen_, cursor_);
  presentedWrites_ = cellWrites_;
  presentedCursor_ = cursor_;
}

WakeUp WindowToolkit::taskTurn() {
  if (keyWaitTask_ == nullptr || inTaskTurn_) return WakeUp{};
  inTaskTurn_ = true;
  WakeUp wakeUp = keyWaitTask_->takeTurn(*this);
  inTaskTurn_ = false;
  return wakeUp;
}

WindowHandle WindowToolkit::activeWindow() const { return top_ ? top_->handle : 0; }

std::uint8_t WindowToolkit::windowAttr() const { return top_ ? top_->windowAttr : kScreenAttr; }

int WindowToolkit::windowCount() const { return windowCount_; }

WindowHandle WindowToolkit::takeHandle() {
  // Handles count up from 1 and, after the largest int, start again at 1,
  // passing over any still open.
  for (;;) {
    const WindowHandle handle = nextHandle_;
    nextHandle_ = nextHandle_ == INT_MAX ? 1 : nextHandle_ + 1;
    if (!findWindow(handle)) return handle;
  }
}

WindowToolkit::Window* WindowToolkit::findWindow(WindowHandle handle) const {
  for (Window* window = top_.get(); window; window = window->below.get()) {
    if (window->handle == handle) return window;
  }
  return nullptr;
}

void WindowToolkit::put(int row, int column, Cell cell) {
  top_->at(row, column) = cell;
  screen_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = cell;
  ++cellWrites_;
}

void WindowToolkit::drawBorder() {
  const Window& window = *top_;
  if (window.border == 0) return;
  const auto& chars = kBorderChars[static_cast<std::size_t>(window.boxType)];
  const auto part = [&](BorderPart which) { return Cell{chars[which], window.borderAttr}; };
  put(window.top, window.left, part(kTopLeft));
  for (int col = window.left + 1; col < window.right; ++col) {
    put(window.top, col, part(kTopEdge));
  }
  put(window.top, window.right, part(kTopRight));
  for (int row = window.top + 1; row < window.bottom; ++row) {
    put(row, window.left, part(kLeftEdge));
    put(row, window.right, part(kRightEdge));
  }
  put(window.bottom, window.left, part(kBottomLeft));
  for (int col = window.left + 1; col < window.right; ++col) {
    put(window.bottom, col, part(kBottomEdge));
  }
  put(window.bottom, window.right, part(kBottomRight));
}

void WindowToolkit::fillInterior(std::uint8_t attr) {
  const Window& window = *top_;
  const Cell blank{kBlank, attr};
  for (int row = 0; row < window.innerHeight(); ++row) {
    for (int col = 0; col < window.innerWidth(); ++col) {
      put(window.innerTop() + row, window.innerLeft() + col, blank);
    }
  }
}

void WindowToolkit::recomposite(int top, int left, int bottom, int right) {
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      const Window* owner = top_.get();
      while (owner && !owner->covers(row, col)) owner = owner->below.get();
      screen_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
          owner ? owner->at(row, col) : background_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
      ++cellWrites_;
    }
  }
}

void WindowToolkit::showWindow(const Window& window) {
  for (int row = window.top; row <= window.bottom; ++row) {
    for (int col = window.left; col <= window.right; ++col) {
      screen_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = window.at(row, col);
      ++cellWrites_;
    }
  }
}

}  // namespace tesselink

// The screen as the toolkit keeps it: 25 rows of 80 cells, each a character
// byte, an attribute byte and which code page the byte is read in, and the
// key codes it hands out.
#ifndef TESSELINK_SCREEN_SCREEN_TYPES_H_
#define TESSELINK_SCREEN_SCREEN_TYPES_H_

#include <array>
#include <cstdint>
#include <optional>

namespace tesselink {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// One character cell. The attribute holds the background colour in bits 4 to
// 6 and the foreground in bits 0 to 3, colours in CGA order (0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 bright).
//
// The program's own drawing (the borders, the item window's half blocks) is
// code page 437 whatever the store's texts are written in; a text's byte is
// read in the store's code page (base/code_page.h), which the back end
// knows. A cell says which it is: inCodePage is set for a text's byte of
// 0x80 and above and for nothing else, since every code page shows the bytes
// below 0x80 alike. So one screen is cell for cell the same whatever the
// code page, and only its look differs.
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool inCodePage = false;  // a text's upper byte: shown in the store's code page

  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenRow = std::array<Cell, kScreenColumns>;
using ScreenBuffer = std::array<ScreenRow, kScreenRows>;

// The text cursor in screen coordinates.
struct CursorState {
  int row = 0;
  int column = 0;
  bool visible = true;

  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// A key: the PC keyboard's scan code in the high byte and the character in
// the low byte (0 for keys without one).
using KeyCode = std::uint16_t;

inline constexpr KeyCode kKeyEsc = 0x011B;
inline constexpr KeyCode kKeyBackspace = 0x0E08;
inline constexpr KeyCode kKeyEnter = 0x1C0D;
inline constexpr KeyCode kKeyCtrlF = 0x2106;
inline constexpr KeyCode kKeyCtrlG = 0x2207;
inline constexpr KeyCode kKeyCtrlL = 0x260C;
inline constexpr KeyCode kKeyCtrlU = 0x1615;
inline constexpr KeyCode kKeyF1 = 0x3B00;
inline constexpr KeyCode kKeyF2 = 0x3C00;
inline constexpr KeyCode kKeyF3 = 0x3D00;
inline constexpr KeyCode kKeyF4 = 0x3E00;
inline constexpr KeyCode kKeyF5 = 0x3F00;
inline constexpr KeyCode kKeyF10 = 0x4400;
inline constexpr KeyCode kKeyHome = 0x4700;
inline constexpr KeyCode kKeyUp = 0x4800;
inline constexpr KeyCode kKeyPgUp = 0x4900;
inline constexpr KeyCode kKeyLeft = 0x4B00;
inline constexpr KeyCode kKeyRight = 0x4D00;
inline constexpr KeyCode kKeyEnd = 0x4F00;
inline constexpr KeyCode kKeyDown = 0x5000;
inline constexpr KeyCode kKeyPgDn = 0x5100;
inline constexpr KeyCode kKeyDelete = 0x5300;
inline constexpr KeyCode kKeyShiftF3 = 0x5600;
inline constexpr KeyCode kKeyCtrlEnd = 0x7500;
inline constexpr KeyCode kKeyCtrlPgDn = 0x7600;
inline constexpr KeyCode kKeyCtrlHome = 0x7700;
inline constexpr KeyCode kKeyCtrlPgUp = 0x8400;

// The mouse, as the terminal back end reports it: key codes of the
// toolkit's own, above every PC scan code (the keyboard's stop at 0xA6), so
// that a report travels the key path and a reader that knows no mouse
// treats it as a key without a character it does not act on. A press of the
// left button on screen cell (row, column) is kMouseClick + row x 80 +
// column; the second press of a double click, at the same cell,
// kMouseDoubleClick + the same; the wheel one notch up or down (away from
// or towards the operator) kMouseWheelUp or kMouseWheelDown. Releases,
// other buttons and motion give no code.
inline constexpr KeyCode kMouseClick = 0xE000;        // to 0xE7CF
inline constexpr KeyCode kMouseDoubleClick = 0xE800;  // to 0xEFCF
inline constexpr KeyCode kMouseWheelUp = 0xF000;
inline constexpr KeyCode kMouseWheelDown = 0xF001;
static_assert(kMouseClick + kScreenRows * kScreenColumns <= kMouseDoubleClick);
static_assert(kMouseDoubleClick + kScreenRows * kScreenColumns <= kMouseWheelUp);

// What a mouse key code says.
struct MouseEvent {
  enum class Kind { kClick, kDoubleClick, kWheelUp, kWheelDown };
  Kind kind = Kind::kClick;
  int row = 0;  // the screen cell of a click; 0 for the wheel
  int column = 0;

  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

// The code of a click (or a double click's second press) on screen cell
// (row, column). REQUIRES: the cell lies on the 80x25 screen.
constexpr KeyCode mouseClickKey(int row, int column, bool doubleClick = false) {
  return static_cast<KeyCode>((doubleClick ? kMouseDoubleClick : kMouseClick) + row * kScreenColumns + column);
}

// The event a key code stands for; nothing for a key of the keyboard.
constexpr std::optional<MouseEvent> mouseEventOf(KeyCode key) {
  if (key == kMouseWheelUp) return MouseEvent{MouseEvent::Kind::kWheelUp, 0, 0};
  if (key == kMouseWheelDown) return MouseEvent{MouseEvent::Kind::kWheelDown, 0, 0};
  constexpr int kCells = kScreenRows * kScreenColumns;
  for (const bool doubleClick : {false, true}) {
    const int first = doubleClick ? kMouseDoubleClick : kMouseClick;
    if (key >= first && key < first + kCells) {
      const int cell = key - first;  // [0, 1999]
      return MouseEvent{doubleClick ? MouseEvent::Kind::kDoubleClick : MouseEvent::Kind::kClick, cell / kScreenColumns,
                        cell % kScreenColumns};
    }
  }
  return std::nullopt;
}

constexpr bool isMouseKey(KeyCode key) { return mouseEventOf(key).has_value(); }

// A click, not the second press of a double click.
constexpr bool isMouseClick(KeyCode key) { return key >= kMouseClick && key < kMouseDoubleClick; }

}  // namespace tesselink

#endif  // TESSELINK_SCREEN_SCREEN_TYPES_H_

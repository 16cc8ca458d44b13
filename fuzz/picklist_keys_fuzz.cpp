// Feeds random lists, windows and key sequences to pickList and checks, at
// every key it waits for, that nothing outside its window changed and that
// exactly one bar shows; and after it returns, that its window is closed,
// the screen is given back cell by cell, and an Enter returned an entry of
// the list. The sanitizers catch any read past a text or the list.
//
// Input: a list byte (count, 0 to 63), top, left, bottom and right bytes
// (right 255 sizes by the longest text), a box type byte (0 to 6, 6 being
// invalid), the initial index (2 bytes, little-endian), the window and bar
// attributes, then for each entry a length byte (0 to 80) and that many text
// bytes (a 0 byte stands for 1), and the rest as keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "picklist/pick_list.h"
#include "screen/headless_backend.h"

namespace {

using tesselink::Cell;
using tesselink::KeyCode;
using tesselink::ScreenBuffer;

void check(bool condition) {
  if (!condition) std::abort();
}

// Keys from the input: mostly the moving keys, so that calls run long, then
// character keys for the search, and now and then an ending key or a raw
// key code.
std::vector<KeyCode> readKeys(tesselink::fuzzing::ByteInput& input) {
  static constexpr KeyCode kMoves[] = {tesselink::kKeyUp,    tesselink::kKeyDown, tesselink::kKeyLeft,
                                       tesselink::kKeyRight, tesselink::kKeyHome, tesselink::kKeyEnd};
  static constexpr KeyCode kEndings[] = {tesselink::kKeyEsc, tesselink::kKeyEnter, tesselink::kKeyF2,
                                         tesselink::kKeyPgUp, tesselink::kKeyPgDn};
  std::vector<KeyCode> keys;
  while (!input.empty()) {
    const std::uint8_t choice = input.byte();
    if (choice < 192) {
      keys.push_back(kMoves[choice % 6]);
    } else if (choice < 248) {
      keys.push_back(input.byte());  // a character without a scan code
    } else if (choice < 253) {
      keys.push_back(kEndings[choice - 248]);
    } else {
      const std::uint8_t low = input.byte();
      keys.push_back(static_cast<KeyCode>(input.byte() << 8 | low));
    }
  }
  keys.push_back(tesselink::kKeyEnter);
  return keys;
}

struct Window {
  int top, left, bottom, right, border;
  bool covers(int row, int column) const { return row >= top && row <= bottom && column >= left && column <= right; }
};

// Checks what the operator sees while the list waits for a key: the screen
// outside the window as it was, and one whole bar inside when there is an
// entry and a cell to show it in.
class CheckingBackend : public tesselink::HeadlessBackend {
 public:
  KeyCode readKey() override {
    const ScreenBuffer& screen = presentedScreen();
    int barCells = 0;
    for (int row = 0; row < tesselink::kScreenRows; ++row) {
      for (int column = 0; column < tesselink::kScreenColumns; ++column) {
        const Cell cell = screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        if (!window.covers(row, column)) {
          check(cell == before[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
        } else if (row >= window.top + window.border && row <= window.bottom - window.border &&
                   column >= window.left + window.border && column <= window.right - window.border &&
                   cell.attribute == barAttr) {
          ++barCells;
        }
      }
    }
    check(barCells == expectedBarCells);
    return HeadlessBackend::readKey();
  }

  ScreenBuffer before{};
  Window window{};
  std::uint8_t barAttr = 0;
  int expectedBarCells = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tesselink::fuzzing::ByteInput input(data, size);
  const int count = input.byte() % 64;
  const int top = input.byte() % 27 - 1;   // [-1, 25]: one past the screen on each side
  const int left = input.byte() % 82 - 1;  // [-1, 80]
  const int bottom = input.byte() % 27 - 1;
  const std::uint8_t rightByte = input.byte();
  const int right = rightByte == 255 ? -1 : rightByte % 82 - 1;
  const int boxType = input.byte() % 7;
  const std::uint8_t initialLow = input.byte();
  const auto initial = static_cast<std::int16_t>(input.byte() << 8 | initialLow);
  const std::uint8_t windowAttr = input.byte();
  // The bar differs from the window, so the fuzzer can count its cells.
  const auto barAttr = static_cast<std::uint8_t>(windowAttr ^ (input.byte() | 1));

  std::vector<std::string> texts;
  std::size_t longest = 0;
  for (int i = 0; i < count; ++i) {
    std::string text(input.byte() % 81, '\1');
    for (char& ch : text) {
      const std::uint8_t value = input.byte();
      ch = static_cast<char>(value == 0 ? 1 : value);
    }
    if (text.size() > longest) longest = text.size();
    texts.push_back(std::move(text));
  }
  std::vector<const char*> items;
  for (const std::string& text : texts) items.push_back(text.c_str());
  items.push_back(nullptr);
  const std::vector<KeyCode> keys = readKeys(input);

  CheckingBackend backend;
  tesselink::WindowToolkit toolkit(backend);
  toolkit.clearScreen(0x00);
  toolkit.openWindow(0, 0, 24, 79, tesselink::kBoxDouble, 0x1F, 0x1F);
  toolkit.printText(3, 5, 0x1E, "beneath the list");
  const ScreenBuffer before = toolkit.screen();
  const int windows = toolkit.windowCount();

  const int border = boxType == tesselink::kBoxNone ? 0 : 1;
  const int sizedRight = right == -1 ? left + 2 * border + static_cast<int>(longest) - 1 : right;
  const int innerWidth = sizedRight - left - 2 * border + 1;
  const int rows = bottom - top - 2 * border + 1;
  backend.before = before;
  backend.window = {top, left, bottom, sizedRight, border};
  backend.barAttr = barAttr;
  backend.expectedBarCells = count > 0 && rows > 0 && innerWidth > 0 ? static_cast<int>(longest) : 0;
  backend.pushKeys(keys);

  constexpr KeyCode kEarlier = 0x1234;
  KeyCode lastKey = kEarlier;
  bool opened = false;
  const std::int16_t result = tesselink::pickList(
      toolkit, lastKey, static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
      static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right), static_cast<std::int16_t>(boxType), 0x3F,
      windowAttr, barAttr, items.data(), initial, [&] { opened = toolkit.windowCount() == windows + 1; });

  check(toolkit.windowCount() == windows);
  check(toolkit.screen() == before);
  const std::uint16_t error = toolkit.toolkitError();
  if (backend.keysRead() == 0) {
    // Never opened: the width check or openWindow refused it.
    check(!opened && result == -1 && lastKey == kEarlier);
    check(error == tesselink::kToolkitTextTooLong || error == tesselink::kToolkitOutsideWindow ||
          error == tesselink::kToolkitBadBoxType);
    check((error == tesselink::kToolkitTextTooLong) == (static_cast<int>(longest) > innerWidth));
    return 0;
  }
  check(opened);
  if (result >= 0) {
    check(error == tesselink::kToolkitOk && lastKey == kEarlier);
    check(count == 0 ? result == 0 : result < count);
  } else {
    check(result == -1);
    check(tesselink::isPickListLeavingKey(lastKey));
    check(error == (lastKey == tesselink::kKeyEsc ? tesselink::kToolkitEscPressed : tesselink::kToolkitOk));
  }
  return 0;
}

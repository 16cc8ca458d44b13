#include "viewer/screen_picture.h"

#include "base/code_page.h"
#include "base/cp437.h"

namespace tesselink {

namespace {

// Every attribute the viewer draws with.
constexpr struct {
  char letter;
  std::uint8_t attribute;
} kLetters[] = {
    {'.', 0x1F},  // bright white on blue: the main window, labels
    {'y', 0x1E},  // yellow on blue: values
    {'r', 0x1C},  // light red on blue: the column header
    {'t', 0x0C},  // light red on black: the title
    {'c', 0x31},  // blue on cyan: the item list
    {'b', 0x0E},  // yellow on black: the list's bar
    {'w', 0x0F},  // bright white on black: the item window's border
    {'k', 0x00},  // black: the screen under the windows
    {'g', 0x07},  // light grey on black: the screen handed back
};

char attributeLetter(std::uint8_t attribute) {
  for (const auto& entry : kLetters) {
    if (entry.attribute == attribute) return entry.letter;
  }
  return '?';
}

}  // namespace

std::string screenCharacters(const ScreenBuffer& screen) {
  std::string out;
  for (const ScreenRow& row : screen) {
    for (const Cell& cell : row) {
      appendUtf8(out, cell.inCodePage ? storeCodePage().glyph(cell.character) : cp437ToUnicode(cell.character));
    }
    out += '\n';
  }
  return out;
}

std::string attributeLegend() {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string legend;
  for (const auto& entry : kLetters) {
    if (!legend.empty()) legend += "  ";
    legend += entry.letter;
    legend += ' ';
    legend += kHex[entry.attribute >> 4];
    legend += kHex[entry.attribute & 0xF];
  }
  return legend;
}

std::string screenAttributeLetters(const ScreenBuffer& screen) {
  std::string out;
  for (const ScreenRow& row : screen) {
    for (const Cell& cell : row) out += attributeLetter(cell.attribute);
    out += '\n';
  }
  return out;
}

}  // namespace tesselink

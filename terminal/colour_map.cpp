#include "terminal/colour_map.h"

#include <initializer_list>

namespace tesselink {
namespace {

constexpr int kCgaBright = 0x08;

// Pair numbers run over background-major (background * depth + foreground).
// When pair 0 has to serve, the low three bits are flipped so that light
// grey on black, the most common cell, lands on pair 0; the flip keeps the
// numbering one to one. Otherwise every combination is shifted up by one.
int pairNumber(int foreground, int background, const ColourScheme& scheme) {
  const int index = background * scheme.depth + foreground;  // [0, 127]
  return scheme.pairZeroIsGreyOnBlack ? (index ^ 7) : index + 1;
}

}  // namespace

int ansiFromCga(int cgaColour) {
  // Swap bit 0 (blue) and bit 2 (red); green stays in bit 1.
  return ((cgaColour & 1) << 2) | (cgaColour & 2) | ((cgaColour & 4) >> 2);
}

int ColourScheme::pairCount() const {
  if (depth == 0) return 1;
  return pairZeroIsGreyOnBlack ? depth * 8 : depth * 8 + 1;
}

bool noColourRequested(const char* noColour) { return noColour != nullptr && *noColour != '\0'; }

ColourScheme chooseColourScheme(int colours, int pairs, const char* noColour) {
  ColourScheme scheme;
  if (noColourRequested(noColour)) return scheme;
  for (int depth : {16, 8}) {
    if (colours < depth) continue;
    const int needed = depth * 8;
    if (pairs >= needed) {
      scheme.depth = depth;
      scheme.pairZeroIsGreyOnBlack = pairs == needed;
      return scheme;
    }
  }
  return scheme;
}

CellStyle styleForAttribute(std::uint8_t attribute, const ColourScheme& scheme) {
  const int foreground = attribute & 0x0F;         // [0, 15]
  const int background = (attribute >> 4) & 0x07;  // [0, 7], blink bit dropped
  CellStyle style;
  if (scheme.depth == 0) {
    style.bold = (foreground & kCgaBright) != 0;
    style.reverse = scheme.reverseWithoutColour.test(attribute & 0x7F);
    return style;
  }
  int terminalForeground = ansiFromCga(foreground & 7);
  if (foreground & kCgaBright) {
    if (scheme.depth >= 16) {
      terminalForeground += 8;
    } else {
      style.bold = true;
    }
  }
  style.pair = pairNumber(terminalForeground, ansiFromCga(background), scheme);
  return style;
}

ColourPair pairColours(int pair, const ColourScheme& scheme) {
  if (scheme.depth == 0 || pair <= 0 || pair >= scheme.pairCount()) return ColourPair{};
  const int index = scheme.pairZeroIsGreyOnBlack ? (pair ^ 7) : pair - 1;
  return ColourPair{index % scheme.depth, index / scheme.depth};
}

}  // namespace tesselink

// Text attributes in CGA colours, turned into terminal colours.
//
// An attribute byte holds the foreground in bits 0-3 and the background in
// bits 4-6, in CGA order (0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 brown, 7 light grey, 8-15 the bright forms). CGA numbers its
// colours IRGB, ANSI terminals BGR, so red and blue swap places. Bit 7 (blink
// on the PC) is ignored.
//
// How bright foregrounds come out depends on the terminal: where terminfo
// declares 16 or more colours they are colours 8-15; on 8-colour entries
// (xterm, screen, tmux, linux) they are the base colour in bold.
//
// Without colours (vt100, xterm-mono, or NO_COLOR set and not empty on any
// terminal) every attribute is plain, in bold where its foreground is
// bright, except the few the program names: those show in reverse video.
// Which cells must stand out (a selection bar) is the program's to say;
// a light background is no sign of it, since a program's ordinary text may
// sit on one.
#ifndef TESSELINK_TERMINAL_COLOUR_MAP_H_
#define TESSELINK_TERMINAL_COLOUR_MAP_H_

#include <bitset>
#include <cstdint>

namespace tesselink {

// The ANSI colour number (0-7) of a CGA colour (0-7).
int ansiFromCga(int cgaColour);

// What the terminal can do, decided once from its terminfo entry.
struct ColourScheme {
  int depth = 0;  // 16, 8, or 0 for no colour
  // True when colour pairs are too few to leave pair 0 alone: pair 0 then
  // stands for light grey on black, which the terminal draws in its own
  // default colours (the PC's normal text colour and the terminal's agree).
  bool pairZeroIsGreyOnBlack = false;
  // Without colour: the attributes drawn in reverse video, indexed by the
  // attribute without bit 7. Unused where there are colours.
  std::bitset<128> reverseWithoutColour;

  // The pairs this scheme defines, 1 .. pairCount() - 1 (pair 0 is fixed).
  int pairCount() const;
};

// True when `noColour`, the value of NO_COLOR (may be null), asks for no
// colour: set and not empty, whatever it says.
bool noColourRequested(const char* noColour);

// The scheme for a terminal with `colours` colours and `pairs` colour pairs
// (terminfo's colors and pairs; negative or 0 when absent), with no colour
// when noColourRequested(noColour).
ColourScheme chooseColourScheme(int colours, int pairs, const char* noColour = nullptr);

// A terminal colour pair: foreground 0-15, background 0-7.
struct ColourPair {
  int foreground = 7;
  int background = 0;

  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

// How one attribute is drawn.
struct CellStyle {
  int pair = 0;  // colour pair number (always 0 without colour)
  bool bold = false;
  bool reverse = false;

  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

CellStyle styleForAttribute(std::uint8_t attribute, const ColourScheme& scheme);

// The colours of pair `pair` (1 .. pairCount() - 1), to define it with.
ColourPair pairColours(int pair, const ColourScheme& scheme);

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_COLOUR_MAP_H_

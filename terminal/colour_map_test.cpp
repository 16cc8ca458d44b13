#include "terminal/colour_map.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tesselink {
namespace {

TEST(ColourMap, CgaOrderSwapsRedAndBlueForAnsi) {
  // CGA: black blue green cyan red magenta brown grey.
  // ANSI: black red green yellow blue magenta cyan white.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int cga = 0; cga < 8; ++cga) {
    EXPECT_EQ(ansiFromCga(cga), expected[cga]) << "CGA colour " << cga;
  }
}

TEST(ColourMap, SchemeFollowsColoursAndPairs) {
  struct Case {
    int colours;
    int pairs;
    int depth;
    bool pairZero;
  };
  const Case cases[] = {
      {256, 65536, 16, false},                                         // xterm-256color
      {16, 256, 16, false},                                            // xterm-16color
      {16, 128, 16, true},     {16, 64, 8, true},                      // too few pairs for 16 foregrounds
      {8, 64, 8, true},                                                // xterm, screen, tmux, linux
      {8, 65, 8, false},       {8, 32, 0, false}, {-1, -1, 0, false},  // vt100: no colour
  };
  for (const Case& c : cases) {
    const ColourScheme scheme = chooseColourScheme(c.colours, c.pairs);
    EXPECT_EQ(scheme.depth, c.depth) << c.colours << " colours, " << c.pairs << " pairs";
    EXPECT_EQ(scheme.pairZeroIsGreyOnBlack, c.pairZero) << c.colours << " colours, " << c.pairs << " pairs";
    if (scheme.depth > 0) {
      EXPECT_LE(scheme.pairCount(), c.pairs);
    }
  }
}

TEST(ColourMap, KnownAttributes) {
  const ColourScheme sixteen = chooseColourScheme(256, 65536);
  const ColourScheme eight = chooseColourScheme(8, 64);
  struct Case {
    std::uint8_t attribute;
    const ColourScheme* scheme;
    ColourPair colours;
    bool bold;
  };
  const Case cases[] = {
      {0x1F, &sixteen, {15, 4}, false},  // bright white on blue
      {0x1E, &sixteen, {11, 4}, false},  // yellow (bright brown) on blue
      {0x31, &sixteen, {4, 6}, false},   // blue on cyan
      {0x0E, &sixteen, {11, 0}, false},  // yellow on black
      {0x4C, &sixteen, {9, 1}, false},   // light red on red
      {0x08, &sixteen, {8, 0}, false},   // dark grey
      {0x9F, &sixteen, {15, 4}, false},  // blink bit ignored
      {0x1F, &eight, {7, 4}, true},     {0x1E, &eight, {3, 4}, true},
      {0x31, &eight, {4, 6}, false},    {0x0C, &eight, {1, 0}, true},  // light red: red in bold
      {0xF0, &eight, {0, 7}, false},
  };
  for (const Case& c : cases) {
    const CellStyle style = styleForAttribute(c.attribute, *c.scheme);
    EXPECT_EQ(pairColours(style.pair, *c.scheme), c.colours) << "attribute " << int{c.attribute};
    EXPECT_EQ(style.bold, c.bold) << "attribute " << int{c.attribute};
    EXPECT_FALSE(style.reverse);
  }
}

TEST(ColourMap, PairsAreDistinctAndInRange) {
  for (const ColourScheme scheme : {chooseColourScheme(256, 65536), chooseColourScheme(16, 128),
                                    chooseColourScheme(8, 64), chooseColourScheme(8, 256)}) {
    std::set<int> pairs;
    std::set<int> used;
    for (int attribute = 0; attribute < 128; ++attribute) {
      const CellStyle style = styleForAttribute(static_cast<std::uint8_t>(attribute), scheme);
      ASSERT_GE(style.pair, scheme.pairZeroIsGreyOnBlack ? 0 : 1);
      ASSERT_LT(style.pair, scheme.pairCount());
      used.insert(style.pair);
      // Same colours on screen means same pair, and the pair defines them.
      const ColourPair colours = pairColours(style.pair, scheme);
      if (style.pair != 0) {
        EXPECT_EQ(colours.background, ansiFromCga((attribute >> 4) & 7));
      }
    }
    EXPECT_EQ(static_cast<int>(used.size()), scheme.depth * 8) << "depth " << scheme.depth;
    if (scheme.pairZeroIsGreyOnBlack) {
      EXPECT_EQ(styleForAttribute(0x07, scheme).pair, 0);
    }
  }
}

TEST(ColourMap, NoColourWhenNoColorIsSetAndNotEmpty) {
  struct Case {
    int colours;
    int pairs;
    const char* noColour;
    int depth;
  };
  const Case cases[] = {
      {256, 65536, nullptr, 16}, {256, 65536, "", 16}, {256, 65536, "1", 0}, {256, 65536, "0", 0},
      {16, 256, "false", 0},     {8, 64, nullptr, 8},  {8, 64, "", 8},       {8, 64, "1", 0},
      {8, 64, " ", 0},           {-1, -1, "1", 0},
  };
  for (const Case& c : cases) {
    const std::string value = c.noColour ? "'" + std::string(c.noColour) + "'" : "(unset)";
    EXPECT_EQ(noColourRequested(c.noColour), c.noColour != nullptr && *c.noColour != '\0') << value;
    const ColourScheme scheme = chooseColourScheme(c.colours, c.pairs, c.noColour);
    EXPECT_EQ(scheme.depth, c.depth) << c.colours << " colours, NO_COLOR " << value;
    if (scheme.depth == 0) {
      EXPECT_EQ(scheme.pairCount(), 1);
      EXPECT_FALSE(scheme.pairZeroIsGreyOnBlack);
    }
  }
}

// Without colours the attribute the program names (here the viewer's bar,
// yellow on black) is the one in reverse video; every other one is plain,
// in bold where the colour screen has a bright foreground. NO_COLOR gives
// the same picture on terminals of 16 and of 8 colours.
TEST(ColourMap, WithoutColourOnlyTheNamedAttributeShowsInReverse) {
  constexpr std::uint8_t kBar = 0x0E;
  struct SchemeCase {
    const char* name;
    ColourScheme scheme;
  };
  SchemeCase schemes[] = {
      {"vt100", chooseColourScheme(-1, -1)},
      {"xterm-mono", chooseColourScheme(0, 0)},
      {"256 colours with NO_COLOR", chooseColourScheme(256, 65536, "1")},
      {"8 colours with NO_COLOR", chooseColourScheme(8, 64, "1")},
  };
  struct Case {
    std::uint8_t attribute;
    CellStyle style;
  };
  const Case cases[] = {
      {kBar, {0, true, true}},                               // the bar: reverse, and bold for its bright yellow
      {0x8E, {0, true, true}},                               // blink bit ignored
      {0x31, {0, false, false}},                             // the list: blue on cyan, plain
      {0x1F, {0, true, false}},                              // labels: bright white on blue
      {0x1E, {0, true, false}},                              // values: yellow on blue
      {0x0C, {0, true, false}},                              // the title: light red on black
      {0x07, {0, false, false}}, {0x70, {0, false, false}},  // a light background alone is no bar
      {0x3F, {0, true, false}},  {0x06, {0, false, false}},  // the bar's colours less the bright bit
  };
  for (SchemeCase& s : schemes) {
    ASSERT_EQ(s.scheme.depth, 0) << s.name;
    for (int attribute = 0; attribute < 256; ++attribute) {
      EXPECT_FALSE(styleForAttribute(static_cast<std::uint8_t>(attribute), s.scheme).reverse)
          << s.name << ": nothing is named yet, attribute " << attribute;
    }
    s.scheme.reverseWithoutColour.set(kBar);
    for (const Case& c : cases) {
      EXPECT_EQ(styleForAttribute(c.attribute, s.scheme), c.style) << s.name << ", attribute " << int{c.attribute};
    }
  }
  // With colours the named attribute keeps its colours.
  ColourScheme colour = chooseColourScheme(8, 64);
  const CellStyle before = styleForAttribute(kBar, colour);
  colour.reverseWithoutColour.set(kBar);
  EXPECT_EQ(styleForAttribute(kBar, colour), before);
  EXPECT_FALSE(before.reverse);
}

}  // namespace
}  // namespace tesselink

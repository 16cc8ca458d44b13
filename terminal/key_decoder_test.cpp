#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tesselink {
namespace {

using Keys = std::vector<KeyCode>;

struct Case {
  std::string_view bytes;
  Keys expected;
};

std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x1B) {
      out += "ESC ";
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x" + std::to_string(byte) + " ";
    } else {
      out += c;
    }
  }
  return out;
}

void expectDecoded(const Case& c) { EXPECT_EQ(decodeKeys(c.bytes), c.expected) << "bytes: " << printable(c.bytes); }

TEST(KeyDecoder, TheViewersKeysInEveryCommonEncoding) {
  // clang-format off
  const Case cases[] = {
      {"\x1b", {kKeyEsc}},
      {"\r", {kKeyEnter}},
      {"\x1bOM", {kKeyEnter}},  // keypad Enter in application mode
      // F2: xterm/VTE/tmux SS3, vt220 and rxvt, the Linux console.
      {"\x1bOQ", {kKeyF2}}, {"\x1b[12~", {kKeyF2}}, {"\x1b[[B", {kKeyF2}}, {"\x1b[Q", {kKeyF2}},
      // Cursor keys, normal and application mode.
      {"\x1b[A", {kKeyUp}}, {"\x1b[B", {kKeyDown}}, {"\x1b[C", {kKeyRight}}, {"\x1b[D", {kKeyLeft}},
      {"\x1bOA", {kKeyUp}}, {"\x1bOB", {kKeyDown}}, {"\x1bOC", {kKeyRight}}, {"\x1bOD", {kKeyLeft}},
      // Home and End: xterm, application mode, tmux/screen/linux, rxvt.
      {"\x1b[H", {kKeyHome}}, {"\x1bOH", {kKeyHome}}, {"\x1b[1~", {kKeyHome}}, {"\x1b[7~", {kKeyHome}},
      {"\x1b[F", {kKeyEnd}}, {"\x1bOF", {kKeyEnd}}, {"\x1b[4~", {kKeyEnd}}, {"\x1b[8~", {kKeyEnd}},
      {"\x1b[5~", {kKeyPgUp}}, {"\x1b[6~", {kKeyPgDn}},
      // Shift alone leaves these keys as they are on the PC.
      {"\x1b[6;2~", {kKeyPgDn}}, {"\x1b[1;2A", {kKeyUp}}, {"\x1b[b", {kKeyDown}}, {"\x1b[6$", {kKeyPgDn}},
  };
  // clang-format on
  for (const Case& c : cases) expectDecoded(c);
}

// The browsing keys as each terminal sends them. xterm and VTE send the same
// in normal and application mode (only the plain cursor keys, Home and End
// change); tmux 3.3 and GNU screen 4.9 send xterm's forms whatever the
// outer terminal, as read back from a program under them. rxvt and the
// Linux console come from their terminfo entries. The Linux console sends
// Ctrl-Home, Ctrl-End, Ctrl-PgUp and Ctrl-PgDn as the plain keys.
TEST(KeyDecoder, TheBrowsingKeysWhereEachTerminalSendsThem) {
  // clang-format off
  const Case cases[] = {
      // F1: xterm/VTE/tmux/screen SS3, rxvt and xterm-mono's vt220 number, the Linux console.
      {"\x1bOP", {kKeyF1}}, {"\x1b[11~", {kKeyF1}}, {"\x1b[[A", {kKeyF1}},
      // F3: the same three.
      {"\x1bOR", {kKeyF3}}, {"\x1b[13~", {kKeyF3}}, {"\x1b[[C", {kKeyF3}},
      // F5: everyone's vt220 number, the Linux console.
      {"\x1b[15~", {kKeyF5}}, {"\x1b[[E", {kKeyF5}},
      // Shift-F3: xterm/VTE/tmux/screen, the vt220 number with xterm's
      // modifier, old xterm's SS3 with the modifier alone, and F13 of rxvt
      // and the Linux console.
      {"\x1b[1;2R", {kKeyShiftF3}}, {"\x1b[13;2~", {kKeyShiftF3}}, {"\x1bO2R", {kKeyShiftF3}},
      {"\x1b[25~", {kKeyShiftF3}},
      // Ctrl-Home and Ctrl-End: xterm/VTE/tmux/screen, the vt220 numbers with
      // a modifier (older tmux, screen), rxvt.
      {"\x1b[1;5H", {kKeyCtrlHome}}, {"\x1b[1;5~", {kKeyCtrlHome}}, {"\x1b[7^", {kKeyCtrlHome}},
      {"\x1b[1;5F", {kKeyCtrlEnd}}, {"\x1b[4;5~", {kKeyCtrlEnd}}, {"\x1b[8^", {kKeyCtrlEnd}},
      // Ctrl-PgUp and Ctrl-PgDn: xterm/VTE/tmux/screen, rxvt.
      {"\x1b[5;5~", {kKeyCtrlPgUp}}, {"\x1b[5^", {kKeyCtrlPgUp}},
      {"\x1b[6;5~", {kKeyCtrlPgDn}}, {"\x1b[6^", {kKeyCtrlPgDn}},
      // Control bytes, the same on every terminal.
      {"\x07", {kKeyCtrlG}}, {"\x06", {kKeyCtrlF}}, {"\x0c", {kKeyCtrlL}},
      // The rest of F13-F20 as rxvt and the Linux console send Shift-F4 to
      // Shift-F10; rxvt's Ctrl-Shift-F3 is Ctrl-F3 on the PC.
      {"\x1b[26~", {0x5700}}, {"\x1b[28~", {0x5800}}, {"\x1b[29~", {0x5900}},
      {"\x1b[31~", {0x5A00}}, {"\x1b[34~", {0x5D00}}, {"\x1b[25^", {0x6000}},
  };
  // clang-format on
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, ModifiedAndOtherSpecialKeys) {
  // clang-format off
  const Case cases[] = {
      {"\x1b[1;5A", {0x8D00}},  // Ctrl-Up, xterm
      {"\x1bOa", {0x8D00}},     // Ctrl-Up, rxvt
      {"\x1bO5A", {0x8D00}},    // Ctrl-Up, old xterm
      {"\x1b[6;5~", {0x7600}},  // Ctrl-PgDn
      {"\x1b[6^", {0x7600}},    // Ctrl-PgDn, rxvt
      {"\x1b[5;3~", {0x9900}},  // Alt-PgUp
      {"\x1b\x1b[A", {0x9800}}, // Alt-Up as rxvt sends it
      {"\x1b[1;2Q", {0x5500}},  // Shift-F2
      {"\x1bOP", {0x3B00}}, {"\x1b[[A", {0x3B00}}, {"\x1b[11~", {0x3B00}},
      {"\x1b[15~", {0x3F00}}, {"\x1b[[E", {0x3F00}}, {"\x1b[21~", {0x4400}},
      {"\x1b[23~", {0x8500}}, {"\x1b[24~", {0x8600}},
      {"\x1b[2~", {0x5200}}, {"\x1b[3~", {0x5300}},
      {"\x1b[Z", {0x0F00}},     // Shift-Tab
      {"\x1bOp\x1bOy", {0x5230, 0x4939}},  // keypad 0 and 9
      {"\x1b[E", {0x4C00}}, {"\x1b[G", {0x4C00}},
  };
  // clang-format on
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, PrintableAndControlKeysCarryTheirScanCodes) {
  // clang-format off
  const Case cases[] = {
      {" ", {0x3920}}, {"a", {0x1E61}}, {"A", {0x1E41}}, {"z", {0x2C7A}}, {"q", {0x1071}},
      {"1", {0x0231}}, {"!", {0x0221}}, {"0", {0x0B30}}, {"=", {0x0D3D}}, {"+", {0x0D2B}},
      {"[", {0x1A5B}}, {"{", {0x1A7B}}, {";", {0x273B}}, {"'", {0x2827}}, {"`", {0x2960}},
      {"~", {0x297E}}, {"\\", {0x2B5C}}, {"|", {0x2B7C}}, {"/", {0x352F}}, {"?", {0x353F}},
      {"\t", {0x0F09}}, {"\x7f", {0x0E08}}, {"\x08", {0x0E08}}, {"\x01", {0x1E01}},
      {"\x1a", {0x2C1A}}, {"\n", {0x1C0A}}, {std::string_view("\0", 1), {0x0300}},
      {"ab", {0x1E61, 0x3062}},
  };
  for (const Case& c : cases) expectDecoded(c);
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    const KeyCode key = keyForByte(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(key & 0xFF, byte);
    EXPECT_NE(key >> 8, 0) << "character " << byte << " has no scan code";
  }
}
// clang-format on

TEST(KeyDecoder, EscapeWithAPlainKeyIsAlt) {
  // clang-format off
  const Case cases[] = {
      {"\x1bx", {0x2D00}}, {"\x1bX", {0x2D00}}, {"\x1b" "1", {0x7800}}, {"\x1b" "0", {0x8100}},
      {"\x1b[", {0x1A00}}, {"\x1bO", {0x1800}},  // cut off by the escape delay
      {"\x1b\x1b", {kKeyEsc, kKeyEsc}}, {"\x1b\x1b\x1b", {kKeyEsc, kKeyEsc, kKeyEsc}},
      {"\x1b\x1bx", {kKeyEsc, 0x2D00}},
  };
  // clang-format on
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  // clang-format off
  const Case cases[] = {
      {"\x1b[99~", {}}, {"\x1b[200~", {}}, {"\x1b[1;5X", {}}, {"\x1b[?1;2c", {}},
      {"\x1b[ q", {}}, {"\x1bOz", {}}, {"\x1b[[Z", {}},
      {"\x1b[99;1;1;1;1;1;1;1;1;1;1;1;1;1;99999999999~", {}},
      {"\x1b[99~a", {0x1E61}}, {"\x1b[1;5Xq\x1b[B", {0x1071, kKeyDown}},
      // A sequence cut off by the escape delay leaves nothing behind.
      {"\x1b[1;5", {}}, {"\x1bO5", {}}, {"\x1b[[", {}},
  };
  // clang-format on
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, MouseReportsGiveClicksAndTheWheelAndNothingElse) {
  // clang-format off
  const Case cases[] = {
      // SGR (mode 1006): the left button's press on column 12, row 5 is the
      // click on screen cell (4, 11); its release gives nothing.
      {"\x1b[<0;12;5M", {mouseClickKey(4, 11)}}, {"\x1b[<0;12;5m", {}},
      {"\x1b[<0;1;1M\x1b[<0;1;1m", {mouseClickKey(0, 0)}},
      {"\x1b[<0;80;25M", {mouseClickKey(24, 79)}},
      // Shift, Meta and Ctrl held: still a click.
      {"\x1b[<4;2;3M", {mouseClickKey(2, 1)}}, {"\x1b[<16;2;3M", {mouseClickKey(2, 1)}},
      // The wheel, with and without Ctrl; left and right give nothing.
      {"\x1b[<64;30;10M", {kMouseWheelUp}}, {"\x1b[<65;30;10M", {kMouseWheelDown}},
      {"\x1b[<80;30;10M", {kMouseWheelUp}}, {"\x1b[<66;30;10M", {}}, {"\x1b[<67;30;10M", {}},
      // The middle and right buttons, motion, buttons 8 to 11: nothing.
      {"\x1b[<1;5;5M", {}}, {"\x1b[<2;5;5M", {}}, {"\x1b[<32;5;5M", {}}, {"\x1b[<35;5;5M", {}},
      {"\x1b[<128;5;5M", {}},
      // Off the 80x25 screen, or malformed: nothing, and what follows is a key.
      {"\x1b[<0;81;5M", {}}, {"\x1b[<0;5;26M", {}}, {"\x1b[<0;0;5M", {}}, {"\x1b[<0;5;0M", {}},
      {"\x1b[<0;99999;5M", {}}, {"\x1b[<0;5M", {}}, {"\x1b[<0;5;5;5M", {}}, {"\x1b[<0;5;5X", {}},
      {"\x1b[?0;5;5M", {}}, {"\x1b[0;5;5M", {}}, {"\x1b[<0;5;5 M", {}}, {"\x1b[1<0;5;5M", {}},
      {"\x1b[<0;5;5Ma", {mouseClickKey(4, 4), 0x1E61}},
      // Cut off: by the escape delay, by a control byte, by a new ESC.
      {"\x1b[<0;12", {}}, {"\x1b[<0;12;5", {}}, {"\x1b[<0;12\r", {kKeyEnter}},
      {"\x1b[<0;12\x1b[<0;3;4M", {mouseClickKey(3, 2)}},
      // X10 (mode 1000 alone): ESC [ M, then 32 + b, 33 + column, 33 + row.
      {"\x1b[M !!", {mouseClickKey(0, 0)}}, {"\x1b[M#!!", {}},  // press and release
      {"\x1b[M +4", {mouseClickKey(19, 10)}}, {"\x1b[M`++", {kMouseWheelUp}},
      {"\x1b[Ma++", {kMouseWheelDown}}, {"\x1b[M!++", {}}, {"\x1b[M \x80+", {}},
      {"\x1b[M +", {}}, {"\x1b[M +\r", {kKeyEnter}},
  };
  // clang-format on
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, ABrokenSequenceGivesWayToWhatFollows) {
  const Case cases[] = {
      {"\x1b[1\r", {kKeyEnter}},   // a control byte ends the sequence
      {"\x1b[1\x1b[A", {kKeyUp}},  // ESC starts a new one
      {"\x1bO\x1b", {kKeyEsc}},
      {"\x1b[[\r", {kKeyEnter}},
      {"\x1b\xc3\xa9", {kKeyEsc, 0x0082}},  // ESC before a non-ASCII character
  };
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, Utf8CharactersOfCodePage437) {
  const Case cases[] = {
      {"\xc3\xa9", {0x0082}},      // é
      {"\xc3\x9c", {0x009A}},      // Ü
      {"\xe2\x94\x80", {0x00C4}},  // ─
      {"\xe2\x82\xac", {}},        // € is not in the code page
      {"\xf0\x9f\x98\x80", {}},    // nor are emoji
      {"\xc3", {}},                // cut off
      {"\xc3q", {0x1071}},         // cut short: the next byte counts
      {"\x80\xbf\xff", {}},        // stray bytes
      {"\xc1\xa1", {}},            // overlong
  };
  for (const Case& c : cases) expectDecoded(c);
}

TEST(KeyDecoder, EscIsHeldUntilSettledOrFollowed) {
  KeyDecoder decoder;
  Keys keys;
  decoder.feed(0x1B, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[', keys);
  decoder.feed('6', keys);
  EXPECT_TRUE(keys.empty());
  decoder.feed('~', keys);
  EXPECT_EQ(keys, Keys{kKeyPgDn});
  EXPECT_FALSE(decoder.pending());

  keys.clear();
  decoder.feed(0x1B, keys);
  decoder.settle(keys);
  EXPECT_EQ(keys, Keys{kKeyEsc});
  decoder.settle(keys);
  EXPECT_EQ(keys, Keys{kKeyEsc});

  keys.clear();
  decoder.feed(0x1B, keys);
  decoder.reset();
  decoder.feed('a', keys);
  EXPECT_EQ(keys, Keys{0x1E61});
}

TEST(KeyDecoder, SequencesFromTheTerminalDescription) {
  KeyDecoder decoder;
  decoder.addSequence(
      "\x1b"
      "A",
      kKeyUp);                              // vt52 cursor up
  decoder.addSequence("\x1b[17~", kKeyF2);  // a terminal that numbers its keys its own way
  decoder.addSequence("\x1b[B", kKeyDown);  // known already: changes nothing
  decoder.addSequence("A", kKeyUp);         // not a sequence: ignored
  Keys keys;
  for (char byte : std::string_view("\x1b"
                                    "A"
                                    "\x1b[17~"
                                    "\x1b[B"
                                    "A"
                                    "\x1b"
                                    "b")) {
    decoder.feed(static_cast<std::uint8_t>(byte), keys);
  }
  decoder.settle(keys);
  EXPECT_EQ(keys, (Keys{kKeyUp, kKeyF2, kKeyDown, 0x1E41, 0x3000}));
}

TEST(KeyDecoder, EscapeDelayFromTheEnvironment) {
  struct DelayCase {
    const char* value;
    int expected;
  };
  // clang-format off
  const DelayCase cases[] = {
      {nullptr, 25}, {"", 25}, {"100", 100}, {"0", 0}, {"abc", 25},
      {"12x", 25}, {"-5", 25}, {"99999999999999", 10000},
  };
  // clang-format on
  for (const DelayCase& c : cases) {
    EXPECT_EQ(escapeDelayMilliseconds(c.value), c.expected) << (c.value ? c.value : "(unset)");
  }
}

TEST(KeyDecoder, AnyByteStringDecodesWithoutLeftovers) {
  // Every two-byte string after ESC and after ESC [ ends in a settled state.
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      for (std::string prefix : {std::string("\x1b"), std::string("\x1b["), std::string("\x1bO")}) {
        std::string bytes = prefix;
        bytes.push_back(static_cast<char>(first));
        bytes.push_back(static_cast<char>(second));
        KeyDecoder decoder;
        Keys keys;
        for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), keys);
        decoder.settle(keys);
        ASSERT_FALSE(decoder.pending());
        ASSERT_LE(keys.size(), 3u);
      }
    }
  }
}

}  // namespace
}  // namespace tesselink

// Terminal input bytes turned into PC key codes.
//
// Terminals send special keys as escape sequences, and not all in the same
// way, so the decoder knows the common encodings itself rather than trusting
// the terminfo entry alone:
//   - xterm and VTE: ESC [ A..D, ESC [ H / F, ESC [ 5~ / 6~, F2 as ESC O Q,
//     modifiers as a second parameter (ESC [ 1;5A is Ctrl-Up);
//   - application cursor mode (xterm, tmux after smkx): ESC O A..D, ESC O H/F;
//   - tmux, screen and the Linux console: Home ESC [ 1~, End ESC [ 4~;
//   - rxvt: Home ESC [ 7~, End ESC [ 8~, modifiers as the final byte
//     (~ plain, $ Shift, ^ Ctrl, @ Ctrl-Shift), Shift-arrows ESC [ a..d,
//     Ctrl-arrows ESC O a..d;
//   - the Linux console: F1-F5 as ESC [ [ A..E (F2 is ESC [ [ B); it sends
//     Home, End, PgUp and PgDn alike with and without Ctrl;
//   - vt220-style function keys ESC [ 11~ .. ESC [ 24~, and the keypad in
//     application mode, ESC O M (Enter) and ESC O j..y;
//   - rxvt and the Linux console: Shift-F3 .. Shift-F10 as F13 .. F20,
//     ESC [ 25~ .. ESC [ 34~.
// Mouse reports, once the program has asked the terminal for them (xterm's
// modes 1000 and 1006, which VTE, tmux, kitty, iTerm2 and PuTTY share):
//   - SGR form, ESC [ < b ; x ; y M for a press and ... m for a release,
//     x and y counting the column and the row from 1;
//   - the older X10 form, ESC [ M and three bytes 32 + b, 33 + column,
//     33 + row (counted from 0), which a terminal without mode 1006 sends.
// In b, 0 to 2 are the left, middle and right button (3 a release in the
// X10 form), 4, 8 and 16 flag Shift, Meta and Ctrl, 32 a motion, 64 and 65
// the wheel up and down. A press of the left button on the 80x25 screen
// gives mouseClickKey(row, column), whatever modifiers it has, and the wheel
// kMouseWheelUp and kMouseWheelDown (screen_types.h); every other report
// (releases, the other buttons, motion, a cell off the screen) is swallowed
// without a key, as is a report cut off by the escape delay.
// Any other whole CSI (ESC [ ... final) or SS3 (ESC O x) sequence is
// swallowed: an unknown key never reads as Esc followed by stray letters.
// ESC followed by a plain key is that key with Alt, as terminals send it.
//
// A lone ESC byte is the Esc key only once the input stays quiet for the
// escape delay; the owner of the clock calls settle() then.
//
// Printable keys give the character in the low byte and the US keyboard's
// scan code in the high byte ('a' 0x1E61, 'A' 0x1E41, Space 0x3920). UTF-8
// input of a character that code page 437 has gives that byte with scan
// code 0, as the PC's Alt+keypad entry does.
#ifndef TESSELINK_TERMINAL_KEY_DECODER_H_
#define TESSELINK_TERMINAL_KEY_DECODER_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen_types.h"

namespace tesselink {

// The escape delay in milliseconds: 25, or the ESCDELAY environment value
// when that is a whole number from 0 to 10000 (`value` may be null).
int escapeDelayMilliseconds(const char* value);

// The PC key code of a single input byte outside any sequence, 0 for none
// (ESC itself, and bytes of 0x80 and above).
KeyCode keyForByte(std::uint8_t byte);

class KeyDecoder {
 public:
  // Adds a sequence from the terminal's own description (terminfo's key
  // strings) that the built-in encodings do not already give as `key`.
  // Only sequences that start with ESC and have at most kMaxSequence bytes
  // are taken; an added sequence wins over the built-in reading.
  void addSequence(std::string_view bytes, KeyCode key);

  // Takes the next input byte; appends the keys it completes to `keys`.
  void feed(std::uint8_t byte, std::vector<KeyCode>& keys);

  // The input stayed quiet for the escape delay: a pending lone ESC becomes
  // Esc, ESC [ and ESC O become Alt-[ and Alt-O, and a cut-off sequence is
  // dropped.
  void settle(std::vector<KeyCode>& keys);

  // True while bytes are held waiting for the rest of a sequence.
  bool pending() const { return state_ != State::kGround; }

  // Forgets any partial sequence.
  void reset();

  static constexpr std::size_t kMaxSequence = 16;

 private:
  enum class State { kGround, kEscape, kCsi, kCsiLinux, kSs3, kUtf8, kX10Mouse };

  void ground(std::uint8_t byte, std::vector<KeyCode>& keys);
  void escape(std::uint8_t byte, std::vector<KeyCode>& keys);
  void csi(std::uint8_t byte, std::vector<KeyCode>& keys);
  void csiLinux(std::uint8_t byte, std::vector<KeyCode>& keys);
  void ss3(std::uint8_t byte, std::vector<KeyCode>& keys);
  void utf8(std::uint8_t byte, std::vector<KeyCode>& keys);
  void x10Mouse(std::uint8_t byte, std::vector<KeyCode>& keys);
  bool parameter(std::uint8_t byte);
  bool matchAdded(std::vector<KeyCode>& keys);

  struct Added {
    std::string bytes;
    KeyCode key;
  };
  std::vector<Added> added_;

  State state_ = State::kGround;
  std::string sequence_;             // bytes since ESC, for added sequences
  std::array<int, 4> parameters_{};  // numeric CSI/SS3 parameters
  int parameterCount_ = 0;
  bool privateMarker_ = false;              // <, =, > or ? opened the parameters
  bool sgrMouse_ = false;                   // the parameters began with '<' and no other marker
  std::array<std::uint8_t, 3> x10Bytes_{};  // an X10 mouse report's bytes so far
  bool intermediate_ = false;               // an intermediate byte was seen
  bool altPrefix_ = false;                  // ESC ESC: Alt with the key that follows
  int sequenceBytes_ = 0;                   // bytes after ESC [ or ESC O
  char32_t codePoint_ = 0;                  // UTF-8 character so far
  int continuationBytes_ = 0;               // UTF-8 bytes still to come
};

// Decodes a whole byte string, settling at its end (as if the input then
// stayed quiet). For tests and for checking terminfo's strings.
std::vector<KeyCode> decodeKeys(std::string_view bytes);

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_KEY_DECODER_H_

#include "terminal/key_decoder.h"

#include <algorithm>

#include "base/code_page.h"

namespace tesselink {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
constexpr KeyCode kAltLeftBracket = 0x1A00;
constexpr KeyCode kAltO = 0x1800;
constexpr KeyCode kShiftTab = 0x0F00;

// A key that has its own codes with Shift, Ctrl and Alt on the PC.
struct ModifiedKey {
  KeyCode plain, shift, ctrl, alt;
};

constexpr ModifiedKey kUp{0x4800, 0x4800, 0x8D00, 0x9800};
constexpr ModifiedKey kDown{0x5000, 0x5000, 0x9100, 0xA000};
constexpr ModifiedKey kLeft{0x4B00, 0x4B00, 0x7300, 0x9B00};
constexpr ModifiedKey kRight{0x4D00, 0x4D00, 0x7400, 0x9D00};
constexpr ModifiedKey kHome{0x4700, 0x4700, 0x7700, 0x9700};
constexpr ModifiedKey kEnd{0x4F00, 0x4F00, 0x7500, 0x9F00};
constexpr ModifiedKey kPgUp{0x4900, 0x4900, 0x8400, 0x9900};
constexpr ModifiedKey kPgDn{0x5100, 0x5100, 0x7600, 0xA100};
constexpr ModifiedKey kInsert{0x5200, 0x5200, 0x9200, 0xA200};
constexpr ModifiedKey kDelete{0x5300, 0x5300, 0x9300, 0xA300};
constexpr ModifiedKey kCentre{0x4C00, 0x4C00, 0x8F00, 0x4C00};  // keypad 5, Num Lock off

constexpr ModifiedKey functionKey(int number) {  // F1..F12
  if (number <= 10) {
    const KeyCode offset = static_cast<KeyCode>((number - 1) << 8);
    return {static_cast<KeyCode>(0x3B00 + offset), static_cast<KeyCode>(0x5400 + offset),
            static_cast<KeyCode>(0x5E00 + offset), static_cast<KeyCode>(0x6800 + offset)};
  }
  return number == 11 ? ModifiedKey{0x8500, 0x8700, 0x8900, 0x8B00} : ModifiedKey{0x8600, 0x8800, 0x8A00, 0x8C00};
}

// xterm's modifier parameter is 1 + (1 Shift | 2 Alt | 4 Ctrl | 8 Meta).
// The PC has one code per key and modifier, Ctrl taking precedence.
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

KeyCode withModifiers(const ModifiedKey& key, int modifierParameter, bool altPrefix) {
  int bits = modifierParameter > 1 ? modifierParameter - 1 : 0;  // [0, 9998]
  if (altPrefix) bits |= kModAlt;
  if (bits & kModCtrl) return key.ctrl;
  if (bits & (kModAlt | kModMeta)) return key.alt;
  if (bits & kModShift) return key.shift;
  return key.plain;
}

// F3..F10 with Shift held, the key rxvt and the Linux console number F13..F20.
// Ctrl and Alt with it give the PC's Ctrl and Alt codes, as Ctrl-Shift does.
constexpr ModifiedKey shiftedFunctionKey(int number) {
  const ModifiedKey key = functionKey(number);
  return {key.shift, key.shift, key.ctrl, key.alt};
}

static_assert(kHome.ctrl == kKeyCtrlHome && kEnd.ctrl == kKeyCtrlEnd);
static_assert(kPgUp.ctrl == kKeyCtrlPgUp && kPgDn.ctrl == kKeyCtrlPgDn);
static_assert(functionKey(1).plain == kKeyF1 && functionKey(2).plain == kKeyF2);
static_assert(functionKey(3).plain == kKeyF3 && functionKey(5).plain == kKeyF5);
static_assert(functionKey(3).shift == kKeyShiftF3);

// ESC [ n ~ : the vt220 numbering, shared by xterm, VTE, tmux, screen,
// rxvt (7 and 8 for Home and End) and the Linux console (1 and 4). 23 and
// 24 are F11 and F12, which rxvt and the Linux console also send for
// Shift-F1 and Shift-F2; 25 to 34 (F13-F20) are Shift-F3 to Shift-F10 there.
const ModifiedKey* tildeKey(int number) {
  static constexpr ModifiedKey kFunctionKeys[12] = {functionKey(1), functionKey(2),  functionKey(3),  functionKey(4),
                                                    functionKey(5), functionKey(6),  functionKey(7),  functionKey(8),
                                                    functionKey(9), functionKey(10), functionKey(11), functionKey(12)};
  static constexpr ModifiedKey kShiftedFunctionKeys[8] = {
      shiftedFunctionKey(3), shiftedFunctionKey(4), shiftedFunctionKey(5), shiftedFunctionKey(6),
      shiftedFunctionKey(7), shiftedFunctionKey(8), shiftedFunctionKey(9), shiftedFunctionKey(10)};
  // clang-format off
  switch (number) {
    case 1: case 7: return &kHome;
    case 2: return &kInsert;
    case 3: return &kDelete;
    case 4: case 8: return &kEnd;
    case 5: return &kPgUp;
    case 6: return &kPgDn;
    case 11: case 12: case 13: case 14: case 15: return &kFunctionKeys[number - 11];
    case 17: case 18: case 19: case 20: case 21: return &kFunctionKeys[number - 12];
    case 23: case 24: return &kFunctionKeys[number - 13];
    case 25: case 26: return &kShiftedFunctionKeys[number - 25];
    case 28: case 29: return &kShiftedFunctionKeys[number - 26];
    case 31: case 32: case 33: case 34: return &kShiftedFunctionKeys[number - 27];
    default: return nullptr;
  }
  // clang-format on
}

// The final letter of ESC [ x or ESC O x for cursor keys, Home, End, the
// keypad centre and F1-F4.
const ModifiedKey* letterKey(std::uint8_t final) {
  static constexpr ModifiedKey kF1ToF4[4] = {functionKey(1), functionKey(2), functionKey(3), functionKey(4)};
  // clang-format off
  switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'E': return &kCentre;
    case 'P': case 'Q': case 'R': case 'S': return &kF1ToF4[final - 'P'];
    default: return nullptr;
  }
  // clang-format on
}

// rxvt's lower-case cursor letters: ESC [ a..d with Shift, ESC O a..d with Ctrl.
const ModifiedKey* rxvtArrow(std::uint8_t final) {
  switch (final) {
    case 'a': return &kUp;
    case 'b': return &kDown;
    case 'c': return &kRight;
    case 'd': return &kLeft;
    default: return nullptr;
  }
}

// The keypad in application mode (DECKPAM), ESC O j..y, X and M: the keys
// as the PC's keypad gives them with Num Lock on.
KeyCode keypadKey(std::uint8_t final) {
  switch (final) {
    case 'M': return kKeyEnter;
    case 'X': return 0x0D3D;  // =
    case 'j': return 0x372A;  // *
    case 'k': return 0x4E2B;  // +
    case 'l': return 0x332C;  // ,
    case 'm': return 0x4A2D;  // -
    case 'n': return 0x532E;  // .
    case 'o': return 0x352F;  // /
    case 'p': return 0x5230;  // 0
    case 'q': return 0x4F31;
    case 'r': return 0x5032;
    case 's': return 0x5133;
    case 't': return 0x4B34;
    case 'u': return 0x4C35;
    case 'v': return 0x4D36;
    case 'w': return 0x4737;
    case 'x': return 0x4838;
    case 'y': return 0x4939;  // 9
    default: return 0;
  }
}

// The US keyboard: which key (scan code) types each printable character.
struct ScanRow {
  std::string_view plain;
  std::string_view shifted;
  std::uint8_t firstScan;
};
constexpr ScanRow kScanRows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

std::uint8_t scanCodeOf(std::uint8_t ch) {
  if (ch == ' ') return 0x39;
  for (const ScanRow& row : kScanRows) {
    std::size_t at = row.plain.find(static_cast<char>(ch));
    if (at == std::string_view::npos) at = row.shifted.find(static_cast<char>(ch));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(row.firstScan + at);
  }
  return 0;
}

KeyCode makeKey(std::uint8_t scan, std::uint8_t ch) { return static_cast<KeyCode>((scan << 8) | ch); }

// The key of a mouse report: its button code b (see the header), a press or
// not, and its cell counted from 1; 0 for a report that gives none.
KeyCode mouseKey(int button, bool press, int column, int row) {
  constexpr int kModifierBits = 4 | 8 | 16, kMotion = 32, kWheel = 64;
  const int code = button & ~kModifierBits;
  if (!press || (code & kMotion) != 0) return 0;
  if (code == kWheel) return kMouseWheelUp;
  if (code == kWheel + 1) return kMouseWheelDown;
  if (code != 0 || column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return 0;
  return mouseClickKey(row - 1, column - 1);
}

// Alt with a key: the scan code alone, except the top row, which the PC
// moves to 0x78-0x83, and Tab.
KeyCode altKeyForByte(std::uint8_t byte) {
  if (byte >= '1' && byte <= '9') return makeKey(static_cast<std::uint8_t>(0x78 + (byte - '1')), 0);
  switch (byte) {
    case '0': return 0x8100;
    case '-': return 0x8200;
    case '=': return 0x8300;
    case '\t': return 0xA500;
    default: return static_cast<KeyCode>(keyForByte(byte) & 0xFF00);
  }
}

}  // namespace

int escapeDelayMilliseconds(const char* value) {
  constexpr int kDefault = 25, kLongest = 10000;
  if (value == nullptr || *value == '\0') return kDefault;
  int delay = 0;  // [0, kLongest]
  for (const char* p = value; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return kDefault;
    delay = std::min(delay * 10 + (*p - '0'), kLongest);
  }
  return delay;
}

KeyCode keyForByte(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return makeKey(scanCodeOf(byte), byte);
  // clang-format off
  switch (byte) {
    case 0x00: return 0x0300;  // Ctrl-@ is Ctrl-2 on the PC
    case 0x08: case 0x7F: return kKeyBackspace;  // terminals send either
    case 0x09: return 0x0F09;  // Tab
    case 0x0A: return 0x1C0A;  // Ctrl-Enter
    case 0x0D: return kKeyEnter;
    case 0x1C: return 0x2B1C;  // Ctrl-\   (only reaches us when ISIG is off)
    case 0x1D: return 0x1B1D;  // Ctrl-]
    case 0x1E: return 0x071E;  // Ctrl-^
    case 0x1F: return 0x0C1F;  // Ctrl-_
    default: break;
  }
  // clang-format on
  if (byte >= 0x01 && byte <= 0x1A) {  // Ctrl-A .. Ctrl-Z
    return makeKey(scanCodeOf(static_cast<std::uint8_t>('a' + byte - 1)), byte);
  }
  return 0;
}

void KeyDecoder::addSequence(std::string_view bytes, KeyCode key) {
  if (bytes.size() < 2 || bytes.size() > kMaxSequence || bytes[0] != '\x1b') return;
  const std::vector<KeyCode> builtIn = decodeKeys(bytes);
  if (builtIn.size() == 1 && builtIn[0] == key) return;
  for (Added& entry : added_) {
    if (entry.bytes == bytes) {
      entry.key = key;
      return;
    }
  }
  added_.push_back(Added{std::string(bytes), key});
}

void KeyDecoder::reset() {
  state_ = State::kGround;
  sequence_.clear();
  altPrefix_ = false;
  continuationBytes_ = 0;
}

void KeyDecoder::feed(std::uint8_t byte, std::vector<KeyCode>& keys) {
  if (state_ != State::kGround && state_ != State::kUtf8 && !added_.empty() && sequence_.size() < kMaxSequence) {
    sequence_.push_back(static_cast<char>(byte));
    if (matchAdded(keys)) return;
  }
  switch (state_) {
    case State::kGround: ground(byte, keys); break;
    case State::kEscape: escape(byte, keys); break;
    case State::kCsi: csi(byte, keys); break;
    case State::kCsiLinux: csiLinux(byte, keys); break;
    case State::kSs3: ss3(byte, keys); break;
    case State::kUtf8: utf8(byte, keys); break;
    case State::kX10Mouse: x10Mouse(byte, keys); break;
  }
}

void KeyDecoder::settle(std::vector<KeyCode>& keys) {
  if (altPrefix_) keys.push_back(kKeyEsc);
  switch (state_) {
    case State::kEscape: keys.push_back(kKeyEsc); break;
    case State::kCsi:
      if (sequenceBytes_ == 0) keys.push_back(kAltLeftBracket);
      break;
    case State::kSs3:
      if (sequenceBytes_ == 0) keys.push_back(kAltO);
      break;
    default: break;  // a cut-off sequence or character is dropped
  }
  reset();
}

bool KeyDecoder::matchAdded(std::vector<KeyCode>& keys) {
  for (const Added& entry : added_) {
    if (entry.bytes == sequence_) {
      reset();
      keys.push_back(entry.key);
      return true;
    }
  }
  return false;
}

void KeyDecoder::ground(std::uint8_t byte, std::vector<KeyCode>& keys) {
  if (byte == kEscByte) {
    state_ = State::kEscape;
    sequence_.assign(1, '\x1b');
    altPrefix_ = false;
    return;
  }
  if (byte < 0x80) {
    const KeyCode key = keyForByte(byte);
    if (key != 0) keys.push_back(key);
    return;
  }
  // UTF-8 lead bytes; stray continuation bytes and bytes no UTF-8 uses are dropped.
  if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint_ = byte & 0x1F;
    continuationBytes_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0F;
    continuationBytes_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint_ = byte & 0x07;
    continuationBytes_ = 3;
  } else {
    return;
  }
  state_ = State::kUtf8;
}

void KeyDecoder::utf8(std::uint8_t byte, std::vector<KeyCode>& keys) {
  if ((byte & 0xC0) != 0x80) {  // the character was cut short
    state_ = State::kGround;
    ground(byte, keys);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  if (--continuationBytes_ > 0) return;
  state_ = State::kGround;
  // Typed text is what find and the prompts look for in the store's texts:
  // a byte of the store's code page.
  if (const std::optional<std::uint8_t> byte = storeCodePage().byteOf(codePoint_)) keys.push_back(*byte);
}

void KeyDecoder::escape(std::uint8_t byte, std::vector<KeyCode>& keys) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::kCsi : State::kSs3;
    parameters_.fill(0);
    parameterCount_ = 0;
    privateMarker_ = false;
    sgrMouse_ = false;
    intermediate_ = false;
    sequenceBytes_ = 0;
    return;
  }
  if (byte == kEscByte) {
    // ESC ESC: Alt with a key that sends a sequence (rxvt sends Alt-Up as
    // ESC ESC [ A), or Esc pressed twice; a third ESC settles the first.
    if (altPrefix_) keys.push_back(kKeyEsc);
    altPrefix_ = true;
    sequence_.assign(2, '\x1b');
    return;
  }
  if (altPrefix_) keys.push_back(kKeyEsc);
  altPrefix_ = false;
  state_ = State::kGround;
  if (byte < 0x80) {
    const KeyCode alt = altKeyForByte(byte);
    if (alt != 0) keys.push_back(alt);
    return;
  }
  keys.push_back(kKeyEsc);
  ground(byte, keys);
}

bool KeyDecoder::parameter(std::uint8_t byte) {
  if (byte < 0x30 || byte > 0x3F) return false;
  if (byte <= '9') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    int& value = parameters_[static_cast<std::size_t>(parameterCount_ - 1)];
    value = std::min(value * 10 + (byte - '0'), 9999);  // [0, 9999]
  } else if (byte == ';' || byte == ':') {
    if (parameterCount_ == 0) parameterCount_ = 1;
    if (parameterCount_ < static_cast<int>(parameters_.size())) ++parameterCount_;
  } else {
    // < = > ?: mouse reports and replies, never keys here. A mouse report
    // opens with '<' and has no other marker.
    sgrMouse_ = byte == '<' && sequenceBytes_ == 1;
    privateMarker_ = true;
  }
  return true;
}

void KeyDecoder::csi(std::uint8_t byte, std::vector<KeyCode>& keys) {
  if (byte == '[' && sequenceBytes_ == 0) {  // Linux console F1-F5
    state_ = State::kCsiLinux;
    return;
  }
  ++sequenceBytes_;
  if (parameter(byte)) return;
  // rxvt ends Shift-modified keys with '$', which ECMA-48 counts as an
  // intermediate; no terminal reply we could receive ends that way.
  if (byte >= 0x20 && byte <= 0x2F && byte != '$') {
    intermediate_ = true;
    return;
  }
  if (byte < 0x20 || byte > 0x7E) {
    // A control byte, DEL or a high byte breaks the sequence: drop what
    // came so far and take the byte afresh (ESC starts a new sequence).
    const bool alt = altPrefix_;
    reset();
    if (alt) keys.push_back(kKeyEsc);
    ground(byte, keys);
    return;
  }
  if (byte == 'M' && sequenceBytes_ == 1) {  // ESC [ M: an X10 mouse report's three bytes follow
    state_ = State::kX10Mouse;
    sequenceBytes_ = 0;
    return;
  }
  const bool alt = altPrefix_;
  const bool plainSequence = !privateMarker_ && !intermediate_;
  const bool mouseReport = sgrMouse_ && !intermediate_ && parameterCount_ == 3 && (byte == 'M' || byte == 'm');
  const int first = parameters_[0];
  const int modifier = parameterCount_ >= 2 ? parameters_[1] : 1;
  const int row = parameters_[2];
  reset();
  if (mouseReport) {
    if (alt) keys.push_back(kKeyEsc);
    if (const KeyCode mouse = mouseKey(first, byte == 'M', modifier, row)) keys.push_back(mouse);
    return;
  }
  if (!plainSequence) return;
  const ModifiedKey* key = nullptr;
  int modifiers = modifier;
  switch (byte) {
    case '~': key = tildeKey(first); break;
    case '$':
      key = tildeKey(first);
      modifiers = 1 + kModShift;
      break;
    case '^':
      key = tildeKey(first);
      modifiers = 1 + kModCtrl;
      break;
    case '@':
      key = tildeKey(first);
      modifiers = 1 + kModCtrl + kModShift;
      break;
    case 'Z': keys.push_back(kShiftTab); return;
    case 'G': key = &kCentre; break;  // PuTTY and the Linux console
    default:
      key = letterKey(byte);
      if (key == nullptr) {
        key = rxvtArrow(byte);
        modifiers = 1 + kModShift;
      }
      break;
  }
  if (key != nullptr) keys.push_back(withModifiers(*key, modifiers, alt));
}

void KeyDecoder::x10Mouse(std::uint8_t byte, std::vector<KeyCode>& keys) {
  if (byte < 0x20) {
    // Every byte of a report is 32 or more: this one is a key, and the
    // report was cut short.
    const bool alt = altPrefix_;
    reset();
    if (alt) keys.push_back(kKeyEsc);
    ground(byte, keys);
    return;
  }
  x10Bytes_[static_cast<std::size_t>(sequenceBytes_++)] = byte;
  if (sequenceBytes_ < static_cast<int>(x10Bytes_.size())) return;
  const bool alt = altPrefix_;
  reset();
  if (alt) keys.push_back(kKeyEsc);
  const int button = x10Bytes_[0] - 32;  // [0, 223]
  constexpr int kRelease = 3;
  const bool press = (button & ~(4 | 8 | 16 | 32)) != kRelease;
  if (const KeyCode mouse = mouseKey(button, press, x10Bytes_[1] - 32, x10Bytes_[2] - 32)) keys.push_back(mouse);
}

void KeyDecoder::csiLinux(std::uint8_t byte, std::vector<KeyCode>& keys) {
  const bool alt = altPrefix_;
  reset();
  if (byte >= 'A' && byte <= 'E') {
    keys.push_back(withModifiers(functionKey(byte - 'A' + 1), 1, alt));
  } else if (byte < 0x40 || byte > 0x7E) {
    if (alt) keys.push_back(kKeyEsc);
    ground(byte, keys);
  }
}

void KeyDecoder::ss3(std::uint8_t byte, std::vector<KeyCode>& keys) {
  ++sequenceBytes_;
  if (byte >= '0' && byte <= ';' && parameter(byte)) return;
  const bool alt = altPrefix_;
  if (byte < 0x40 || byte > 0x7E) {
    reset();
    if (alt) keys.push_back(kKeyEsc);
    ground(byte, keys);
    return;
  }
  // Old xterms put the modifier alone: ESC O 5 A for Ctrl-Up.
  const int modifier = parameterCount_ >= 2 ? parameters_[1] : parameterCount_ == 1 ? parameters_[0] : 1;
  reset();
  if (const ModifiedKey* key = letterKey(byte)) {
    keys.push_back(withModifiers(*key, modifier, alt));
  } else if (const ModifiedKey* arrow = rxvtArrow(byte)) {
    keys.push_back(withModifiers(*arrow, 1 + kModCtrl, alt));
  } else if (const KeyCode keypad = keypadKey(byte)) {
    keys.push_back(keypad);
  }
}

std::vector<KeyCode> decodeKeys(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<KeyCode> keys;
  for (char byte : bytes) decoder.feed(static_cast<std::uint8_t>(byte), keys);
  decoder.settle(keys);
  return keys;
}

}  // namespace tesselink

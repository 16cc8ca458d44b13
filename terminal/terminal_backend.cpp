#include "terminal/terminal_backend.h"

#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "base/code_page.h"
#include "base/cp437.h"
#include "base/write_all.h"
#include "terminal/curses_output.h"
#include "terminal/terminfo_probe.h"

// Last: curses.h defines macros with common names (erase, move, clear ...).
#include <curses.h>

namespace tesselink {
namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;

std::string_view capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

SCREEN* asScreen(void* screen) { return static_cast<SCREEN*>(screen); }

}  // namespace

std::vector<std::string> smallTerminalNotice(int rows, int columns) {
  const std::string text = "This window is " + std::to_string(columns) + "x" + std::to_string(rows) +
                           ". Tesselink needs 80x24: please make the window larger (Esc leaves).";
  std::vector<std::string> lines;
  if (rows <= 0 || columns <= 0) return lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size() && static_cast<int>(lines.size()) < rows) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    const std::size_t width = static_cast<std::size_t>(columns);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    while (word.size() > width) {  // a word wider than the window is cut into pieces
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<std::size_t>(rows));
  return lines;
}

TerminalBackend::TerminalBackend() = default;

TerminalBackend::TerminalBackend(std::initializer_list<std::uint8_t> reverseWithoutColour) {
  for (const std::uint8_t attribute : reverseWithoutColour) reverseWithoutColour_.set(attribute & 0x7F);
}

TerminalBackend::~TerminalBackend() { shutdown(); }

Status TerminalBackend::usable() const { return probeTerminal(kInputFd, kOutputFd, std::getenv("TERM")); }

bool TerminalBackend::start() {
  if (started_) return true;
  if (lost()) return false;
  if (isatty(kInputFd) != 1 || isatty(kOutputFd) != 1 || tcgetattr(kOutputFd, &shellModes_) != 0) {
    failure_ = "standard input and output are not a terminal";
    return false;
  }
  // The character set only: numbers elsewhere must keep the C locale's point.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // Handlers first, so that ncurses leaves these signals to us.
  if (!signals_.install(kOutputFd, shellModes_)) {
    failure_ = "the terminal's signal handlers could not be installed";
    return false;
  }
  std::fflush(stdout);  // anything printed before goes out ahead of the screen
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    signals_.uninstall();
    failure_ = "the terminal could not be started";
    return false;
  }
  screen_ = screen;
  set_term(screen);
  started_ = true;
  captureRestoreBytes();

  cbreak();  // keeps ISIG: Ctrl-C, Ctrl-Z and Ctrl-\ stay signals
  noecho();
  nonl();  // Enter arrives as CR, not translated to LF
  intrflush(stdscr, FALSE);
  typeahead(-1);  // draw every update whole, even while keys are waiting
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  termios modes{};
  if (tcgetattr(kInputFd, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);  // Ctrl-S and Ctrl-Q are keys
    tcsetattr(kInputFd, TCSANOW, &modes);
    def_prog_mode();
  }
  escapeDelayMs_ = escapeDelayMilliseconds(std::getenv("ESCDELAY"));
  prepareGlyphs();
  prepareColours();
  prepareKeys();
  holdOutputUntilEachUpdateEnds();
  cursorVisibility_ = -1;
  shownValid_ = false;
  sendMouseMode(true);
  updateSize();
  redrawAll();
  return true;
}

void TerminalBackend::sendMouseMode(bool on) {
  if (!mouseReports_) return;
  (void)writeAll(kOutputFd, on ? kMouseReportsOn : kMouseReportsOff);
  doubleClicks_.reset();
}

void TerminalBackend::captureRestoreBytes() {
  // These bytes are written directly, not through tputs, so without the
  // delays some entries (vt100) put into them.
  const std::string leave = withoutPadding(capability("rmcup"));
  hasAlternateScreen_ = !leave.empty();
  clearBytes_ = withoutPadding(capability("clear"));
  // The mouse reports go off first, so that the shell gets no report.
  signals_.setRestoreBytes(std::string(mouseReports_ ? kMouseReportsOff : "") +
                           composeRestoreBytes(withoutPadding(capability("sgr0")), withoutPadding(capability("op")),
                                               clearBytes_, leave, withoutPadding(capability("cnorm"))));
}

void TerminalBackend::prepareGlyphs() {
  const CodePage& store = storeCodePage();
  for (int byte = 0; byte < 256; ++byte) {
    const auto cp437 = static_cast<std::uint8_t>(byte);
    const char32_t unicode = cp437ToUnicode(cp437);
    glyphs_[static_cast<std::size_t>(byte)] = glyphFor(unicode, cp437Narrow(cp437));
    // A glyph of the store's code page that 437 has at the same byte takes
    // 437's stand-ins; another has no look-alike but '?'.
    const char32_t storeUnicode = store.glyph(cp437);
    storeGlyphs_[static_cast<std::size_t>(byte)] =
        glyphFor(storeUnicode, storeUnicode == unicode ? cp437Narrow(cp437) : NarrowGlyph{0, '?'});
  }
}

TerminalBackend::Glyph TerminalBackend::glyphFor(char32_t character, NarrowGlyph narrow) const {
  const auto unicode = static_cast<wchar_t>(character);
  Glyph glyph;
  if (utf8_ && wcwidth(unicode) == 1) {
    glyph.wide = unicode;
    return glyph;
  }
  if (narrow.lineDrawing != 0) {
    glyph.lineDrawing = narrow.lineDrawing;
    return glyph;
  }
  // A locale such as ISO 8859-1 still has the accented letters.
  char encoded[MB_LEN_MAX];
  std::mbstate_t state{};
  const bool encodable =
      unicode >= 0x80 && wcrtomb(encoded, unicode, &state) != static_cast<std::size_t>(-1) && wcwidth(unicode) == 1;
  glyph.wide = encodable ? unicode : static_cast<wchar_t>(narrow.ascii);
  return glyph;
}

void TerminalBackend::prepareColours() {
  // The entry's own numbers decide, before colour is started: under
  // NO_COLOR it never is, and the terminal's palette stays untouched.
  ColourScheme scheme = has_colors()
                            ? chooseColourScheme(tigetnum("colors"), tigetnum("pairs"), std::getenv("NO_COLOR"))
                            : ColourScheme{};
  if (scheme.depth > 0 && start_color() != OK) scheme = ColourScheme{};
  scheme.reverseWithoutColour = reverseWithoutColour_;
  colours_ = scheme;
  if (colours_.depth == 0) return;
  // Pair 0 becomes the terminal's own default colours, which it is drawn in
  // anyway. Only then may ncurses clear with the terminal's erase sequences
  // on an entry without background-colour erase (tmux-256color,
  // screen-256color); otherwise it clears by writing every blank, some
  // 2,000 bytes that the blue frame then writes over again.
  use_default_colors();
  for (int pair = 1; pair < colours_.pairCount(); ++pair) {
    const ColourPair colours = pairColours(pair, colours_);
    init_pair(static_cast<short>(pair), static_cast<short>(colours.foreground), static_cast<short>(colours.background));
  }
}

void TerminalBackend::prepareKeys() {
  // The entry's own strings, for a terminal whose keys the built-in
  // encodings do not cover; the Ctrl forms are ncurses' extended names.
  // Shift-F3 is left out: entries number it kf13 or kf15, and each of
  // those is another key on other entries.
  struct Named {
    const char* name;
    KeyCode key;
  };
  // clang-format off
  const Named named[] = {
      {"kcuu1", kKeyUp},   {"kcud1", kKeyDown},  {"kcub1", kKeyLeft},       {"kcuf1", kKeyRight},
      {"khome", kKeyHome}, {"kend", kKeyEnd},    {"kpp", kKeyPgUp},         {"knp", kKeyPgDn},
      {"kf1", kKeyF1},     {"kf2", kKeyF2},      {"kf3", kKeyF3},           {"kf5", kKeyF5},
      {"kent", kKeyEnter}, {"kHOM5", kKeyCtrlHome}, {"kEND5", kKeyCtrlEnd}, {"kPRV5", kKeyCtrlPgUp},
      {"kNXT5", kKeyCtrlPgDn},
  };
  // clang-format on
  decoder_ = KeyDecoder{};
  for (const Named& entry : named) decoder_.addSequence(capability(entry.name), entry.key);
}

void TerminalBackend::updateSize() {
  winsize size{};
  if (ioctl(kOutputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  rows_ = LINES;
  columns_ = COLS;
  tooSmall_ = rows_ < kShortestScreenRows || columns_ < kScreenColumns;
  shownRows_ = rows_ < kScreenRows ? kShortestScreenRows : kScreenRows;
}

void TerminalBackend::present(const ScreenBuffer& screen, const CursorState& cursor) {
  latest_ = screen;
  latestCursor_ = cursor;
  if (!start()) return;
  if (repaintNext_) {
    // Nothing of what the terminal shows is known any more, the notice of a
    // small window included.
    repaintNext_ = false;
    cursorVisibility_ = -1;
    redrawAll();
    return;
  }
  if (tooSmall_) return;  // the notice stays until the window fits
  drawChangedCells(!shownValid_);
  placeCursor();
  finishScreen();
}

void TerminalBackend::redrawAll() {
  werase(stdscr);
  if (tooSmall_) {
    drawNotice();
  } else {
    drawChangedCells(true);
    placeCursor();
  }
  clearok(curscr, TRUE);  // the terminal's contents are unknown: repaint them all
  finishScreen();
}

void TerminalBackend::drawChangedCells(bool everything) {
  for (int row = 0; row < shownRows_; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell cell = latest_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (everything || !(cell == shown_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])) {
        drawCell(row, column, cell);
      }
    }
  }
  shown_ = latest_;
  shownValid_ = true;
}

void TerminalBackend::drawCell(int row, int column, Cell cell) {
  const CellStyle style = styleForAttribute(cell.attribute, colours_);
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.reverse) attributes |= A_REVERSE;
  const Glyph& glyph = (cell.inCodePage ? storeGlyphs_ : glyphs_)[cell.character];
  if (glyph.lineDrawing != 0) {
    // acs_map holds the terminal's own line-drawing character, or ncurses'
    // ASCII stand-in ('+', '-', '|') where the terminal has none.
    mvwaddch(stdscr, row, column,
             NCURSES_ACS(glyph.lineDrawing) | attributes | static_cast<chtype>(COLOR_PAIR(style.pair)));
    return;
  }
  const wchar_t text[2] = {glyph.wide, L'\0'};
  cchar_t character;
  setcchar(&character, text, attributes, static_cast<short>(style.pair), nullptr);
  mvwadd_wch(stdscr, row, column, &character);
}

void TerminalBackend::drawNotice() {
  const std::vector<std::string> lines = smallTerminalNotice(rows_, columns_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    mvwaddnstr(stdscr, static_cast<int>(i), 0, lines[i].c_str(), columns_);
  }
  // The toolkit's screen is no longer on the terminal.
  shownValid_ = false;
  setCursorVisible(false);
}

void TerminalBackend::placeCursor() {
  const int row = latestCursor_.row < 0 ? 0 : latestCursor_.row >= shownRows_ ? shownRows_ - 1 : latestCursor_.row;
  const int column = latestCursor_.column < 0                 ? 0
                     : latestCursor_.column >= kScreenColumns ? kScreenColumns - 1
                                                              : latestCursor_.column;
  wmove(stdscr, row, column);
  // A hidden cursor may stay wherever the last change left it: moving it
  // back would cost bytes on every update for nothing the operator sees.
  leaveok(stdscr, latestCursor_.visible ? FALSE : TRUE);
  setCursorVisible(latestCursor_.visible);
}

void TerminalBackend::setCursorVisible(bool visible) {
  const int wanted = visible ? 1 : 0;
  if (wanted == cursorVisibility_) return;
  curs_set(wanted);
  cursorVisibility_ = wanted;
}

void TerminalBackend::finishScreen() { wrefresh(stdscr); }

KeyCode TerminalBackend::readKey() {
  if (!start()) return kKeyEsc;
  while (keys_.empty()) {
    if (lost()) return kKeyEsc;
    handleSignalEvents();
    readInput(nullptr, Clock::time_point::max());
  }
  return takeKey();
}

std::optional<KeyCode> TerminalBackend::readKeyOrWakeUp(const WakeUp& wakeUp) {
  if (!start()) return kKeyEsc;
  const Clock::time_point due =
      wakeUp.timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(wakeUp.timeoutMs);
  while (keys_.empty()) {
    if (lost()) return kKeyEsc;
    handleSignalEvents();
    if (readInput(&wakeUp, due) && keys_.empty()) return std::nullopt;
  }
  return takeKey();
}

KeyCode TerminalBackend::takeKey() {
  const KeyCode key = keys_.front();
  keys_.pop_front();
  return key;
}

namespace {

// The milliseconds from now until `when` for poll(): -1 for no limit, 0
// once it has passed, rounded up so a wait never ends before it is due.
int millisecondsUntil(std::chrono::steady_clock::time_point when, std::chrono::steady_clock::time_point now) {
  if (when == std::chrono::steady_clock::time_point::max()) return -1;
  if (when <= now) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - now).count();
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

bool TerminalBackend::readInput(const WakeUp* wakeUp, Clock::time_point due) {
  // A half-typed sequence (a lone Esc, so far) settles once the escape
  // delay has passed since its last byte, however often a wake-up ends the
  // wait meanwhile.
  Clock::time_point until = due;
  if (decoder_.pending() && escapeDue_ < until) until = escapeDue_;
  std::vector<pollfd> ready = {{kInputFd, POLLIN, 0}, {signals_.wakeFd(), POLLIN, 0}};
  if (wakeUp != nullptr) {
    for (const WakeUp::Descriptor& descriptor : wakeUp->descriptors) {
      ready.push_back({descriptor.fd, static_cast<short>(descriptor.writable ? POLLOUT : POLLIN), 0});
    }
  }
  const int count = poll(ready.data(), ready.size(), millisecondsUntil(until, Clock::now()));
  if (count < 0) {
    if (errno != EINTR && errno != EAGAIN) failure_ = "the terminal's input could not be read";
    return false;
  }
  const Clock::time_point now = Clock::now();
  std::vector<KeyCode> keys;
  if (ready[0].revents != 0) {
    std::uint8_t buffer[256];
    const ssize_t got = read(kInputFd, buffer, sizeof buffer);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(buffer[i], keys);
      for (KeyCode& key : keys) key = doubleClicks_.mark(key, now);
      if (decoder_.pending()) escapeDue_ = now + std::chrono::milliseconds(escapeDelayMs_);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      failure_ = "the terminal's input has ended";
    }
  } else if (decoder_.pending() && now >= escapeDue_) {  // quiet for the escape delay
    decoder_.settle(keys);
  }
  if (tooSmall_) {
    // The notice hides the screen: a key would act on what no one sees.
    // Esc still leaves; Ctrl-C is a signal and never comes this way. A
    // resize that came with these keys is taken afterwards, so they count
    // as pressed while the notice showed.
    std::erase_if(keys, [](KeyCode key) { return key != kKeyEsc; });
  }
  keys_.insert(keys_.end(), keys.begin(), keys.end());
  bool woken = now >= due;
  for (std::size_t i = 2; i < ready.size(); ++i) woken = woken || ready[i].revents != 0;
  return woken;
}

void TerminalBackend::handleSignalEvents() {
  const TerminalSignals::Events events = signals_.takeEvents();
  if (events.suspendRequested) suspend();
  if (events.continued) {
    // Whoever stopped us may have changed the modes meanwhile.
    reset_prog_mode();
  }
  if (events.resized || events.suspendRequested || events.continued) {
    updateSize();
    redrawAll();
  }
}

void TerminalBackend::suspend() {
  sendMouseMode(false);
  endwin();
  if (!hasAlternateScreen_) (void)writeAll(kOutputFd, clearBytes_);
  cursorVisibility_ = -1;  // endwin showed it
  signals_.stopProcess();
  reset_prog_mode();
  sendMouseMode(true);
}

void TerminalBackend::dropPendingKeys() {
  keys_.clear();
  if (!started_) return;
  decoder_.reset();
  tcflush(kInputFd, TCIFLUSH);
}

void TerminalBackend::shutdown() {
  if (!started_) return;
  sendMouseMode(false);
  endwin();
  if (!hasAlternateScreen_) (void)writeAll(kOutputFd, clearBytes_);
  delscreen(asScreen(screen_));
  screen_ = nullptr;
  signals_.uninstall();
  started_ = false;
  keys_.clear();
  decoder_.reset();
}

}  // namespace tesselink

// The screen back end for a real terminal, on ncursesw.
//
// Nothing touches the terminal until the toolkit first shows the screen or
// waits for a key: a program that stops before that (the viewer with its
// sales file missing) leaves the operator's screen exactly as it was, with
// its message readable. The first present() or readKey() then takes the
// terminal: the locale's character set, the alternate screen, character-at-
// a-time input without echo, colours, and the signal handlers.
//
// The 80x25 screen is drawn from the terminal's top-left corner, every code
// page 437 byte as its Unicode character (line-drawing and ASCII stand-ins
// where the locale is not UTF-8), attributes in CGA colour order. On a
// terminal without colours, and on any terminal while NO_COLOR is set and
// not empty, the attributes the program names show in reverse video and
// all else plain (colour_map.h). Only the
// cells that changed since the last present() are sent, and only then.
// ncurses finds rows that moved (a list scrolled by a row) and moves them
// with the terminal's scrolling region instead of writing them again; a
// full repaint clears in the terminal's default colours, so it costs under
// 4 KB even where the entry has no background-colour erase. The bytes each
// typical change costs are counted in testing/terminal_traffic.h.
//
// Keys are read as raw bytes and decoded here rather than by ncurses'
// keypad mode: that knows only the one encoding terminfo lists for each
// key, times a lone Esc with its own clock, and turns unknown sequences into
// Esc plus letters. The decoder (key_decoder.h) knows every common encoding
// and swallows the rest; this back end feeds it and keeps the Esc clock.
//
// A resize redraws the screen. A terminal of exactly 24 rows (the default
// of most terminals and SSH clients) shows the screen's first 24 rows, all
// but the bottom edge of its frame, each cell where it stands on 25. One
// smaller than 80x24 shows a short notice asking for a larger window
// instead, and the screen comes back once it fits. While the notice shows,
// only Esc is taken from the keyboard (Ctrl-C stays a signal); every other
// key and click is dropped, as it would act on a screen no one sees. Ctrl-Z
// hands the terminal back, stops, and redraws on resume. Ending and crash
// signals restore the terminal before the program ends (terminal_signals.h).
//
// With setMouseReports(true), taking the terminal also asks it for mouse
// reports (xterm's modes 1000, presses and releases, and 1006, the SGR
// form), which the key decoder turns into clicks and wheel notches; a
// click on the cell of the click before it within DoubleClicks::kInterval
// comes as a double click (double_click.h). Every way of handing the
// terminal back turns the reports off first: shutdown(), Ctrl-Z (on again
// on resume), and the ending and crash signals' restore bytes.
#ifndef TESSELINK_TERMINAL_TERMINAL_BACKEND_H_
#define TESSELINK_TERMINAL_TERMINAL_BACKEND_H_

#include <termios.h>

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "base/cp437.h"

#include "screen/backend.h"
#include "screen/screen_types.h"
#include "terminal/colour_map.h"
#include "terminal/double_click.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_signals.h"

namespace tesselink {

// The fewest rows the screen is shown on: all but the frame's bottom edge.
inline constexpr int kShortestScreenRows = kScreenRows - 1;

// The notice shown instead of the screen in a terminal of `rows` x
// `columns` below 80x24, word-wrapped to its width and cut to its height.
std::vector<std::string> smallTerminalNotice(int rows, int columns);

// The bytes that turn the terminal's mouse reports on and off.
inline constexpr char kMouseReportsOn[] = "\x1b[?1000h\x1b[?1006h";
inline constexpr char kMouseReportsOff[] = "\x1b[?1006l\x1b[?1000l";

class TerminalBackend final : public ScreenBackend {
 public:
  // Reads nothing and changes nothing yet. `reverseWithoutColour` names the
  // attributes (bit 7 aside) that show in reverse video where there are no
  // colours, such as a list's bar; by default none.
  TerminalBackend();
  explicit TerminalBackend(std::initializer_list<std::uint8_t> reverseWithoutColour);
  ~TerminalBackend() override;  // shutdown()

  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Whether taking the terminal asks it for mouse reports; off unless set.
  // Takes effect when the terminal is next taken.
  void setMouseReports(bool on) { mouseReports_ = on; }
  bool mouseReports() const { return mouseReports_; }

  // Ok when standard input and output are terminals and TERM names a
  // terminfo entry that can address the cursor; otherwise a failure with a
  // one-line reason (probeTerminal's). A small window is no reason: the
  // back end shows its notice there. Looks, changes nothing.
  Status usable() const override;

  void present(const ScreenBuffer& screen, const CursorState& cursor) override;

  // Blocks for the next key. Returns Esc when the terminal cannot be taken
  // or its input has ended (hang-up); failure() then tells which.
  KeyCode readKey() override;

  // As readKey, but returns nothing once `wakeUp` is due. The escape delay
  // of a lone Esc counts from its byte, across wake-ups; resizes, Ctrl-Z
  // and the ending signals are handled in this wait as in readKey's.
  std::optional<KeyCode> readKeyOrWakeUp(const WakeUp& wakeUp) override;

  void dropPendingKeys() override;

  // The next present() clears the terminal and writes every cell again, with
  // the cursor's visibility, whatever the terminal was thought to hold.
  void repaintAll() override { repaintNext_ = true; }

  // Hands the terminal back in its normal state: alternate screen left (or,
  // on a terminal without one, the screen cleared), cooked mode, cursor
  // shown, colours reset, signal handlers removed. Idempotent; a later
  // present() or readKey() takes the terminal again.
  void shutdown() override;

  // A failure once the terminal could not be taken or its input ended; the
  // reason is one line.
  Status failure() const override { return lost() ? Status::failure(failure_) : Status::ok(); }

 private:
  struct Glyph {
    wchar_t wide = L' ';
    char lineDrawing = 0;  // alternate-set letter, used instead of `wide`
  };

  bool start();
  void prepareGlyphs();
  Glyph glyphFor(char32_t unicode, NarrowGlyph narrow) const;
  void prepareColours();
  void prepareKeys();
  void captureRestoreBytes();
  void handleSignalEvents();
  void suspend();
  void updateSize();
  void redrawAll();
  void drawChangedCells(bool everything);
  void drawCell(int row, int column, Cell cell);
  void drawNotice();
  void placeCursor();
  void sendMouseMode(bool on);
  void setCursorVisible(bool visible);
  void finishScreen();
  using Clock = std::chrono::steady_clock;
  // One wait for input, signals, and the descriptors of `wakeUp` (when not
  // null) until `due` or the escape delay's end; decodes what came. True
  // when the wake-up is due: one of its descriptors is ready or `due` has
  // passed.
  bool readInput(const WakeUp* wakeUp, Clock::time_point due);
  KeyCode takeKey();

  bool started_ = false;
  void* screen_ = nullptr;  // ncurses SCREEN*, kept opaque to stay out of this header
  bool lost() const { return !failure_.empty(); }
  std::string failure_;
  termios shellModes_{};
  TerminalSignals signals_;
  std::string clearBytes_;  // terminfo clear
  bool hasAlternateScreen_ = false;

  bool utf8_ = false;
  std::array<Glyph, 256> glyphs_{};       // the program's drawing: code page 437
  std::array<Glyph, 256> storeGlyphs_{};  // a text's upper bytes: the store's code page
  ColourScheme colours_{};
  std::bitset<128> reverseWithoutColour_;

  KeyDecoder decoder_;
  int escapeDelayMs_ = 25;
  Clock::time_point escapeDue_{};  // when a pending sequence settles
  std::deque<KeyCode> keys_;
  bool mouseReports_ = false;
  DoubleClicks doubleClicks_;

  int rows_ = 0;
  int columns_ = 0;
  int shownRows_ = kScreenRows;  // the screen's rows the terminal shows: 24 or 25
  bool tooSmall_ = false;
  ScreenBuffer latest_{};
  CursorState latestCursor_{};
  ScreenBuffer shown_{};
  bool shownValid_ = false;    // shown_ is what the terminal holds
  bool repaintNext_ = false;   // repaintAll() was asked for
  int cursorVisibility_ = -1;  // as last set with curs_set, -1 unknown
};

}  // namespace tesselink

#endif  // TESSELINK_TERMINAL_TERMINAL_BACKEND_H_

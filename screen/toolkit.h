// The window toolkit: bordered windows on the 80x25 text screen, text and
// character output at window positions, scrolling, the text cursor and key
// input. Windows form a stack; the last one opened or activated is the
// active window and every window operation works on it. Each window keeps
// its own contents, border included, and nothing of what lies beneath it:
// closing a window recomposes its rectangle from the windows still open and
// the background that clearScreen left, and raising one shows its own
// contents again, so what lay beneath comes back exactly, however the
// windows overlap.
//
// The toolkit owns the authoritative screen. It hands it to its back end
// only before it waits for a key, so nothing is shown until then.
//
// Its owner may give it a KeyWaitTask: work that goes on while the program
// waits for keys (a child process to feed and to reap, say), so that no
// operation ever has to block on it. The task takes a turn before every key
// wait and again whenever what it said it waits for is due; it may draw and
// wait for a key itself (a message until a key is pressed), after which the
// interrupted wait goes on over the screen as the task left it.
#ifndef TESSELINK_SCREEN_TOOLKIT_H_
#define TESSELINK_SCREEN_TOOLKIT_H_

#include <cstdint>
#include <memory>
#include <string_view>

#include "screen/backend.h"
#include "screen/screen_types.h"

namespace tesselink {

// The codes left in toolkitError() by every operation: kToolkitOk on
// success. The values are the system's 16-bit codes, and the underlying type
// keeps them comparable with plain numbers.
enum ToolkitErrorCode : std::uint16_t {
  kToolkitOk = 0,
  kToolkitEscPressed = 1,  // Esc ended a selection (set by the pick list)
  kToolkitNoMemory = 2,
  kToolkitNoSuchWindow = 3,
  kToolkitNoWindowOpen = 4,
  kToolkitOutsideWindow = 5,  // a position outside the window, or no room inside
  kToolkitTextTooLong = 8,
  kToolkitBadBoxType = 9,
};

// Box types: the border drawn around a window's interior.
enum BoxType : int {
  kBoxSingle = 0,
  kBoxDouble = 1,
  kBoxDoubleVertical = 2,    // double vertical lines, single horizontal
  kBoxDoubleHorizontal = 3,  // single vertical lines, double horizontal
  kBoxHalfBlocks = 4,
  kBoxNone = 5,  // no border cells: the interior is the whole rectangle
};

// Title positions for setWindowTitle.
inline constexpr int kTitleLeft = 0;
inline constexpr int kTitleRight = 1;
inline constexpr int kTitleCentred = 2;

// A window handle: above 0 for an open window, 0 for "none".
using WindowHandle = int;

class WindowToolkit;

// Work done while the toolkit waits for keys.
class KeyWaitTask {
 public:
  // Called before each key wait, and again each time the wake-up it last
  // returned is due; never from within itself (key waits the turn makes
  // take no turn). Does what can be done without blocking and returns what
  // it waits for next: a wake-up that waits for keys only when it has
  // nothing to wait for. The turn may draw and read keys through `toolkit`;
  // it must close the windows it opens.
  virtual WakeUp takeTurn(WindowToolkit& toolkit) = 0;

 protected:
  ~KeyWaitTask() = default;
};

class WindowToolkit {
 public:
  // `backend` must outlive the toolkit. The screen starts blank in 0x07 with
  // the cursor visible at (0, 0).
  explicit WindowToolkit(ScreenBackend& backend);
  ~WindowToolkit();

  WindowToolkit(const WindowToolkit&) = delete;
  WindowToolkit& operator=(const WindowToolkit&) = delete;

  // Opens a window over screen rows top..bottom and columns left..right,
  // drawing the border in borderAttr and blanking the interior in
  // windowAttr. The new window is active. Returns its handle, or 0 with
  // toolkitError() kToolkitBadBoxType (boxType not 0..5),
  // kToolkitOutsideWindow (bottom - b < top or right - b < left, b being 1
  // with a border and 0 without; or the rectangle leaves the screen) or
  // kToolkitNoMemory. A bordered window of two rows or columns is accepted:
  // its interior is empty.
  WindowHandle openWindow(int top, int left, int bottom, int right, int boxType, std::uint8_t borderAttr,
                          std::uint8_t windowAttr);

  // Closes the active window; its rectangle shows again what the windows
  // below and the background hold there, and the window below becomes
  // active. kToolkitNoWindowOpen when no window is open.
  ToolkitErrorCode closeWindow();

  // Closes every open window, topmost first.
  ToolkitErrorCode closeAllWindows();

  // Raises the window to the top of the stack and makes it active.
  // kToolkitNoSuchWindow when no open window has that handle.
  ToolkitErrorCode activateWindow(WindowHandle handle);

  // clearWindow, setWindowTitle, printText, printChar, setWindowCursor and
  // scrollWindow work on the active window: with no window open each returns
  // kToolkitNoWindowOpen and changes nothing.

  // Blanks the active window's interior in attr.
  ToolkitErrorCode clearWindow(std::uint8_t attr);

  // Writes text on the active window's top border (kTitleLeft, kTitleRight,
  // kTitleCentred); a text wider than the border is cut.
  ToolkitErrorCode setWindowTitle(std::string_view text, int position, std::uint8_t attr);

  // Writes text (bytes of the store's code page: Cell::inCodePage) from the
  // interior cell (row, col).
  // kToolkitOutsideWindow when the cell is outside the interior;
  // kToolkitTextTooLong when the text is longer than the rest of the row,
  // after writing what fits.
  ToolkitErrorCode printText(int row, int col, std::uint8_t attr, std::string_view text);

  // Writes one character of a text at the interior cell (row, col), as
  // printText does; kToolkitOutsideWindow outside it.
  ToolkitErrorCode printChar(int row, int col, std::uint8_t attr, std::uint8_t ch);

  // Puts the text cursor at the interior cell (row, col);
  // kToolkitOutsideWindow outside it.
  ToolkitErrorCode setWindowCursor(int row, int col);

  // Moves the active window's interior up (direction 1) or down (0) by
  // lines, at most its height; the lines that come in are blank in the
  // window attribute.
  ToolkitErrorCode scrollWindow(int lines, int direction);

  // Blanks the whole screen in attr and puts the cursor at (0, 0). Open
  // windows stay on the stack.
  void clearScreen(std::uint8_t attr);

  void hideTextCursor();
  void showTextCursor();

  // Shows the screen, then waits for and returns the next key. The key
  // wait task, if any, takes its turns meanwhile (see KeyWaitTask).
  KeyCode readKey();

  // Drops keys already typed, shows the screen, waits for a key and returns
  // its character byte; the key wait task takes its turns as in readKey.
  // A mouse click counts as a key (character 0); the wheel and the second
  // press of a double click do not, so a window opened by a double click's
  // first press stays open.
  std::uint8_t waitForKey();

  // Makes `task` take its turns in every key wait from now on; nullptr for
  // none. The task must stay alive while it is set.
  void setKeyWaitTask(KeyWaitTask* task) { keyWaitTask_ = task; }
  KeyWaitTask* keyWaitTask() const { return keyWaitTask_; }

  // The code of the last operation: kToolkitOk after a success.
  ToolkitErrorCode toolkitError() const { return toolkitError_; }
  // Lets the pick list report kToolkitEscPressed through the same code.
  void setToolkitError(ToolkitErrorCode code) { toolkitError_ = code; }

  // The active window: its handle (0 when none) and its window attribute.
  WindowHandle activeWindow() const;
  std::uint8_t windowAttr() const;
  // Number of open windows.
  int windowCount() const;

  // The back end the screen is shown on, for the program to ask whether it
  // can be used, to hand it back and to ask whether it failed.
  ScreenBackend& backend() const { return backend_; }

  // What the screen holds now, whether or not it has been shown yet.
  const ScreenBuffer& screen() const { return screen_; }
  const CursorState& cursor() const { return cursor_; }
  // How many cells the toolkit has written since it was made (tests use it
  // to check how much an operation drew).
  std::uint64_t cellWrites() const { return cellWrites_; }

 private:
  struct Window;
  friend struct WindowToolkitTestAccess;  // testing/toolkit_test_access.h

  ToolkitErrorCode succeed() { return toolkitError_ = kToolkitOk; }
  ToolkitErrorCode fail(ToolkitErrorCode code) { return toolkitError_ = code; }
  WindowHandle takeHandle();
  Window* findWindow(WindowHandle handle) const;
  // Writes one cell of the active window, given in screen coordinates, to
  // its own contents and to the screen.
  void put(int row, int column, Cell cell);
  void drawBorder();
  void fillInterior(std::uint8_t attr);
  // Writes to the screen what the stack shows over the given rectangle.
  void recomposite(int top, int left, int bottom, int right);
  void showWindow(const Window& window);
  // Shows the screen and waits for the next key, giving the key wait task
  // its turns.
  KeyCode nextKey();
  void present();
  // The task's turn; keys only when there is no task or its turn is
  // under way (the turn's own key waits take no turn).
  WakeUp taskTurn();

  ScreenBackend& backend_;
  ScreenBuffer screen_{};
  // What lies beneath every window: the screen as clearScreen left it.
  ScreenBuffer background_{};
  CursorState cursor_{};
  ToolkitErrorCode toolkitError_ = kToolkitOk;
  std::uint64_t cellWrites_ = 0;
  // The window stack as a chain from the active window down, so that opening
  // a window allocates nothing but the window itself.
  std::unique_ptr<Window> top_;
  int windowCount_ = 0;
  WindowHandle nextHandle_ = 1;
  bool failAllocations_ = false;
  KeyWaitTask* keyWaitTask_ = nullptr;
  bool inTaskTurn_ = false;
  // What the last present() showed, told by the cells written by then and
  // the cursor, so a task's turn that changed nothing shows nothing anew.
  std::uint64_t presentedWrites_ = 0;
  CursorState presentedCursor_{};
};

}  // namespace tesselink

#endif  // TESSELINK_SCREEN_TOOLKIT_H_

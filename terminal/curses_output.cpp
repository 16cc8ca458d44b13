#include "terminal/curses_output.h"

#include <curses.h>

namespace tesselink {
namespace {

// A terminfo string silenced for as long as the object lives: its first
// byte becomes the terminating NUL, so ncurses sends nothing for it.
class SilencedCapability {
 public:
  explicit SilencedCapability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
    text_ = value;
    first_ = text_[0];
    text_[0] = '\0';
  }
  ~SilencedCapability() {
    if (text_ != nullptr) text_[0] = first_;
  }
  SilencedCapability(const SilencedCapability&) = delete;
  SilencedCapability& operator=(const SilencedCapability&) = delete;

 private:
  char* text_ = nullptr;
  char first_ = '\0';
};

}  // namespace

void holdOutputUntilEachUpdateEnds() {
  // endwin() and the update that takes the screen back would leave the
  // alternate screen and enter it again, reset the keypad, the scrolling
  // region, insert mode and the colour palette (the operator's own, on
  // xterm), and clear the screen: all but the palette as newterm has just
  // set them, and the back end clears once more before its first picture.
  // Silenced, the terminal sees only a cursor motion and an attribute reset.
  const SilencedCapability leave("rmcup");
  const SilencedCapability enter("smcup");
  const SilencedCapability keypad("rmkx");
  const SilencedCapability region("csr");
  const SilencedCapability insert("rmir");
  const SilencedCapability clear("clear");
  const SilencedCapability palette("oc");
  endwin();
  doupdate();
}

}  // namespace tesselink

// A back end without a terminal, for tests: keys come from a script, and what
// the toolkit last presented is kept for the test to read cell by cell.
//
// The script holds keys "typed later": each readKey() takes the next one,
// and dropPendingKeys() leaves them alone, because they had not been typed
// yet when the program dropped its pending keys. Keys given to typeAhead()
// are "already typed": readKey() takes them before the script, and
// dropPendingKeys() discards them. Once both are used up, readKey() returns
// Esc and counts it, so a program under test always comes to an end.
//
// A wait that may also be woken (readKeyOrWakeUp) still hands out a
// typed-ahead key at once. The script's keys, though, count as typed only
// once the program waits for nothing but keys: until then the back end
// waits for the wake-up as a terminal would while the operator types
// nothing (it polls the wake-up's descriptors for real, up to its time
// limit, and sleeps out a time limit given alone) and returns no key. So a
// test decides the order of keys and events: work the program does while
// waiting (a child process fed and reaped, say) is over before the next
// scripted key, and a key typed ahead comes before it.
//
// It is usable and never fails unless a test says otherwise: makeUnusable()
// and endInputAfterScript() stand for a program started without a terminal
// and for a terminal lost while browsing.
#ifndef TESSELINK_SCREEN_HEADLESS_BACKEND_H_
#define TESSELINK_SCREEN_HEADLESS_BACKEND_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

#include "screen/backend.h"
#include "screen/screen_types.h"

namespace tesselink {

class HeadlessBackend : public ScreenBackend {
 public:
  HeadlessBackend() = default;
  // Starts with `keys` as the script.
  explicit HeadlessBackend(std::initializer_list<KeyCode> keys);
  explicit HeadlessBackend(std::span<const KeyCode> keys);

  // Appends keys to the script (typed later: dropPendingKeys keeps them).
  void pushKeys(std::initializer_list<KeyCode> keys);
  void pushKeys(std::span<const KeyCode> keys);
  // Appends keys that count as already typed: they are read before the
  // script, and dropPendingKeys discards them.
  void typeAhead(std::initializer_list<KeyCode> keys);

  // From now on usable() fails with `why` as its reason.
  void makeUnusable(std::string why);
  // Once the typed-ahead keys and the script are used up, the input counts
  // as ended: the read that finds none returns Esc, and failure() fails
  // from then on with `why` as its reason.
  void endInputAfterScript(std::string why);

  void present(const ScreenBuffer& screen, const CursorState& cursor) override;
  KeyCode readKey() override;
  std::optional<KeyCode> readKeyOrWakeUp(const WakeUp& wakeUp) override;
  void dropPendingKeys() override;
  void repaintAll() override { ++repaintCount_; }  // counts the call, changes nothing else
  Status usable() const override;
  void shutdown() override;  // counts the call, changes nothing else
  Status failure() const override { return failure_.empty() ? Status::ok() : Status::failure(failure_); }

  // How often present() was called, and what it was given last (a blank
  // 0x07 screen with the cursor at (0, 0) before the first call).
  int presentCount() const { return presentCount_; }
  const ScreenBuffer& presentedScreen() const { return presented_; }
  const CursorState& presentedCursor() const { return presentedCursor_; }

  // Keys handed out by readKey(), the Esc given after the script ran out
  // included; how many of them were that Esc; how often dropPendingKeys(),
  // shutdown() and repaintAll() were called; and how many keys are still
  // waiting (typed ahead plus script).
  int keysRead() const { return keysRead_; }
  int exhaustedReads() const { return exhaustedReads_; }
  int dropCount() const { return dropCount_; }
  int shutdownCount() const { return shutdownCount_; }
  // How many waits ended by their wake-up rather than with a key.
  int wakeUps() const { return wakeUps_; }
  int repaintCount() const { return repaintCount_; }
  std::size_t pendingKeys() const { return typedAhead_.size() + script_.size(); }

 private:
  std::deque<KeyCode> typedAhead_;
  std::deque<KeyCode> script_;
  ScreenBuffer presented_{};
  CursorState presentedCursor_{};
  int presentCount_ = 0;
  int keysRead_ = 0;
  int exhaustedReads_ = 0;
  int dropCount_ = 0;
  int shutdownCount_ = 0;
  int wakeUps_ = 0;
  int repaintCount_ = 0;
  std::string unusableReason_;  // empty while usable
  std::string inputEndReason_;  // empty while the input never ends
  std::string failure_;
};

// The character bytes of `width` cells of `row` from `column` on, cut at the
// screen's edge; empty for a row outside the screen. For reading what a
// screen shows in tests: screenText(toolkit.screen(), 0, 30, 19).
std::string screenText(const ScreenBuffer& screen, int row, int column = 0, int width = kScreenColumns);

// The attribute bytes of the same cells.
std::string screenAttributes(const ScreenBuffer& screen, int row, int column = 0, int width = kScreenColumns);

}  // namespace tesselink

#endif  // TESSELINK_SCREEN_HEADLESS_BACKEND_H_

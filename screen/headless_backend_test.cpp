/*
 * Checks the order in which the scripted back end hands out keys, when a wait ends without one,
 * when the end of input turns into a failure, and what is kept of a presented screen. Each test
 * builds its own back end, drives it through the calls a program would make and then reads the
 * counters and copies. The wait test uses a real pipe, because the back end really polls the
 * descriptors it is given.
 */
#include "screen/headless_backend.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <vector>

namespace tesselink {
namespace {

TEST(HeadlessBackend, ReadsTypedAheadKeysFirstThenTheScriptThenEsc) {
  const std::vector<KeyCode> script = {kKeyDown, kKeyEnter};
  // Braces prefer the initializer_list constructor, but a span does not convert to a KeyCode, so
  // this takes the span constructor.
  HeadlessBackend backend{std::span<const KeyCode>(script)};
  backend.pushKeys({kKeyPgDn});
  backend.typeAhead({0x1E61});
  const KeyCode expected[] = {0x1E61, kKeyDown, kKeyEnter, kKeyPgDn, kKeyEsc, kKeyEsc};
  for (const KeyCode key : expected) EXPECT_EQ(backend.readKey(), key);
  // Four queued keys and two Esc: a read that finds nothing still counts as a read.
  EXPECT_EQ(backend.keysRead(), 6);
  EXPECT_EQ(backend.exhaustedReads(), 2);
}

TEST(HeadlessBackend, DroppingPendingKeysKeepsTheScript) {
  HeadlessBackend backend{kKeyUp, kKeyF2};
  backend.typeAhead({0x1E61, 0x3920});
  backend.dropPendingKeys();
  EXPECT_EQ(backend.dropCount(), 1);
  // Four keys were waiting; the two typed ahead are gone and the two of the script remain.
  EXPECT_EQ(backend.pendingKeys(), 2u);
  EXPECT_EQ(backend.readKey(), kKeyUp);
  EXPECT_EQ(backend.readKey(), kKeyF2);
  EXPECT_EQ(backend.exhaustedReads(), 0);
}

TEST(HeadlessBackend, AWaitThatMayBeWokenGivesTypedAheadKeysFirstAndScriptKeysOnlyOnceNothingElseIsAwaited) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The limit of -1 lets poll() wait without end, so the first read below would hang on the empty
  // pipe if it did not take the typed-ahead key before polling.
  const WakeUp readable{{{pipeFds[0], false}}, -1};
  HeadlessBackend backend{kKeyPgDn};
  backend.typeAhead({0x1E61});
  // A key typed ahead comes at once, though the pipe holds nothing.
  EXPECT_EQ(backend.readKeyOrWakeUp(readable), std::optional<KeyCode>(0x1E61));
  // The script's key waits: the pipe becomes ready first, and so does a
  // pipe with room, and a time limit given alone.
  ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
  EXPECT_EQ(backend.readKeyOrWakeUp(readable), std::nullopt);
  // The write end of a pipe with room is ready at once, which exercises the POLLOUT choice.
  EXPECT_EQ(backend.readKeyOrWakeUp(WakeUp{{{pipeFds[1], true}}, -1}), std::nullopt);
  // With no descriptors and a limit of 0, poll() returns immediately, and that timeout counts as a
  // wake-up too.
  EXPECT_EQ(backend.readKeyOrWakeUp(WakeUp{{}, 0}), std::nullopt);
  EXPECT_EQ(backend.wakeUps(), 3);
  EXPECT_EQ(backend.pendingKeys(), 1u);
  // Waiting for keys only, the script's key comes.
  EXPECT_EQ(backend.readKeyOrWakeUp(WakeUp{}), std::optional<KeyCode>(kKeyPgDn));
  // The typed-ahead key and the script's key; the three wake-ups in between are not key reads.
  EXPECT_EQ(backend.keysRead(), 2);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST(HeadlessBackend, IsUsableAndNeverFailsUnlessToldOtherwise) {
  HeadlessBackend backend{kKeyPgDn};
  EXPECT_TRUE(backend.usable());
  backend.readKey();
  // This read finds the script empty and gets Esc. With no end reason set, running out of keys is
  // not a failure.
  backend.readKey();
  EXPECT_TRUE(backend.failure());
  EXPECT_EQ(backend.failure().text(), "");

  backend.makeUnusable("no terminal");
  const Status unusable = backend.usable();
  EXPECT_FALSE(unusable);
  EXPECT_EQ(unusable.text(), "no terminal");
}

TEST(HeadlessBackend, InputThatEndsFailsOnlyOnceEveryKeyIsRead) {
  HeadlessBackend backend{kKeyPgDn};
  backend.typeAhead({kKeyF2});
  backend.endInputAfterScript("input ended");
  EXPECT_EQ(backend.readKey(), kKeyF2);
  // This takes the last key, yet the failure is set only by the next read, the one that finds
  // nothing.
  EXPECT_EQ(backend.readKey(), kKeyPgDn);
  EXPECT_TRUE(backend.failure()) << "keys were still waiting";
  EXPECT_EQ(backend.readKey(), kKeyEsc);
  EXPECT_FALSE(backend.failure());
  EXPECT_EQ(backend.failure().text(), "input ended");
  backend.shutdown();
  backend.shutdown();
  EXPECT_EQ(backend.shutdownCount(), 2);
  EXPECT_FALSE(backend.failure()) << "handing the screen back forgets no failure";
}

TEST(HeadlessBackend, KeepsTheLastPresentedScreenAndCursor) {
  HeadlessBackend backend;
  EXPECT_EQ(backend.presentedScreen(), ScreenBuffer{});
  ScreenBuffer screen{};
  // The bottom right cell, the last one in the buffer, differs from a blank screen.
  screen[24][79] = Cell{'Z', 0x1F};
  // A blank screen goes first, so the checks below show that the second call replaces what the
  // first one left.
  backend.present(ScreenBuffer{}, CursorState{});
  backend.present(screen, CursorState{3, 4, false});
  EXPECT_EQ(backend.presentCount(), 2);
  EXPECT_EQ(backend.presentedScreen(), screen);
  EXPECT_EQ(backend.presentedCursor(), (CursorState{3, 4, false}));
}

TEST(HeadlessBackend, ScreenTextIsCutAtTheScreenEdge) {
  ScreenBuffer screen{};
  for (int col = 0; col < kScreenColumns; ++col) {
    // Letters repeat every 26 columns, so column 76 holds 'Y' (76 % 26 = 24) and columns 78 and 79
    // hold 'A' and 'B'. The attribute is the column number itself.
    screen[2][static_cast<std::size_t>(col)] =
        Cell{static_cast<std::uint8_t>('A' + col % 26), static_cast<std::uint8_t>(col)};
  }
  // The cases cover a cut at the right and left edges, a negative width, rows just above and below
  // the screen, and an untouched row that reads as blanks.
  const struct {
    int row, column, width;
    std::string expected;
  } cases[] = {
      {2, 0, 3, "ABC"}, {2, 76, 10, "YZAB"}, {2, -2, 4, "AB"}, {2, 5, -1, ""},
      {-1, 0, 80, ""},  {25, 0, 80, ""},     {3, 0, 2, "  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screenText(screen, c.row, c.column, c.width), c.expected) << c.row << "," << c.column << "," << c.width;
  }
  EXPECT_EQ(screenText(screen, 2).size(), 80u);
  // Five cells are asked for from column 78 but only two exist; their attributes are 78 and 79, or
  // 0x4E and 0x4F.
  EXPECT_EQ(screenAttributes(screen, 2, 78, 5), "\x4E\x4F");
}

}  // namespace
}  // namespace tesselink

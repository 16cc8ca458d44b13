/*
 * Drives the terminal back end in a child process on a pseudo-terminal and judges it by three
 * records: the bytes it wrote to the terminal, the text it sent through the `report` descriptor,
 * and how it ended. Markers such as "<second>", written to the same standard output, cut the byte
 * stream into stretches, so a check can say what one call sent by comparing positions. The text to
 * type is held back until a given string has appeared in the output, which keeps input from racing
 * the drawing. The probe, the padding filter and the small-window notice are plain calls and are
 * tested in the parent without a child.
 */
#include "terminal/terminal_backend.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminfo_probe.h"
#include "testing/pseudo_terminal.h"

namespace tesselink {
namespace {

using testing::ChildRun;
using testing::Pty;
using testing::runOnPty;
using testing::say;

// Each failing row spoils one thing only: the rows with a pipe keep the good type "xterm", and the
// rows with a bad type keep both terminal descriptors, so the expected reason can have just one
// cause.
TEST(TerminfoProbe, TellsUsableTerminalsFromUnusableOnes) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // A pipe is an open, valid descriptor that is not a terminal. Its read end stands in for input
  // and its write end for output.
  int notTerminal[2];
  ASSERT_EQ(pipe(notTerminal), 0);
  struct Case {
    int input;
    int output;
    const char* type;
    bool usable;
    std::string reasonPart;
  };
  const Case cases[] = {
      {pty.slave(), pty.slave(), "xterm", true, ""},
      {pty.slave(), pty.slave(), "linux", true, ""},
      {pty.slave(), pty.slave(), "vt100", true, ""},
      {pty.slave(), pty.slave(), "dumb", false, "cannot address the cursor"},
      {pty.slave(), pty.slave(), "no-such-terminal-type", false, "no terminfo entry"},
      {pty.slave(), pty.slave(), "", false, "TERM is not set"},
      {pty.slave(), pty.slave(), nullptr, false, "TERM is not set"},
      {notTerminal[0], pty.slave(), "xterm", false, "standard input is not a terminal"},
      {pty.slave(), notTerminal[1], "xterm", false, "standard output is not a terminal"},
  };
  for (const Case& c : cases) {
    const Status probed = probeTerminal(c.input, c.output, c.type);
    const std::string why = probed.text();
    EXPECT_EQ(probed.isOk(), c.usable) << (c.type ? c.type : "(null)");
    if (c.usable) {
      EXPECT_EQ(why, "");
    } else {
      // Only a part of the reason is compared, so its wording may grow around that part. It must
      // stay on one line, as callers show it as a one-line message.
      EXPECT_NE(why.find(c.reasonPart), std::string::npos) << why;
      EXPECT_EQ(why.find('\n'), std::string::npos);
    }
  }
  close(notTerminal[0]);
  close(notTerminal[1]);
}

// A terminfo string may hold delays written as "$<5>", with a fraction and the flags * and /
// allowed. ncurses' own output routines interpret them, but bytes written straight to the terminal
// would show them as text. In the third row three delays go and "\x1b[Kx" is left; in "$$<1>" the
// first dollar sign starts no delay, so it stays and only "$<1>" goes.
TEST(TerminfoProbe, PaddingIsLeftOutOfBytesWrittenDirectly) {
  struct Case {
    std::string_view capability;
    std::string expected;
  };
  // clang-format off
  const Case cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},  // vt100 clear
      {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},       // vt100 sgr0
      {"$<5.5*/>\x1b[K$<3/>x$<1*>", "\x1b[Kx"},
      {"\x1b[?1049l", "\x1b[?1049l"},
      // Not a delay: kept as written.
      {"$<>", "$<>"}, {"$<5", "$<5"}, {"$<x>", "$<x>"}, {"$<5*x>", "$<5*x>"}, {"$$<1>", "$"},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(withoutPadding(c.capability), c.expected) << c.capability;
  }
}

// The first two windows miss the limit by a single row and a single column; the later ones shrink
// until nothing fits. At 0x0 the notice must have no lines at all.
TEST(SmallTerminalNotice, FitsTheWindowItAppearsIn) {
  struct Case {
    int rows;
    int columns;
  };
  const Case cases[] = {{23, 80}, {25, 79}, {10, 40}, {3, 20}, {1, 12}, {2, 5}, {0, 0}};
  for (const Case& c : cases) {
    const std::vector<std::string> lines = smallTerminalNotice(c.rows, c.columns);
    EXPECT_LE(static_cast<int>(lines.size()), std::max(c.rows, 0));
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), c.columns) << c.rows << "x" << c.columns;
      EXPECT_FALSE(line.empty());
      // Joining with spaces undoes the word wrap, so a phrase broken across two lines is still
      // found below.
      joined += line + " ";
    }
    // Smaller windows may cut the text, so the wording is checked only for 23x80, 25x79 and 10x40.
    // There it must name the present size with columns first: 10 rows of 40 columns read "40x10".
    if (c.rows >= 10 && c.columns >= 40) {
      EXPECT_NE(joined.find("needs 80x24"), std::string::npos) << joined;
      EXPECT_NE(joined.find(std::to_string(c.columns) + "x" + std::to_string(c.rows)), std::string::npos);
      EXPECT_NE(joined.find("larger (Esc leaves)."), std::string::npos) << joined;
    }
  }
  EXPECT_EQ(smallTerminalNotice(23, 80).size(), 2u);
}

TEST(TerminalBackend, TakesTheTerminalOnlyWhenFirstShownAndGivesItBack) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // The keys are typed once "Hi" is seen. Its two cells are neighbours with the same attribute, so
  // no colour change or cursor move needs to come between the letters and they can be matched as
  // one string.
  const ChildRun run = runOnPty(pty, "Hi", "\x1b[6~q\x1bOQ", [](int report) {
    TerminalBackend backend;
    say(STDOUT_FILENO, "<constructed>");
    ScreenBuffer screen{};
    // In code page 437 the byte 0xC9 is the corner ╔ and 0x82 is é. The checks below look for both
    // as UTF-8 characters in the output.
    screen[0][0] = Cell{0xC9, 0x1F};
    screen[0][1] = Cell{'H', 0x1E};
    screen[0][2] = Cell{'i', 0x1E};
    screen[0][3] = Cell{0x82, 0x07};
    backend.present(screen, CursorState{1, 1, false});
    for (int i = 0; i < 3; ++i) say(report, std::to_string(backend.readKey()) + " ");
    say(STDOUT_FILENO, "<before shutdown>");
    backend.shutdown();
    backend.shutdown();
    say(STDOUT_FILENO, "<after shutdown>");
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // Position 0 means the marker is the very first output; a single byte written by the constructor
  // would push it further on.
  EXPECT_EQ(run.output.find("<constructed>"), 0u) << "constructing must not write: " << run.output;
  const std::size_t enter = run.output.find("\x1b[?1049h");
  const std::size_t leave = run.output.find("\x1b[?1049l");
  ASSERT_NE(enter, std::string::npos) << "alternate screen not entered";
  ASSERT_NE(leave, std::string::npos) << "alternate screen not left";
  EXPECT_LT(enter, run.output.find("╔"));
  EXPECT_NE(run.output.find("Hi"), std::string::npos);
  EXPECT_NE(run.output.find("é"), std::string::npos);
  EXPECT_LT(run.output.find("<before shutdown>"), leave);
  EXPECT_LT(leave, run.output.find("<after shutdown>"));
  // The searched prefix lacks the final h or l, so it catches both entering and leaving the
  // alternate screen again.
  EXPECT_EQ(run.output.find("\x1b[?1049", leave + 1), std::string::npos) << "a second shutdown writes nothing";
  // Three byte sequences come back as three key codes: PgDn, the letter q, whose ASCII code 0x71
  // is the low byte of 0x1071, and F2.
  EXPECT_EQ(run.report, std::to_string(kKeyPgDn) + " " + std::to_string(0x1071) + " " + std::to_string(kKeyF2) + " ");
}

TEST(TerminalBackend, SendsOnlyWhatChanged) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const ChildRun run = runOnPty(pty, "", "", [](int) {
    TerminalBackend backend;
    ScreenBuffer screen{};
    for (auto& row : screen) row.fill(Cell{'.', 0x1F});
    backend.present(screen, CursorState{0, 0, false});
    say(STDOUT_FILENO, "<second>");
    backend.present(screen, CursorState{0, 0, false});
    say(STDOUT_FILENO, "<third>");
    screen[12][40] = Cell{'Z', 0x1F};
    backend.present(screen, CursorState{0, 0, false});
    say(STDOUT_FILENO, "<end>");
    backend.shutdown();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  const std::size_t second = run.output.find("<second>");
  const std::size_t third = run.output.find("<third>");
  const std::size_t end = run.output.find("<end>");
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The marker's position counts all bytes sent before it. The screen has 25 rows of 80 cells,
  // 2000 in all, so the first drawing must take more than one byte per cell.
  EXPECT_GT(second, 2000u) << "the first present draws the whole screen";
  // With nothing sent in between, the next marker starts right where this one ends, 8 bytes on.
  EXPECT_EQ(third - second, std::string("<second>").size()) << "an unchanged screen sends nothing";
  // The 7 is the length of "<third>", so the cut holds only what the third present sent.
  const std::string change = run.output.substr(third + 7, end - third - 7);
  EXPECT_NE(change.find('Z'), std::string::npos);
  EXPECT_LT(change.size(), 100u) << "one cell, not the screen: " << ::testing::PrintToString(change);
}

// Ctrl-L's repaint: asking sends nothing, the next present clears the
// terminal and sends every cell of the same screen again, and the one after
// goes back to sending only what changed.
TEST(TerminalBackend, RepaintAllSendsTheWholeScreenAtTheNextPresentOnly) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const ChildRun run = runOnPty(pty, "", "", [](int) {
    TerminalBackend backend;
    ScreenBuffer screen{};
    for (auto& row : screen) row.fill(Cell{'.', 0x1F});
    backend.present(screen, CursorState{0, 0, false});
    say(STDOUT_FILENO, "<asked>");
    backend.repaintAll();
    say(STDOUT_FILENO, "<repaint>");
    backend.present(screen, CursorState{0, 0, false});
    say(STDOUT_FILENO, "<again>");
    backend.present(screen, CursorState{0, 0, false});
    say(STDOUT_FILENO, "<end>");
    backend.shutdown();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  const std::size_t asked = run.output.find("<asked>");
  const std::size_t repaint = run.output.find("<repaint>");
  const std::size_t again = run.output.find("<again>");
  const std::size_t end = run.output.find("<end>");
  ASSERT_NE(asked, std::string::npos);
  ASSERT_NE(repaint, std::string::npos);
  ASSERT_NE(again, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(repaint - asked, std::string("<asked>").size()) << "asking shows nothing";
  // The 9 skips "<repaint>" itself.
  const std::string whole = run.output.substr(repaint + 9, again - repaint - 9);
  EXPECT_NE(whole.find("\x1b[H\x1b[2J"), std::string::npos) << "xterm's clear comes first";
  EXPECT_GE(static_cast<std::size_t>(std::count(whole.begin(), whole.end(), '.')),
            static_cast<std::size_t>(kScreenRows * kScreenColumns) - 100)
      << "every cell is sent again (a few as repeats): " << whole.size() << " bytes";
  // One present uses up the request; if it stayed set, this stretch would hold the whole screen
  // again.
  EXPECT_EQ(end - again, std::string("<again>").size()) << "then only what changed, here nothing";
}

// Runs the same screen through both ways of giving the terminal back, an ordinary shutdown and an
// ending signal, as each has to write the clear without its delay.
TEST(TerminalBackend, DelaysOfTheTerminalEntryNeverReachTheScreen) {
  // vt100's clear and sgr0 carry padding ("$<50>"); it has no alternate
  // screen, so both ways out write the clear themselves.
  for (const bool bySignal : {false, true}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const ChildRun run = runOnPty(
        pty, "", "",
        [bySignal](int) {
          TerminalBackend backend;
          ScreenBuffer screen{};
          screen[0][0] = Cell{'Q', 0x1F};
          backend.present(screen, CursorState{});
          say(STDOUT_FILENO, "<shown>");
          if (bySignal) raise(SIGTERM);
          backend.shutdown();
        },
        "vt100");
    const std::size_t shown = run.output.find("<shown>");
    ASSERT_NE(shown, std::string::npos) << bySignal;
    // Looking only from the marker on keeps a clear sent while the screen was first drawn from
    // satisfying the check.
    const std::string ending = run.output.substr(shown);
    EXPECT_NE(ending.find("\x1b[H\x1b[J"), std::string::npos) << "the screen is cleared";
    EXPECT_EQ(ending.find("$<"), std::string::npos) << ::testing::PrintToString(ending);
    // The signal run must really die of the signal, so that the parent sees the true cause, while
    // the other must exit normally.
    EXPECT_EQ(bySignal ? WIFSIGNALED(run.status) : WIFEXITED(run.status), true) << run.status;
  }
}

TEST(TerminalBackend, SmallTerminalShowsTheNoticeAndTakesOnlyEsc) {
  // 20 rows of 60 columns are too few in both directions; the notice gives this as "60x20".
  Pty pty(20, 60);
  ASSERT_TRUE(pty.ok());
  // Enter, PgDn, q, F1 and Ctrl-End are dropped while the notice shows.
  const ChildRun run = runOnPty(pty, "larger", "\r\x1b[6~q\x1bOP\x1b[1;5F\x1b", [](int report) {
    TerminalBackend backend;
    ScreenBuffer screen{};
    screen[0][0] = Cell{'Q', 0x1F};
    backend.present(screen, CursorState{});
    // A single call has to drop five keys and return the sixth. Nothing follows the last Esc, so
    // it counts as the key itself once the escape delay is over.
    say(report, std::to_string(backend.readKey()));
    backend.shutdown();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_NE(run.output.find("60x20"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('Q'), std::string::npos) << "the screen waits until the window fits";
  EXPECT_EQ(run.report, std::to_string(kKeyEsc));
}

TEST(TerminalBackend, TwentyFourRowsShowAllButTheBottomRowAndTakeEveryKey) {
  // Exactly kShortestScreenRows, the smallest height that still shows the screen instead of the
  // notice.
  Pty pty(24, 80);
  ASSERT_TRUE(pty.ok());
  // Where the notice showed, PgDn would be dropped and only the Esc read.
  const ChildRun run = runOnPty(pty, "Y", "\x1b[6~\x1b", [](int report) {
    TerminalBackend backend;
    ScreenBuffer screen{};
    screen[0][0] = Cell{'X', 0x1F};
    screen[23][0] = Cell{'Y', 0x1F};
    screen[24][0] = Cell{'Z', 0x1F};
    // Rows count from 0, so row 23 is the last one shown and the cursor is placed on row 24, which
    // this terminal does not have. Typing waits for the Y, so the key arrives only if row 23 was
    // drawn.
    backend.present(screen, CursorState{24, 0, true});
    say(report, std::to_string(backend.readKey()));
    backend.shutdown();
  });
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_NE(run.output.find('X'), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('Z'), std::string::npos) << "the 25th row has no place";
  EXPECT_EQ(run.output.find("larger"), std::string::npos) << run.output;
  EXPECT_EQ(run.report, std::to_string(kKeyPgDn));
}

TEST(TerminalBackend, MouseReportsAreAskedForOnlyWhenSetAndTurnedOffBeforeTheTerminalGoesBack) {
  for (const bool mouse : {true, false}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // A click on column 5 of row 3 with its release, the same again (a
    // double click), the wheel down, a release alone, a middle click, then
    // PgDn.
    const std::string typed =
        "\x1b[<0;5;3M\x1b[<0;5;3m\x1b[<0;5;3M\x1b[<0;5;3m\x1b[<65;5;3M\x1b[<0;9;9m"
        "\x1b[<1;9;9M\x1b[6~";
    const ChildRun run = runOnPty(pty, "Hi", typed, [mouse](int report) {
      TerminalBackend backend;
      // Has to come before present(), which takes the terminal and asks for the reports at that
      // moment.
      backend.setMouseReports(mouse);
      ScreenBuffer screen{};
      screen[0][0] = Cell{'H', 0x1E};
      screen[0][1] = Cell{'i', 0x1E};
      backend.present(screen, CursorState{});
      // PgDn is typed last and ends the loop. Reporting all keys up to it shows that the releases
      // and the middle click gave none. Reports count from 1 with the column first, so "5;3"
      // becomes mouseClickKey(2, 4), row first and from 0.
      for (KeyCode key = 0; key != kKeyPgDn;) {
        key = backend.readKey();
        say(report, std::to_string(key) + " ");
      }
      backend.shutdown();
    });
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    // The decoder reads the reports either way; only a terminal asked for
    // them sends them.
    EXPECT_EQ(run.report, std::to_string(mouseClickKey(2, 4)) + " " + std::to_string(mouseClickKey(2, 4, true)) + " " +
                              std::to_string(kMouseWheelDown) + " " + std::to_string(kKeyPgDn) + " ");
    const std::size_t on = run.output.find(kMouseReportsOn);
    // Searches from the end, so it is the last switching-off that must come before the alternate
    // screen is left.
    const std::size_t off = run.output.rfind(kMouseReportsOff);
    const std::size_t leave = run.output.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    if (!mouse) {
      EXPECT_EQ(run.output.find("\x1b[?1000"), std::string::npos) << ::testing::PrintToString(run.output);
      EXPECT_EQ(run.output.find("\x1b[?1006"), std::string::npos);
      continue;
    }
    ASSERT_NE(on, std::string::npos) << ::testing::PrintToString(run.output);
    ASSERT_NE(off, std::string::npos) << ::testing::PrintToString(run.output);
    EXPECT_LT(on, run.output.find("Hi")) << "asked for before the first key is read";
    EXPECT_LT(on, off);
    EXPECT_LT(off, leave) << "off before the shell's screen comes back";
    EXPECT_EQ(run.output.find(kMouseReportsOn, on + 1), std::string::npos);
  }
}

TEST(TerminalBackend, AWaitEndsForItsWakeUpAndALoneEscSettlesAcrossWakeUps) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // A lone Esc, then PgDn, typed once the program says it waits for them.
  const ChildRun run = runOnPty(pty, "<keys>", "\x1b", [](int report) {
    TerminalBackend backend;
    ScreenBuffer screen{};
    screen[0][0] = Cell{'Q', 0x1F};
    backend.present(screen, CursorState{});
    int pipeFds[2];
    // The byte makes the read end ready at once, and the pipe still has room, so the write end is
    // ready too. Exit code 3 tells a failed setup from a failed check.
    if (pipe(pipeFds) != 0 || write(pipeFds[1], "x", 1) != 1) _exit(3);
    // The flag beside a descriptor chooses the direction: false waits until it can be read, true
    // until it can be written. No key can end these three waits, as typing starts only after
    // "<keys>" is written.
    say(report, backend.readKeyOrWakeUp(WakeUp{{{pipeFds[0], false}}, -1}) ? "key " : "readable ");
    say(report, backend.readKeyOrWakeUp(WakeUp{{{pipeFds[1], true}}, -1}) ? "key " : "writable ");
    say(report, backend.readKeyOrWakeUp(WakeUp{{}, 1}) ? "key " : "time ");
    say(STDOUT_FILENO, "<keys>");
    // Wake-ups every 2 ms, far more often than the 25 ms escape delay: the
    // Esc still settles on its own clock.
    int wakeUps = 0;
    std::optional<KeyCode> key;
    // The limit keeps the test from hanging: 5000 wake-ups of 2 ms give up after about ten
    // seconds.
    while (!key && wakeUps < 5000) {
      key = backend.readKeyOrWakeUp(WakeUp{{}, 2});
      if (!key) ++wakeUps;
    }
    say(report, key ? std::to_string(*key) : std::string("none"));
    // More than one wake-up must come before the Esc. If each wait restarted the escape delay, 2
    // ms waits would never reach 25 ms and no key would come.
    say(report, wakeUps > 1 ? " woken" : " not woken");
    backend.shutdown();
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.report, "readable writable time " + std::to_string(kKeyEsc) + " woken");
}

TEST(TerminalBackend, WithoutATerminalNothingIsWrittenAndReadKeyGivesEsc) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With standard output on a pipe the terminal cannot be taken, whatever standard input is.
    dup2(output[1], STDOUT_FILENO);
    TerminalBackend backend;
    backend.present(ScreenBuffer{}, CursorState{});
    // The key is read first, since && works from left to right, and the failure is asked for only
    // afterwards.
    const bool escAndFailed = backend.readKey() == kKeyEsc && !backend.failure();
    backend.shutdown();
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test program.
    _exit(escAndFailed ? 0 : 1);
  }
  // The parent must give up its copy of the write end; otherwise the read below would wait for
  // more data instead of returning 0 at the end of the pipe.
  close(output[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  char buffer[16];
  EXPECT_EQ(read(output[0], buffer, sizeof buffer), 0) << "nothing may reach a non-terminal";
  close(output[0]);
}

}  // namespace
}  // namespace tesselink

// What the terminal back end sends for the viewer's screen changes: few
// bytes, and exactly the right picture once a terminal emulator (tmux) has
// drawn them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/cp437.h"
#include "testing/terminal_traffic.h"
#include "testing/tmux_session.h"
#include "testing/traffic_limits.h"

namespace tesselink {
namespace {

using testing::TrafficFrame;
using testing::TrafficRun;

// The byte counts under tmux-256color, the entry without background-colour
// erase, as they are today: a change that sends more fails here. The full
// repaint must stay within 4 KB and a bar move within 250 bytes for an
// operator on a slow line; a one-row scroll moves the rows with the
// terminal's scrolling region (without it the same scroll costs about 520).
// The first frame carries 20 bytes of a one-time leave and retake of the
// ncurses screen (terminal/curses_output.h), for which every later update goes
// out in one write instead of one per cursor motion.
TEST(TerminalTraffic, TmuxStepsCostNoMoreThanToday) {
  const TrafficRun run = testing::runTraffic(testing::trafficFrames(), "tmux-256color");
  ASSERT_TRUE(run.ok);
  testing::expectTrafficWithin(run, {
                                        {testing::kFirstFrame, 3069},
                                        {testing::kNextInvoice, 719},
                                        {testing::kBarMove, 196},
                                        {testing::kScrollDown, 245},
                                        {testing::kScrollUp, 249},
                                        {testing::kFullRepaint, 2972},
                                    });
}

// tmux's capture of a pane with its colours (capture-pane -e) read back
// into cells: the character and what the emulator holds for it.
struct ShownCell {
  std::string character;  // UTF-8
  int foreground = -1;    // colour number, -1 the terminal's default
  int background = -1;
  bool bold = false;
  bool reverse = false;
};
using ShownRow = std::vector<ShownCell>;

void applySgr(const std::vector<int>& codes, ShownCell& pen) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      pen = ShownCell{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 7) {
      pen.reverse = true;
    } else if (code == 27) {
      pen.reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen.foreground = code - 30;
    } else if (code >= 90 && code <= 97) {
      pen.foreground = code - 90 + 8;
    } else if (code == 39) {
      pen.foreground = -1;
    } else if (code >= 40 && code <= 47) {
      pen.background = code - 40;
    } else if (code >= 100 && code <= 107) {
      pen.background = code - 100 + 8;
    } else if (code == 49) {
      pen.background = -1;
    } else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? pen.foreground : pen.background) = codes[i + 2];
      i += 2;
    }
  }
}

std::vector<ShownRow> readCapture(const std::string& capture) {
  std::vector<ShownRow> rows(1);
  ShownCell pen;
  for (std::size_t at = 0; at < capture.size();) {
    const unsigned char byte = static_cast<unsigned char>(capture[at]);
    if (byte == '\n') {
      rows.emplace_back();
      ++at;
    } else if (byte == 0x1B && at + 1 < capture.size() && capture[at + 1] == '[') {
      const std::size_t end = capture.find('m', at);
      if (end == std::string::npos) break;
      std::vector<int> codes;
      int code = 0;
      for (std::size_t i = at + 2; i <= end; ++i) {
        if (capture[i] == ';' || i == end) {
          codes.push_back(code);
          code = 0;
        } else {
          code = code * 10 + (capture[i] - '0');
        }
      }
      applySgr(codes, pen);
      at = end + 1;
    } else {
      std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
      ShownCell cell = pen;
      cell.character = capture.substr(at, length);
      rows.back().push_back(cell);
      at += length;
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// What tmux holds after it has been sent `bytes`.
std::vector<ShownRow> drawnByTmux(const std::string& bytes, const std::string& name) {
  const std::string file = ::testing::TempDir() + "tesselink-traffic-" + name;
  std::FILE* out = std::fopen(file.c_str(), "wb");
  if (out == nullptr) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
  // Without output processing, so every byte reaches tmux as the back end
  // sent it. The pane title is set after the bytes, through the same pane:
  // tmux reads a pane's output in order, so once the title shows, all of the
  // bytes before it have been drawn. (A "tmux wait-for" from the shell would
  // not do: it can reach the server before the server has read the pane.)
  testing::TmuxSession tmux(::testing::TempDir(),
                            "stty -opost -echo; cat '" + file + "'; printf '\\033]2;painted\\033\\\\'; sleep 60");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (tmux.tmux({"display-message", "-p", "-t", "e2e", "#{pane_title}"}) != "painted\n" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::string capture = tmux.screenWithColours();
  std::remove(file.c_str());
  return readCapture(capture);
}

// How a cell must look. With 16 colours or more a bright foreground is
// colours 8-15; on an 8-colour entry it is the base colour in bold, and
// light grey on black is the terminal's own default colours. CGA numbers
// its colours IRGB, the terminal BGR.
ShownCell expectedCell(Cell cell, bool sixteenColours) {
  const auto ansi = [](int cga) { return ((cga & 1) << 2) | (cga & 2) | ((cga & 4) >> 2); };
  ShownCell shown;
  appendUtf8(shown.character, cp437ToUnicode(cell.character));
  const int foreground = cell.attribute & 0x0F;
  const int background = (cell.attribute >> 4) & 0x07;
  if (!sixteenColours && foreground == 7 && background == 0) return shown;
  shown.foreground = ansi(foreground & 7) + (sixteenColours && foreground >= 8 ? 8 : 0);
  shown.bold = !sixteenColours && foreground >= 8;
  shown.background = ansi(background);
  return shown;
}

std::string describe(const ShownCell& cell) {
  std::ostringstream text;
  text << "'" << cell.character << "' " << cell.foreground << "/" << cell.background << (cell.bold ? " bold" : "")
       << (cell.reverse ? " reverse" : "");
  return text.str();
}

// Empty when the terminal shows `screen`; else where and how it differs. A
// blank's foreground and boldness cannot be seen and are not compared.
std::string differences(const std::vector<ShownRow>& shown, const ScreenBuffer& screen, bool sixteenColours) {
  std::string found;
  int reported = 0;
  if (shown.size() != screen.size()) return "rows: " + std::to_string(shown.size());
  for (int row = 0; row < kScreenRows; ++row) {
    const ShownRow& cells = shown[static_cast<std::size_t>(row)];
    if (cells.size() != static_cast<std::size_t>(kScreenColumns)) {
      found += "row " + std::to_string(row) + " has " + std::to_string(cells.size()) + " cells\n";
      continue;
    }
    for (int column = 0; column < kScreenColumns; ++column) {
      const ShownCell& is = cells[static_cast<std::size_t>(column)];
      const ShownCell want =
          expectedCell(screen[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)], sixteenColours);
      const bool blank = want.character == " ";
      if (is.character != want.character || is.background != want.background || is.reverse != want.reverse ||
          (!blank && (is.foreground != want.foreground || is.bold != want.bold))) {
        if (++reported > 10) return found + "...\n";
        std::ostringstream line;
        line << "(" << row << "," << column << ") " << describe(is) << " instead of " << describe(want) << "\n";
        found += line.str();
      }
    }
  }
  return found;
}

// After every step the terminal shows exactly the toolkit's screen, colours
// included: scrolling, clearing and the cells left alone leave nothing
// wrong behind, borders included, though the list is narrower than the
// screen. tmux plays the operator's terminal for each entry.
TEST(TerminalTraffic, EveryStepLeavesExactlyTheToolkitsScreen) {
  const std::vector<TrafficFrame> frames = testing::trafficFrames();
  struct Case {
    const char* terminalType;
    bool sixteenColours;
  };
  for (const Case c : {Case{"tmux-256color", true}, Case{"xterm-256color", true}, Case{"screen-256color", true},
                       Case{"linux", false}}) {
    const TrafficRun run = testing::runTraffic(frames, c.terminalType);
    ASSERT_TRUE(run.ok) << c.terminalType;
    ASSERT_EQ(run.upTo.size(), frames.size() + 1);
    for (std::size_t i = 0; i <= frames.size(); ++i) {
      const TrafficFrame& frame = i < frames.size() ? frames[i] : frames.back();
      const std::string name = std::string(c.terminalType) + "-" + std::to_string(i);
      EXPECT_EQ(differences(drawnByTmux(run.upTo[i], name), frame.screen, c.sixteenColours), "") << name;
    }
  }
}

}  // namespace
}  // namespace tesselink

// Test support: what the terminal back end sends an operator's terminal for
// the viewer's typical screen changes, counted byte by byte in a
// pseudo-terminal. Used by the back end's tests (which hold the counts for
// tmux-256color) and by the benchmark that reports them for every TERM.
//
// The screens are synthetic but shaped like the viewer's: the blue
// double-line frame over the whole screen with its title, label texts in
// 0x1F and values in 0x1E, and the 9-row list over screen rows 9 to 17,
// columns 3 to 77, in 0x31 with its 0x0E bar, each entry 75 characters wide.
// They are built through the window toolkit the way the viewer and the pick
// list build them, then handed to the back end's present() in order.
#ifndef TESSELINK_TESTING_TERMINAL_TRAFFIC_H_
#define TESSELINK_TESTING_TERMINAL_TRAFFIC_H_

#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "screen/headless_backend.h"
#include "screen/toolkit.h"
#include "terminal/terminal_backend.h"
#include "testing/pseudo_terminal.h"

namespace tesselink::testing {

// The screen changes measured, in the order they are shown.
enum TrafficStep : int {
  kFirstFrame,   // the first invoice, terminal set-up included
  kNextInvoice,  // PgDn: every text of the invoice and the list changes
  kBarMove,      // the bar one entry down: two entries change attribute
  kScrollDown,   // Down on the last shown entry: the list moves up one row
  kScrollUp,     // Up on the first shown entry: the list moves down one row
  kFullRepaint,  // what a resize or a resume sends: the whole screen again
  kTrafficSteps,
};

inline constexpr std::array<const char*, kTrafficSteps> kTrafficStepNames = {
    "first_frame", "pgdn", "bar_move", "scroll_down", "scroll_up", "full_repaint"};

// A screen to present, and whether what it sends is one of the steps.
struct TrafficFrame {
  ScreenBuffer screen{};
  CursorState cursor{};
  int step = -1;  // a TrafficStep, or -1 for a move on the way to the next one
};

class InvoiceScreenModel {
 public:
  static constexpr int kListTop = 9;
  static constexpr int kListLeft = 3;
  static constexpr int kListBottom = 17;
  static constexpr int kListRight = 77;
  static constexpr int kListRows = kListBottom - kListTop + 1;
  static constexpr int kEntries = 20;

  InvoiceScreenModel() : toolkit_(backend_) {
    toolkit_.clearScreen(0x00);
    main_ = toolkit_.openWindow(0, 0, kScreenRows - 1, kScreenColumns - 1, kBoxDouble, 0x1F, 0x1F);
    toolkit_.setWindowTitle("Tesselink by Halvik", kTitleCentred, 0x0C);
    toolkit_.hideTextCursor();
  }

  // Draws invoice `invoice` (any number: it picks the texts) with its list
  // open and the bar on its first entry.
  void showInvoice(int invoice) {
    if (listOpen_) toolkit_.closeWindow();
    invoice_ = invoice;
    toolkit_.activateWindow(main_);
    toolkit_.clearWindow(0x1F);
    char text[96];
    label(0, 3, "INVOICE #:", std::to_string(10001 + invoice), 17);
    std::snprintf(text, sizeof text, "%d/%d/1993", 1 + invoice % 12, 1 + (invoice * 7) % 28);
    label(0, 40, "Date:", text, 57);
    label(1, 3, "Name:", pick(kNames, invoice), 17);
    std::snprintf(text, sizeof text, "%d %s", 100 + invoice * 37, pick(kStreets, invoice));
    label(2, 3, "Address:", text, 17);
    std::snprintf(text, sizeof text, "%s, PA  191%02d", pick(kCities, invoice), invoice % 100);
    toolkit_.printText(3, 17, 0x1E, text);
    std::snprintf(text, sizeof text, "(215) 555-%04d", (invoice * 7919) % 10000);
    label(4, 3, "Phone:", text, 17);
    label(5, 3, "Payment:", pick(kPayments, invoice), 17);
    label(5, 40, "Card #:", invoice % 2 == 0 ? "4929 1234 5678 9012" : "", 57);
    toolkit_.printText(7, 3, 0x1F, "Qty  Item");
    toolkit_.printText(7, 69, 0x1F, "Cost");
    std::snprintf(text, sizeof text, "%d.%02d", 400 + invoice * 13, invoice % 100);
    label(18, 52, "Subtotal:", text, 64);
    label(19, 52, "Tax:", "24.06", 64);
    label(20, 52, "Total:", "425.07", 64);
    toolkit_.printText(21, 3, 0x1F, "[PgUp] - Previous Record  [PgDn] - Next Record  [F2] - Print Record");
    toolkit_.printText(22, 3, 0x1F, "[ESC] - Quit");

    toolkit_.openWindow(kListTop, kListLeft, kListBottom, kListRight, kBoxNone, 0x31, 0x31);
    listOpen_ = true;
    firstShown_ = 0;
    current_ = 0;
    for (int row = 0; row < kListRows; ++row) drawEntry(row, row == 0);
  }

  // Moves the bar to `entry`, scrolling one row when it leaves the shown
  // part the way the pick list does: the old entry loses the bar, the
  // interior moves with scrollWindow, the new row is drawn.
  void moveBarTo(int entry) {
    drawEntry(current_, false);
    if (entry > firstShown_ + kListRows - 1) {
      ++firstShown_;
      toolkit_.scrollWindow(1, 1);
    } else if (entry < firstShown_) {
      --firstShown_;
      toolkit_.scrollWindow(1, 0);
    }
    current_ = entry;
    drawEntry(current_, true);
  }

  int current() const { return current_; }
  int firstShown() const { return firstShown_; }

  TrafficFrame frame(int step) const { return TrafficFrame{toolkit_.screen(), toolkit_.cursor(), step}; }

 private:
  template <std::size_t N>
  static const char* pick(const std::array<const char*, N>& texts, int invoice) {
    return texts[static_cast<std::size_t>(invoice) % N];
  }

  void label(int row, int column, std::string_view text, std::string_view value, int valueColumn) {
    toolkit_.printText(row, column, 0x1F, text);
    toolkit_.printText(row, valueColumn, 0x1E, value);
  }

  // Entry `entry` of the current invoice: quantity, name padded to 58,
  // price; 75 characters, the list's whole width.
  std::string entryText(int entry) const {
    char text[96];
    std::snprintf(text, sizeof text, "%3d  %-58.58s  %10s", 1 + (entry + invoice_) % 6,
                  kItems[static_cast<std::size_t>(entry * 3 + invoice_) % kItems.size()],
                  kPrices[static_cast<std::size_t>(entry + invoice_ * 5) % kPrices.size()]);
    return text;
  }

  void drawEntry(int entry, bool bar) {
    const int row = entry - firstShown_;
    if (row < 0 || row >= kListRows) return;
    toolkit_.printText(row, 0, bar ? 0x0E : 0x31, entryText(entry));
  }

  static constexpr std::array<const char*, 6> kNames = {"Maria Mu\xA4oz",
                                                        "James Smith",
                                                        "Ren\x82"
                                                        "e Lef\x8Avre",
                                                        "J\x81rgen M\x81ller",
                                                        "Ana Pe\xA4"
                                                        "a",
                                                        "William Davis"};
  static constexpr std::array<const char*, 5> kStreets = {"Maple Avenue", "Chestnut Street", "Ridge Road",
                                                          "Old York Road", "Orchard Drive"};
  static constexpr std::array<const char*, 4> kCities = {"Philadelphia", "Pittsburgh", "Harrisburg", "Lancaster"};
  static constexpr std::array<const char*, 4> kPayments = {"Credit Card", "Check", "C.O.D.", "Money Order"};
  static constexpr std::array<const char*, 11> kItems = {"Claw hammer, 16 oz, fibreglass handle",
                                                         "Crosscut saw, 20 in",
                                                         "Garden hose, 50 ft, 5/8 in",
                                                         "Pruning shears, bypass",
                                                         "Cast-iron skillet, 10 in",
                                                         "Chef's knife, 8 in, high-carbon steel",
                                                         "Interior latex paint, 1 gal, eggshell",
                                                         "Extension cord, 25 ft, 3 outlets",
                                                         "Dome tent, 4 person",
                                                         "Sleeping bag, 20 \xF8"
                                                         "F",
                                                         "Caf\x82 at Night, framed print"};
  static constexpr std::array<const char*, 7> kPrices = {"14.95", "18.99",    "22.99", "129.95",
                                                         "7.99",  "1,249.50", "39.95"};

  HeadlessBackend backend_;
  WindowToolkit toolkit_;
  WindowHandle main_ = 0;
  bool listOpen_ = false;
  int invoice_ = 0;
  int firstShown_ = 0;
  int current_ = 0;
};

// The frames of one run: every measured step, with the unmeasured bar moves
// that lead to the scrolls between them. The full repaint shows the last
// frame again.
inline std::vector<TrafficFrame> trafficFrames() {
  InvoiceScreenModel model;
  std::vector<TrafficFrame> frames;
  model.showInvoice(0);
  frames.push_back(model.frame(kFirstFrame));
  model.showInvoice(1);
  frames.push_back(model.frame(kNextInvoice));
  model.moveBarTo(1);
  frames.push_back(model.frame(kBarMove));
  model.moveBarTo(InvoiceScreenModel::kListRows - 1);
  frames.push_back(model.frame(-1));
  model.moveBarTo(InvoiceScreenModel::kListRows);
  frames.push_back(model.frame(kScrollDown));
  model.moveBarTo(1);
  frames.push_back(model.frame(-1));
  model.moveBarTo(0);
  frames.push_back(model.frame(kScrollUp));
  return frames;
}

// Written by the child between frames; never part of what the back end sends.
inline constexpr std::string_view kFrameMark = "\x01<frame>\x02";
inline constexpr std::string_view kRepaintMark = "\x01<repaint>\x02";

struct TrafficRun {
  bool ok = false;
  std::array<std::size_t, kTrafficSteps> bytes{};  // per TrafficStep
  // What the terminal received up to the end of each frame of
  // trafficFrames() and then of the repaint, marks left out.
  std::vector<std::string> upTo;
};

// Presents `frames` one after the other through a TerminalBackend on a
// pty under TERM `terminalType`, then has it repaint the whole screen (as a
// resize does), and counts what each step sent.
inline TrafficRun runTraffic(const std::vector<TrafficFrame>& frames, const char* terminalType) {
  TrafficRun result;
  Pty pty;
  if (!pty.ok()) return result;
  const ChildRun run = runOnPty(
      pty, std::string(kRepaintMark), "x",
      [&frames](int) {
        TerminalBackend backend;
        for (const TrafficFrame& frame : frames) {
          backend.present(frame.screen, frame.cursor);
          say(STDOUT_FILENO, std::string(kFrameMark));
        }
        say(STDOUT_FILENO, std::string(kRepaintMark));
        raise(SIGWINCH);    // seen by the next wait for a key, which redraws
        backend.readKey();  // the parent types a key once the mark arrives
        say(STDOUT_FILENO, std::string(kFrameMark));
        backend.shutdown();
      },
      terminalType);
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) return result;

  std::string sent;
  std::size_t at = 0;
  std::vector<std::size_t> sizes;
  for (;;) {
    std::size_t mark = run.output.find(kFrameMark, at);
    if (mark == std::string::npos) break;
    std::string piece = run.output.substr(at, mark - at);
    const std::size_t repaint = piece.find(kRepaintMark);
    if (repaint != std::string::npos) {
      sent += piece.substr(0, repaint);
      piece.erase(0, repaint + kRepaintMark.size());
    }
    sent += piece;
    result.upTo.push_back(sent);
    sizes.push_back(piece.size());
    at = mark + kFrameMark.size();
  }
  if (sizes.size() != frames.size() + 1) return result;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].step >= 0) result.bytes[static_cast<std::size_t>(frames[i].step)] = sizes[i];
  }
  result.bytes[kFullRepaint] = sizes.back();
  result.ok = true;
  return result;
}

}  // namespace tesselink::testing

#endif  // TESSELINK_TESTING_TERMINAL_TRAFFIC_H_

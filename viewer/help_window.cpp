/*
 * Builds the help window over the invoice screen and the short texts that tell the operator where
 * they are in the store. The window's content is a table fixed at compile time, and two static
 * assertions hold it to the window's size, so the drawing loop neither scrolls nor clips it. Only
 * the first line comes from the caller. The text functions keep no state and need no window, so
 * they can be called in any order.
 */
#include "viewer/help_window.h"

namespace tesselink {

namespace {

constexpr int kTop = kFullWindowTop;
constexpr int kLeft = kFullWindowLeft;
constexpr int kBottom = kFullWindowBottom;
constexpr int kRight = kFullWindowRight;
constexpr std::uint8_t kBorderAttr = kFullWindowBorderAttr;
constexpr std::uint8_t kTextAttr = kFullWindowTextAttr;
constexpr std::uint8_t kKeyAttr = kFullWindowKeyAttr;
constexpr char kTitle[] = "Keys and options (any key closes this window)";

// The lines below the first: a key (or an option) and what it does, the
// second text from column kWhatColumn; an empty key and an empty text give
// an empty line.
struct HelpLine {
  std::string_view key;
  std::string_view what;
};
constexpr int kWhatColumn = 23;
constexpr HelpLine kLines[] = {
    {"", ""},
    {"PgDn, PgUp", "the next and the previous invoice"},
    {"Ctrl-Home, Ctrl-End", "the first and the last (also Ctrl-PgUp, Ctrl-PgDn)"},
    {"F5, Ctrl-G", "go to an invoice number, or #P to position P"},
    {"F3, Ctrl-F", "find a text in the invoices"},
    {"Shift-F3", "find the same text again"},
    {"Up, Down, Left, Right", "the item line above (Up, Left) or below"},
    {"Home, End", "the first or the last item line"},
    {"a letter, Space", "the next item line that begins with it"},
    {"Enter", "the item's name, price and note"},
    {"F2", "print the invoice"},
    {"F4", "the store's totals per month"},
    {"Ctrl-L", "draw the whole screen again"},
    {"F1", "this help; Esc or F10 leaves the viewer"},
    {"", ""},
    {"-C DIR, --store DIR", "the store in DIR, not the current directory"},
    {"-r, --read-only", "read a store whose files cannot be written"},
    {"-n N, -n #P", "open on invoice number N, or at position P"},
    {"--print-encoding E", "utf-8 (the default) or cp437 for the printout"},
    {"tesselink --help", "these, and export, check, print and report"},
};
// The 1 is the caller's first line. Rows 1 to 23 less two border rows leave 21, which that line
// and the 20 entries fill exactly: one more entry stops the build.
static_assert(1 + sizeof kLines / sizeof kLines[0] <= kBottom - kTop - 1, "the lines fit the window");
// A key starts in column 1 and may have 21 characters, leaving column 22 blank before the text.
// The text may have 51, from column 23 to the last interior column, 73.
static_assert(
    [] {
      for (const HelpLine& line : kLines) {
        if (line.key.size() >= kWhatColumn - 1 || kWhatColumn + line.what.size() > kRight - kLeft - 1) return false;
      }
      return true;
    }(),
    "every line fits its columns");

}  // namespace

std::string groupedNumber(std::uint32_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 65535 gets one at i
    // = 2, with three left. Without i > 0, 999 would become ",999".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string invoicePositionText(std::uint16_t index, std::uint16_t invoiceCount) {
  return "Invoice " + groupedNumber(std::uint32_t{index} + 1) + " of " + groupedNumber(invoiceCount);
}

std::string lineCountText(int lineCount, int listRows) {
  if (lineCount == 0) return "no lines";
  if (lineCount == 1) return "1 line";
  std::string text = std::to_string(lineCount) + " lines";
  if (lineCount > listRows) text += "; the list shows " + std::to_string(listRows) + " at a time";
  return text;
}

void showHelp(WindowToolkit& toolkit, std::string_view firstLine) {
  // With no window opened, returning here also skips closeWindow, which has nothing of this
  // function's to close.
  if (toolkit.openWindow(kTop, kLeft, kBottom, kRight, kBoxDouble, kBorderAttr, kTextAttr) == 0) return;
  toolkit.setWindowTitle(kTitle, kTitleCentred, kBorderAttr);
  toolkit.printText(0, 1, kKeyAttr, firstLine);
  int row = 1;
  for (const HelpLine& line : kLines) {
    toolkit.printText(row, 1, kKeyAttr, line.key);
    toolkit.printText(row, kWhatColumn, kTextAttr, line.what);
    ++row;
  }
  toolkit.waitForKey();
  toolkit.closeWindow();
}

}  // namespace tesselink

// The help window (F1): every key of the viewer and of its item list, and
// the command-line options, over the invoice screen until any key; and the
// texts that say where the operator is in the store, which the help window
// and the go-to window show.
//
// Screen rows 1 to 23, columns 2 to 77, inside a double-line border in
// 0x0F with its title; on 0x1F, the first line and the key names in 0x1E.
#ifndef TESSELINK_VIEWER_HELP_WINDOW_H_
#define TESSELINK_VIEWER_HELP_WINDOW_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/toolkit.h"

namespace tesselink {

// The place and colours of the windows over the whole invoice screen (the
// help window, the totals window): screen rows 1 to 23, columns 2 to 77,
// a double-line border in 0x0F, text in 0x1F, keys and heads in 0x1E.
inline constexpr int kFullWindowTop = 1;
inline constexpr int kFullWindowLeft = 2;
inline constexpr int kFullWindowBottom = 23;
inline constexpr int kFullWindowRight = 77;
inline constexpr std::uint8_t kFullWindowBorderAttr = 0x0F;  // bright white on black
inline constexpr std::uint8_t kFullWindowTextAttr = 0x1F;    // bright white on blue
inline constexpr std::uint8_t kFullWindowKeyAttr = 0x1E;     // yellow on blue

// `number` in decimal with a comma between each group of three digits:
// 65535 gives "65,535".
std::string groupedNumber(std::uint32_t number);

// "Invoice 1,234 of 65,535": where record `index` (from 0) stands among
// `invoiceCount`, counted from 1.
std::string invoicePositionText(std::uint16_t index, std::uint16_t invoiceCount);

// How many lines an invoice has beside how many the list shows: "50 lines;
// the list shows 9 at a time" when they do not all fit, else "3 lines",
// "1 line" or "no lines".
std::string lineCountText(int lineCount, int listRows);

// Opens the help window with `firstLine` (where the operator is) at its
// top, waits for any key (dropping those typed before it opened), then
// closes it, leaving the screen as it was. Nothing shows when the toolkit
// cannot open the window.
void showHelp(WindowToolkit& toolkit, std::string_view firstLine);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_HELP_WINDOW_H_

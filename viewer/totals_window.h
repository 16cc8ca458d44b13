// The totals window (F4): the store's totals per month, as the report
// computes them (report/report_figures.h), over the invoice screen until
// any key.
//
// The sales file is read through one StorePass in steps of
// kTotalsStepInvoices invoices; between two steps the window says how far
// the count has come and the keys are polled, so that Esc cancels the
// count (the window closes, the screen as before). The window reads the
// store and never writes to it.
//
// Screen rows 1 to 23, columns 2 to 77, inside a double-line border in
// 0x0F with its title; on 0x1F, the column heads and the line for all in
// 0x1E, each month's bar of full blocks (0xDB) and a half block (0xDD).
#ifndef TESSELINK_VIEWER_TOTALS_WINDOW_H_
#define TESSELINK_VIEWER_TOTALS_WINDOW_H_

#include <cstdint>

#include "screen/toolkit.h"
#include "store/file_stream.h"

namespace tesselink {

inline constexpr std::uint32_t kTotalsStepInvoices = 2048;

// The most months the window lists; a store of more shows its latest ones.
inline constexpr int kTotalsMonthRows = 19;

// Opens the window over the store in the current directory, read with
// `access`, counts, shows the totals and waits for any key (dropping those
// typed before the totals showed); Esc while it counts cancels. A store
// without invoices, or whose sales file cannot be read, gets "Nothing to
// count" instead. Nothing shows when the toolkit cannot open the window.
void showTotals(WindowToolkit& toolkit, StoreAccess access);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_TOTALS_WINDOW_H_

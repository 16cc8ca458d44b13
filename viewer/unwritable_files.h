// The store files that the viewer's default rule reads as missing though
// they are there: QZ.CNF and category files that can be read but not
// written. The rule is the store's own (its programs open every file for
// reading and writing), and it stands; but an invoice whose items show
// 0.00 and no tax says nothing of why, so the first screen tells it once.
//
// The window, over the middle of the first screen inside a double-line
// border in 0x0F (bright white on black), on 0x1F, its title "Files read as
// missing":
//   These store files are there but cannot be written:
//   NAME, NAME, ...                     (in 0x1E, at most three rows)
//   By default a file that cannot be written counts as missing, as it
//   does for the store's own programs: items show 0.00, no tax is added.
//   tesselink -r (--read-only) reads them.
//   Press any key.                      (in 0x1E)
#ifndef TESSELINK_VIEWER_UNWRITABLE_FILES_H_
#define TESSELINK_VIEWER_UNWRITABLE_FILES_H_

#include <string>
#include <vector>

#include "screen/toolkit.h"
#include "store/store_files.h"

namespace tesselink {

// The names, as the directory spells them, of QZ.CNF and of each category
// file (CAT.nnn) of the listing `files` that is a regular file this process
// may read, and one it may not write (readableButNotWritable): QZ.CNF
// first, then the categories by number; each under the entry that is read
// for it. Reads no file; empty when the directory could not be listed.
std::vector<std::string> unwritableStoreFiles(const StoreFiles& files);

// Opens the window naming `files` (those that do not fit its rows are
// counted: "and 12 more"), waits for any key, dropping those typed before
// it showed, and closes it, leaving the screen as it was. Nothing shows for
// no files, or when the toolkit cannot open the window.
void showUnwritableFiles(WindowToolkit& toolkit, const std::vector<std::string>& files);

}  // namespace tesselink

#endif  // TESSELINK_VIEWER_UNWRITABLE_FILES_H_

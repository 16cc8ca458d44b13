// Renaming a category file without ever replacing an existing one. POSIX
// rename() silently replaces its target, which would destroy a category when
// a renumbering meets a file that is still there.
#ifndef TESSELINK_STORE_CATALOG_RENAME_H_
#define TESSELINK_STORE_CATALOG_RENAME_H_

namespace tesselink {

// Gives the file `from` the name `to`, only if no file named `to` exists.
// Returns whether it did; on failure both names keep what they held. Uses
// renameat2 with RENAME_NOREPLACE, and renameByLink where the kernel or the
// file system does not offer it.
bool renameWithoutReplacing(const char* from, const char* to);

// The same through link(from, to) then unlink(from): the link fails when `to`
// exists. Where the unlink fails the new link is removed again, so a failure
// leaves both names as they were.
bool renameByLink(const char* from, const char* to);

}  // namespace tesselink

#endif  // TESSELINK_STORE_CATALOG_RENAME_H_

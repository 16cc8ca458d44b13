// Renaming a file without ever replacing an existing one. POSIX rename()
// silently replaces its target, which would destroy a category file when a
// renumbering meets one that is still there, or a file that appeared under
// an output's name while the output was being made.
#ifndef TESSELINK_BASE_RENAME_WITHOUT_REPLACING_H_
#define TESSELINK_BASE_RENAME_WITHOUT_REPLACING_H_

namespace tesselink {

// Gives the file `from` the name `to`, both relative to the directory
// `directory` (a descriptor, or AT_FDCWD) when not absolute, only if no
// file named `to` exists. Returns 0 when it did, otherwise the errno
// (EEXIST when `to` exists); on failure both names keep what they held.
// Uses renameat2 with RENAME_NOREPLACE, and renameByLink where the kernel
// or the file system does not offer it.
int renameWithoutReplacing(int directory, const char* from, const char* to);

// The same through a hard link `to` (which fails when `to` exists), then the
// removal of `from`. Where that removal fails the new link is removed
// again, so a failure leaves both names as they were, and no file is left
// under two names.
int renameByLink(int directory, const char* from, const char* to);

}  // namespace tesselink

#endif  // TESSELINK_BASE_RENAME_WITHOUT_REPLACING_H_

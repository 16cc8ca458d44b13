// A file the export makes that appears under its name only when complete:
// it is written under a temporary name in the same directory and renamed
// into place at the end, so a reader never meets half a file, and a failure,
// or a signal that ends the program on the way, leaves no file behind.
//
// An existing file of the name is never replaced unless asked: the rename
// itself refuses to replace (renameWithoutReplacing), so a file that appears
// while the export runs is kept too. Asked to replace, it replaces only a
// regular file or a symbolic link (the link, not its target); and a file
// that must never be written (a file of the store being read) is refused
// under every name that leads to it, asked or not.
#ifndef TESSELINK_EXPORT_OUTPUT_FILE_H_
#define TESSELINK_EXPORT_OUTPUT_FILE_H_

#include <optional>
#include <string>
#include <vector>

#include "base/file_identity.h"
#include "base/status.h"
#include "store/store_files.h"

namespace tesselink {

class OutputFile {
 public:
  // How begin and commit fail, by the Status's kind:
  //   kExists     the file exists and replacing it was not asked; nothing
  //               was changed; the message is "PATH exists", errno EEXIST
  //   kProtected  the name is, or leads through a symbolic link to, one of
  //               the protected files; nothing is left behind and nothing
  //               was changed; the message is "PATH is NAME", NAME being the
  //               protected file's name
  //   kFailed     anything else; the message names what failed and the
  //               file ("cannot create /x/y.db", with the errno, so that
  //               text() reads "cannot create /x/y.db: Permission denied");
  //               nothing is left behind

  // The file `path`, relative to the directory `directory` (a descriptor,
  // or AT_FDCWD) when it is not absolute; with `replace` an existing regular
  // file or symbolic link of that name is replaced at commit. The name is
  // never made to be any of `protectedFiles`: a directory entry of that
  // name which is one of them, or a symbolic link that resolves to one, is
  // refused at begin and again at commit.
  OutputFile(int directory, std::string path, bool replace, std::vector<FileIdentity> protectedFiles = {});
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file ".NAME.XXXXXX" beside the file, empty, with
  // mode 0666 less the umask, never over an existing file (O_EXCL); from
  // then until commit or destruction, every signal whose default action
  // ends the program (base/ending_signals.h) removes it before it ends the
  // program as it would have; a signal the program ignores stays ignored.
  // Before anything is made: kProtected when the name is a protected file;
  // kExists when the file is there already and `replace` is false; kFailed
  // when `replace` is given and what is there is neither a regular file nor
  // a symbolic link.
  Status begin();

  // The temporary file: its open descriptor, and a path to it from the
  // current directory as it is now (through /proc/self/fd), for a library
  // that opens files by name.
  int fd() const { return fd_; }
  std::string temporaryPath() const;
  // The file's directory, as opened at begin, by a path of the same kind.
  std::string directoryPath() const;

  // A directory of its own beside the temporary file, for a library's
  // temporary files, made at the first call (mode 0700) and the same path
  // after: it goes with the temporary file, everything in it included, at
  // commit, at a failure, at destruction and on an ending signal. REQUIRES:
  // begin succeeded and neither commit nor a failure has happened since.
  Result<std::string> scratchDirectory();

  // Flushes the temporary file to the disk and renames it into place (over
  // an existing file only with `replace`), then flushes the directory.
  // kExists when the file has appeared since begin, kProtected and kFailed
  // when, with `replace`, what has appeared is a protected file or not a
  // regular one. Whatever failure it returns, the temporary file has been
  // removed by the time it returns.
  Status commit();

  // The file as the user named it.
  const std::string& path() const { return path_; }

 private:
  Status fail(const char* what, int error);
  Status exists() const;
  // What is under the file's name now, as begin describes it: ok when the
  // temporary file may be made or put in place.
  Status checkTarget();
  void removeTemporary();

  int base_;
  std::string path_;
  bool replace_;
  std::vector<FileIdentity> protected_;
  int directory_ = -1;  // the file's directory, opened at begin
  std::string name_;    // the file's name in it
  std::string temporaryName_;
  std::string scratchName_;  // the scratch directory's name, once made
  int fd_ = -1;
};

// The store file that an output file `outputFile` (relative to
// `outputDirectory`) would become, when it is to be made anew in the store's
// own directory under a store file's name in any letter case: every later
// run would read it as that file (under the exact name it even hides the
// file the store holds in another case). Nothing otherwise, and when
// either directory cannot be looked at (the file's own making then
// tells what is wrong).
std::optional<std::string> storeFileOfOutput(const std::string& outputFile, int outputDirectory,
                                             const StoreFiles& files);

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_OUTPUT_FILE_H_

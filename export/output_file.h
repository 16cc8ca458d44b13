// A file the export makes that appears under its name only when complete:
// it is written under a temporary name in the same directory and renamed
// into place at the end, so a reader never meets half a file, and a failure,
// or SIGINT, SIGTERM or SIGHUP on the way, leaves no file behind.
//
// An existing file of the name is never replaced unless asked: the rename
// itself refuses to replace (renameat2 with RENAME_NOREPLACE, or link and
// unlink where the file system lacks it), so a file that appears while the
// export runs is kept too.
#ifndef TESSELINK_EXPORT_OUTPUT_FILE_H_
#define TESSELINK_EXPORT_OUTPUT_FILE_H_

#include <string>

namespace tesselink {

class OutputFile {
 public:
  // How begin and commit end.
  enum class Status {
    kDone,
    kExists,  // the file exists and replacing it was not asked; nothing was changed
    kFailed,  // error() says why, naming the file; nothing is left behind
  };

  // The file `path`, relative to the directory `directory` (a descriptor,
  // or AT_FDCWD) when it is not absolute; with `replace` an existing file of
  // that name is replaced at commit.
  OutputFile(int directory, std::string path, bool replace);
  // Removes the temporary file unless it was committed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file ".NAME.XXXXXX" beside the file, empty, with
  // mode 0666 less the umask, never over an existing file (O_EXCL); from
  // then until commit or destruction, SIGINT, SIGTERM and SIGHUP remove it
  // before they end the program as they would have. kExists, before anything
  // is made, when the file is there already and `replace` is false.
  Status begin();

  // The temporary file: its open descriptor, and a path to it from the
  // current directory as it is now (through /proc/self/fd), for a library
  // that opens files by name.
  int fd() const { return fd_; }
  std::string temporaryPath() const;

  // Flushes the temporary file to the disk and renames it into place (over
  // an existing file only with `replace`), then flushes the directory.
  // kExists when the file has appeared since begin; the temporary file is
  // removed then, and after a failure.
  Status commit();

  // The file as the user named it.
  const std::string& path() const { return path_; }
  // What failed, with the file's name: "cannot create /x/y.db: Permission denied".
  const std::string& error() const { return error_; }

 private:
  Status fail(const char* what, int error);
  void removeTemporary();

  int base_;
  std::string path_;
  bool replace_;
  int directory_ = -1;  // the file's directory, opened at begin
  std::string name_;    // the file's name in it
  std::string temporaryName_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace tesselink

#endif  // TESSELINK_EXPORT_OUTPUT_FILE_H_

// A binary file stream that is opened and closed around every use, as the
// store's files are: no translation of bytes, no buffering across calls.
//
// A stream opened to read a file (openExisting) holds a read-only
// descriptor, so nothing can ever write the file through it, whatever the
// descriptor's number; only the upkeep's saves (openOrCreate) open for
// writing.
//
// Once an open has failed the stream stays failed: seek, read and write do
// nothing and report nothing done, until the next open. That is how a load
// from a file that has gone away leaves its destination untouched.
//
// Only regular files open. A FIFO, a character or block device or a socket
// under a store file's name (or a link to one, such as /dev/tty) fails to
// open like a missing file, so no read or write on the stream ever waits for
// a writer, a reader or a device.
#ifndef TESSELINK_STORE_FILE_STREAM_H_
#define TESSELINK_STORE_FILE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tesselink {

// What a read asks of a store file besides being a regular file it can read.
enum class StoreAccess {
  // The file must also be one this process may write: a file that cannot be
  // opened for writing counts as missing, as the store's own programs, which
  // open every file for reading and writing, have it. The viewer's default.
  kWritableRequired,
  // Reading is enough: a store on read-only media or a read-only mount, or
  // another user's files. The viewer's --read-only and the commands that
  // only read.
  kReadable,
};

// Whether the store file `name` (in another letter case too, as
// openExisting finds it) opens to be read with StoreAccess::kReadable but
// not with kWritableRequired: a file that is there and can be read, and
// that the default rule reads as missing because it cannot be written.
// Opens and closes it, reading nothing.
bool readableButNotWritable(const char* name);

class FileStream {
 public:
  FileStream() = default;
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Opens an existing regular file for reading only, never creating it.
  // Fails alike for a missing file, for one that is not a regular file and,
  // with kWritableRequired, for one that cannot be opened for writing: that
  // is asked of the file system (faccessat with the effective ids, which
  // also answers for a read-only mount), never tried by opening for writing.
  // A name missing as given is taken in another letter case when its
  // directory holds it so (findStoreFile). Any file open before is closed
  // first. Returns whether the open succeeded.
  bool openExisting(const char* name, StoreAccess access = StoreAccess::kWritableRequired);

  // Opens a regular file for reading and writing, creating it (mode 0666
  // less the umask) when it is missing and never truncating it. Fails for a
  // name that is not a regular file, which is left as it is. The name is
  // taken as given, in its own letter case.
  bool openOrCreate(const char* name);

  // Closes the file and clears the failed state. Harmless when closed.
  void close();

  bool isOpen() const { return fd_ >= 0; }
  // False after a failed open, seek, read or write, until the next open.
  bool good() const { return fd_ >= 0 && !failed_; }

  // Moves to `offset` bytes from the start. False (and failed) on error.
  bool seek(std::uint64_t offset);

  // Reads up to `size` bytes into `buffer`, stopping only at the end of the
  // file. Returns the number of bytes read; 0 when the stream is not good.
  // A short read is not a failure.
  std::size_t read(void* buffer, std::size_t size);

  // Reads what one read of the file gives, up to `size` bytes: a short count
  // does not by itself mean the end of the file. Returns the number of bytes
  // read; 0 at the end of the file and when the stream is not good.
  std::size_t readSome(void* buffer, std::size_t size);

  // The reads made of the file since the last open (each read() makes as
  // many as it needs); kept by close, so a caller that closes can still tell.
  std::size_t readsSinceOpen() const { return reads_; }

  // Writes `size` bytes. Returns false (and failed) unless all were written,
  // as always on a stream that openExisting opened.
  bool write(const void* buffer, std::size_t size);

  // The file's size in bytes, or nothing when the stream is not good.
  std::optional<std::uint64_t> size() const;

  // The file's size in bytes as the open's own check of the opened file
  // found it (no further call), or nothing when the stream is not open.
  // Unlike size(), it does not follow writes made since, nor a failure.
  std::optional<std::uint64_t> openedSize() const { return openedSize_; }

 private:
  // The open behind both, of a name already found to be a regular file,
  // with `flags` for its access: the opened file is checked again.
  bool openRegular(const char* name, int flags);

  int fd_ = -1;
  bool failed_ = false;
  std::size_t reads_ = 0;
  std::optional<std::uint64_t> openedSize_;
};

}  // namespace tesselink

#endif  // TESSELINK_STORE_FILE_STREAM_H_

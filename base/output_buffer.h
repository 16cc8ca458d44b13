// A buffer of bytes being made for an output, which keeps its room from
// use to use: the export's writers build their rows in it, and an
// OutputWriter hands it to write() in large pieces.
#ifndef TESSELINK_BASE_OUTPUT_BUFFER_H_
#define TESSELINK_BASE_OUTPUT_BUFFER_H_

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace tesselink {

// The bytes a writer builds, in one buffer that keeps its room
// from use to use. A writer asks room() for at least as many bytes as its
// next piece can take, writes them through the pointer with no check per
// value, and hands the end of what it wrote to commit(). Unlike a
// std::string's, the room is never filled before it is written, so a piece
// costs one check and its bytes.
class OutputBuffer {
 public:
  // Room for `bytes` more bytes behind the buffer's contents, valid until
  // the next room(), append() or reserve().
  char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    return data_.get() + size_;
  }
  // The contents end at `end`, which lies in the room last given.
  void commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  void append(std::string_view bytes) {
    char* at = room(bytes.size());
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Makes the room at least `bytes` in all, contents kept.
  void reserve(std::size_t bytes) {
    if (bytes > size_) room(bytes - size_);
  }
  void clear() { size_ = 0; }

  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void grow(std::size_t bytes);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace tesselink

#endif  // TESSELINK_BASE_OUTPUT_BUFFER_H_

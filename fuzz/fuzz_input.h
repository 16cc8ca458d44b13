// A fuzz input taken a byte at a time, for targets that make their values
// from its bytes: past its end every byte reads as 0.
#ifndef TESSELINK_FUZZ_FUZZ_INPUT_H_
#define TESSELINK_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>

namespace tesselink::fuzzing {

class ByteInput {
 public:
  ByteInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::uint8_t byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace tesselink::fuzzing

#endif  // TESSELINK_FUZZ_FUZZ_INPUT_H_

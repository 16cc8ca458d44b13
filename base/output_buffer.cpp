/*
 * Moves an output buffer's contents to a larger block when room() runs short.
 */
#include "base/output_buffer.h"

#include <memory>

namespace tesselink {

void OutputBuffer::grow(std::size_t bytes) {
  // Doubles from 4096: with 4000 bytes held and 5000 asked for, 8192 leaves only 4192, so 16384 is
  // taken.
  std::size_t capacity = capacity_ < 4096 ? 4096 : capacity_;
  while (capacity - size_ < bytes) capacity *= 2;
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

}  // namespace tesselink

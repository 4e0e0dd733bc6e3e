// Takes values from the front of a fuzz input; an exhausted input gives 0.
#ifndef AIFF_FUZZ_HARNESS_BYTE_SOURCE_H
#define AIFF_FUZZ_HARNESS_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>

namespace fuzzcheck {

class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t u16() {
    const uint16_t high = byte();
    return static_cast<uint16_t>((high << 8) | byte());
  }
  size_t left() const { return size_ - at_; }
  const uint8_t* rest() const { return data_ + at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_BYTE_SOURCE_H

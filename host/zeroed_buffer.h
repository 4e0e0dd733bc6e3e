// A growable array of plain values whose new elements are zero and whose
// fresh memory costs nothing until it is written: large blocks come straight
// from the system as zero pages (with large pages asked for), small ones
// from calloc. A std::vector would write every byte of a new image before
// the plug-in fills it, committing all of it at once, so that a tiny file
// claiming a huge picture takes the whole picture's memory before it fails.
//
// The part of std::vector's interface the host and its tools use: data,
// size, empty, resize, clear, assign, begin, end, [], ==.
#ifndef AIFF_HOST_ZEROED_BUFFER_H
#define AIFF_HOST_ZEROED_BUFFER_H

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace aiffhost {

// `bytes` of zeroed memory, null when there is none; released with the
// same size.
void* allocateZeroed(size_t bytes);
void releaseZeroed(void* memory, size_t bytes);

template <typename T>
class ZeroedBuffer {
  static_assert(std::is_trivially_copyable_v<T>, "plain values only");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  ZeroedBuffer() = default;
  explicit ZeroedBuffer(size_t count) { resize(count); }
  ZeroedBuffer(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
  ZeroedBuffer(const ZeroedBuffer& other) { assign(other.begin(), other.end()); }
  ZeroedBuffer(ZeroedBuffer&& other) noexcept { swap(other); }
  ZeroedBuffer& operator=(const ZeroedBuffer& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
    ZeroedBuffer gone(std::move(other));
    swap(gone);
    return *this;
  }
  ~ZeroedBuffer() { releaseZeroed(data_, capacity_ * sizeof(T)); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

  // New elements are zero. Growing past the capacity takes fresh memory
  // (already zero); growing within it clears what a shrink left.
  void resize(size_t count) {
    if (count > capacity_) {
      ZeroedBuffer grown;
      grown.reserveFresh(count);
      if (size_) std::memcpy(grown.data_, data_, size_ * sizeof(T));
      swap(grown);
    } else if (count > size_) {
      std::memset(static_cast<void*>(data_ + size_), 0, (count - size_) * sizeof(T));
    }
    size_ = count;
  }
  void clear() { size_ = 0; }
  template <typename It>
  void assign(It first, It last) {
    ZeroedBuffer copy;
    copy.reserveFresh(static_cast<size_t>(last - first));
    for (T* at = copy.data_; first != last; ++first) *at++ = *first;
    copy.size_ = copy.capacity_;
    swap(copy);
  }
  void swap(ZeroedBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  friend bool operator==(const ZeroedBuffer& a, const ZeroedBuffer& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * sizeof(T)) == 0);
  }

 private:
  void reserveFresh(size_t count) {
    if (count == 0) return;
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    data_ = static_cast<T*>(allocateZeroed(count * sizeof(T)));
    if (data_ == nullptr) throw std::bad_alloc();
    capacity_ = count;
  }

  T* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

}  // namespace aiffhost

#endif  // AIFF_HOST_ZEROED_BUFFER_H

// Files in memory for the harnesses: a memfd stands for the file the host
// opened, so a fuzz run touches no disk. POSIX (Linux) only.
#ifndef AIFF_FUZZ_HARNESS_MEM_FILE_H
#define AIFF_FUZZ_HARNESS_MEM_FILE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzcheck {

// An open memfd, closed on destruction.
class MemFile {
 public:
  MemFile() : fd_(memfd_create("aiff-fuzz", MFD_CLOEXEC)) {
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
  }
  explicit MemFile(const uint8_t* data, size_t size) : MemFile() {
    size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd_, data + done, size - done);
      if (n <= 0) {
        std::perror("memfd write");
        std::abort();
      }
      done += static_cast<size_t>(n);
    }
    rewind();
  }
  ~MemFile() { ::close(fd_); }
  MemFile(const MemFile&) = delete;
  MemFile& operator=(const MemFile&) = delete;

  int32_t fd() const { return fd_; }
  void rewind() const { ::lseek(fd_, 0, SEEK_SET); }

  // The whole content; the position is left at the start.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> out;
    const off_t size = ::lseek(fd_, 0, SEEK_END);
    if (size > 0) {
      out.resize(static_cast<size_t>(size));
      if (::pread(fd_, out.data(), out.size(), 0) != size) out.clear();
    }
    rewind();
    return out;
  }

 private:
  int fd_;
};

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_MEM_FILE_H

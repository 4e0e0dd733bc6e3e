// Files made at test time: the shared scratch directory, writing and
// reading whole files, and files in memory.
#ifndef AIFF_TESTS_TILED_TEMP_DIR_H
#define AIFF_TESTS_TILED_TEMP_DIR_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace tiledtest {

using TempDir = testsupport::ScratchDir;

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// An open file in memory holding `bytes`, positioned at its start; -1 on
// failure. The caller closes it. Quicker than the disk for sweeps of many
// small damaged files.
inline int memoryFile(const std::vector<uint8_t>& bytes) {
  int fd = memfd_create("aiff-test", 0);
  if (fd < 0) return -1;
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tiledtest

#endif  // AIFF_TESTS_TILED_TEMP_DIR_H

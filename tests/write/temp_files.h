// Real files and descriptors for the write tests: a scratch file open for
// reading and writing, and the descriptors that fail in their own ways.
#ifndef AIFF_TESTS_WRITE_TEMP_FILES_H
#define AIFF_TESTS_WRITE_TEMP_FILES_H

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace writetest {

// A fresh file in the test's temporary directory, removed at the end.
struct TempFile {
  std::string path;
  int fd = -1;
  explicit TempFile(const std::string& name = "out.iff") {
    static std::atomic<int> serial{0};
    path = testing::TempDir() + "aiff_write_" + std::to_string(getpid()) + "_" +
           std::to_string(serial++) + "_" + name;
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0) << path;
  }
  ~TempFile() {
    if (fd >= 0) close(fd);
    std::remove(path.c_str());
  }
  TempFile(const TempFile&) = delete;
  // Reopens the file read-only in place of the read-write descriptor.
  void reopenReadOnly() {
    close(fd);
    fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
  }
};

// /dev/full: every write fails with "disk full", positioning works.
struct DiskFull {
  int fd = open("/dev/full", O_WRONLY);
  ~DiskFull() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace writetest

#endif  // AIFF_TESTS_WRITE_TEMP_FILES_H

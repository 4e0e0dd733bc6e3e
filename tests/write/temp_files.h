// Real files and descriptors for the write tests: the shared scratch file,
// and the descriptors that fail in their own ways.
#ifndef AIFF_TESTS_WRITE_TEMP_FILES_H
#define AIFF_TESTS_WRITE_TEMP_FILES_H

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_files.h"

namespace writetest {

using testsupport::TempFile;

// /dev/full: every write fails with "disk full", positioning works.
struct DiskFull {
  int fd = open("/dev/full", O_WRONLY);
  ~DiskFull() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace writetest

#endif  // AIFF_TESTS_WRITE_TEMP_FILES_H

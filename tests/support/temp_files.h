// Scratch files and directories for the POSIX suites, all under the test
// run's temporary directory (testing::TempDir(), which honours TEST_TMPDIR
// and TMPDIR) and all removed when they go. The Windows suites use real
// Win32 files instead (windows/win32_files.h).
#ifndef AIFF_TESTS_SUPPORT_TEMP_FILES_H
#define AIFF_TESTS_SUPPORT_TEMP_FILES_H

#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// A name of its own under the temporary directory, aiff-XXXXXX and then
// `suffix`, as mkstemps wants it (mkdtemp takes no suffix: "").
inline std::vector<char> uniquePattern(const std::string& suffix) {
  std::string base = testing::TempDir();
  if (!base.empty() && base.back() != '/') base += '/';
  const std::string pattern = base + "aiff-XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return name;
}

// A directory of its own, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::vector<char> name = uniquePattern("");
    if (mkdtemp(name.data())) path_ = name.data();
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file of its own holding `bytes`, open for reading and writing at its
// start; removed (and closed) at the end. Its name ends in `suffix` (an
// extension, for peers that go by it).
class TempFile {
 public:
  explicit TempFile(const std::vector<uint8_t>& bytes = {}, const std::string& suffix = "") {
    std::vector<char> name = uniquePattern(suffix);
    fd_ = mkstemps(name.data(), static_cast<int>(suffix.size()));
    EXPECT_GE(fd_, 0) << name.data();
    if (fd_ < 0) return;
    path_ = name.data();
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    EXPECT_EQ(done, bytes.size()) << path_;
    lseek(fd_, 0, SEEK_SET);
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Reopens the file read-only in place of the read-write descriptor.
  void reopenReadOnly() {
    if (fd_ >= 0) close(fd_);
    fd_ = open(path_.c_str(), O_RDONLY);
    EXPECT_GE(fd_, 0) << path_;
  }

  // What the file holds now, read through a descriptor of its own.
  std::vector<uint8_t> contents() const {
    std::vector<uint8_t> bytes;
    const int fd = open(path_.c_str(), O_RDONLY);
    if (fd < 0) return bytes;
    uint8_t chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    close(fd);
    return bytes;
  }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace testsupport

#endif  // !_WIN32

#endif  // AIFF_TESTS_SUPPORT_TEMP_FILES_H

// The temporary file beside the output (see temp_file.h).
#include "temp_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <random>
#endif

namespace aiffhost {

#ifdef _WIN32

TempFile::TempFile(const std::string& finalPath, std::string& error) : finalPath_(finalPath) {
  for (unsigned n = 0; n < 100 && path_.empty(); ++n) {
    const std::string candidate = finalPath + ".tmp" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
    HANDLE h = CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      path_ = candidate;
    }
  }
  if (path_.empty()) error = "cannot create a file beside " + finalPath;
}

TempFile::~TempFile() {
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

bool TempFile::commit(std::string& error) {
  if (!MoveFileExA(path_.c_str(), finalPath_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = "cannot rename the finished file to " + finalPath_;
    return false;
  }
  path_.clear();
  return true;
}

#else

TempFile::TempFile(const std::string& finalPath, std::string& error) : finalPath_(finalPath) {
  // Created with the usual mode under the umask (mkstemp's private mode
  // would need the umask changed, which is not safe beside other threads).
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::string candidate = finalPath + ".tmp-" + std::to_string(getpid()) + "-" +
                                  std::to_string(counter++) + "-" + std::to_string(random() % 100000);
    const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      path_ = candidate;
    } else if (errno != EEXIST) {
      error = std::string("cannot create: ") + std::strerror(errno);
      return;
    }
  }
  if (path_.empty()) error = "cannot create a file beside " + finalPath;
}

TempFile::~TempFile() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool TempFile::commit(std::string& error) {
  if (std::rename(path_.c_str(), finalPath_.c_str()) != 0) {
    error = std::string("cannot rename the finished file: ") + std::strerror(errno);
    return false;
  }
  path_.clear();
  return true;
}

#endif

}  // namespace aiffhost

// The temporary file beside the output (see temp_file.h).
#include "temp_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace iffhost {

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
  std::string pattern = finalPath + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    error = std::string("cannot create: ") + std::strerror(errno);
    return;
  }
  // mkstemp makes the file private; a finished output gets the usual mode.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  close(fd);
  path_ = name.data();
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

}  // namespace iffhost

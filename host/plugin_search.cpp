// Finding the plug-in (see plugin_search.h).
#include "plugin_search.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace aiffhost {

namespace {

#ifdef _WIN32

std::string narrow(const std::wstring& w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
  if (!s.empty()) s.pop_back();
  return s;
}

std::wstring widen(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
  if (!w.empty()) w.pop_back();
  return w;
}

std::string directoryOfModule(HMODULE module) {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  if (n == 0 || n == MAX_PATH) return {};
  std::string file = narrow(std::wstring(path, n));
  const size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : file.substr(0, slash);
}

bool isFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string environment(const char* name) {
  wchar_t value[32768];
  const DWORD n = GetEnvironmentVariableW(widen(name).c_str(), value, 32768);
  return n > 0 && n < 32768 ? narrow(std::wstring(value, n)) : std::string();
}

constexpr char kSeparator = '\\';

#else

std::string directoryOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

bool isFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string environment(const char* name) {
  // secure_getenv: a set-user-ID program must not load a library named by
  // whoever starts it.
  const char* value = secure_getenv(name);
  return value ? std::string(value) : std::string();
}

constexpr char kSeparator = '/';

#endif

std::string join(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory + kSeparator + name;
}

}  // namespace

#ifdef _WIN32

const char* pluginFileName() { return "aiff.dll"; }

std::string programDirectory() { return directoryOfModule(nullptr); }

std::string moduleDirectory(const void* address) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module))
    return {};
  return directoryOfModule(module);
}

#else

const char* pluginFileName() { return "aiff.so"; }

std::string programFileByProc() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
}

std::string programFile() {
  // The full name the program was started by, its links resolved: the
  // file /proc/self/exe names, for a fifth of the cost (a new process's
  // first look into /proc costs more than the rest of finding the plug-in).
  // A relative name (which a change of folder since the start would
  // mislead) or one that no longer resolves (a program started from a
  // descriptor, or moved since) is asked of /proc after all.
  const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  char resolved[PATH_MAX];
  if (started != nullptr && started[0] == '/' && realpath(started, resolved) != nullptr) return resolved;
  return programFileByProc();
}

std::string programDirectory() {
  const std::string file = programFile();
  return file.empty() ? std::string() : directoryOf(file);
}

std::string moduleDirectory(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string file = info.dli_fname;
  // A module loaded by a bare name reports no folder; resolve what it said.
  char resolved[4096];
  if (realpath(file.c_str(), resolved) != nullptr) file = resolved;
  return directoryOf(file);
}

#endif

std::string findPlugin(const std::string& ownDirectory, const std::string& installedFolder,
                       std::string& error) {
  const std::string fromEnvironment = environment("AIFF_PLUGIN");
  if (!fromEnvironment.empty()) {
    if (isFile(fromEnvironment)) return fromEnvironment;
    error = "AIFF_PLUGIN names " + fromEnvironment + ", which is not a file";
    return {};
  }
  if (ownDirectory.empty()) {
    error = "the plug-in was not found: the folder of this program is unknown and AIFF_PLUGIN is not set";
    return {};
  }
  const std::string beside = join(ownDirectory, pluginFileName());
  if (isFile(beside)) return beside;
  const std::string installed = join(join(ownDirectory, installedFolder), pluginFileName());
  if (isFile(installed)) return installed;
  error = std::string("the plug-in was not found: no ") + pluginFileName() + " in " + ownDirectory +
          " or " + join(ownDirectory, installedFolder) + ", and AIFF_PLUGIN is not set";
  return {};
}

}  // namespace aiffhost

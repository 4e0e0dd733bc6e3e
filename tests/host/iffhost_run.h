// Running the built iffhost from tests: a private folder, shell command
// lines with captured output, as root or as the unprivileged user nobody,
// and small pictures made in the test.
#ifndef AIFF_TESTS_HOST_IFFHOST_RUN_H
#define AIFF_TESTS_HOST_IFFHOST_RUN_H

#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace iffhostrun {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A path for the shell: bare when it holds nothing the shell would read,
// so that it can stand inside either kind of quotes.
inline std::string shellWord(const std::string& path) {
  if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
      std::string::npos)
    return path;
  return "'" + path + "'";
}

// The program and plug-in, for the shell: copies in a folder every user
// may enter, since the build may lie in one only root can (a clone made
// with mktemp -d), and some cases run as user nobody. Made once per test
// program, removed when it ends.
class RunnableCopies {
 public:
  RunnableCopies() {
    command_ = shellWord(IFFHOST_PATH) + " --plugin " + shellWord(AIFF_PLUGIN_PATH);
    std::vector<char> name = testsupport::uniquePattern("");
    if (!mkdtemp(name.data())) return;
    dir_ = name.data();
    chmod(dir_.c_str(), 0755);
    const std::string program = dir_ + "/iffhost";
    const std::string plugin = dir_ + "/" + fs::path(AIFF_PLUGIN_PATH).filename().string();
    std::error_code e1, e2;
    fs::copy_file(IFFHOST_PATH, program, e1);
    fs::copy_file(AIFF_PLUGIN_PATH, plugin, e2);
    if (e1 || e2) return;
    chmod(program.c_str(), 0755);
    chmod(plugin.c_str(), 0755);
    command_ = shellWord(program) + " --plugin " + shellWord(plugin);
  }
  ~RunnableCopies() {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  const std::string& command() const { return command_; }

 private:
  std::string dir_, command_;
};

inline std::string iffhostCommand() {
  static const RunnableCopies copies;
  return copies.command();
}

// A random RGB picture as binary PPM.
inline std::string noisePpm(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int i = 0; i < width * height * 3; ++i) s.push_back(static_cast<char>(rng() & 0xFF));
  return s;
}

class Folder {
 public:
  Folder() {
    std::vector<char> name = testsupport::uniquePattern("");
    if (mkdtemp(name.data())) dir_ = name.data();
    chmod(dir_.c_str(), 0777);  // nobody works here too
  }
  ~Folder() {
    std::error_code ignored;
    // A read-only folder a test made must be writable again to be removed.
    for (auto& e : fs::recursive_directory_iterator(dir_, ignored))
      if (e.is_directory(ignored) && !e.is_symlink(ignored)) chmod(e.path().c_str(), 0777);
    fs::remove_all(dir_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string file(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& path() const { return dir_; }

  // Runs a shell command line with "IFFHOST" standing for the program; as
  // user nobody when asked. Standard input is empty unless the line says
  // otherwise.
  Result run(const std::string& line, bool asNobody = false) const {
    std::string command = line;
    for (size_t at; (at = command.find("IFFHOST")) != std::string::npos;)
      command.replace(at, 7, iffhostCommand());
    const std::string out = file(".stdout"), err = file(".stderr");
    std::string shell = "cd '" + dir_ + "' && (" + command + ") >" + out + " 2>" + err + " </dev/null";
    if (asNobody) {
      std::string quoted;
      for (char c : shell) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      shell = "setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c '" + quoted + "'";
    }
    const int raw = std::system(shell.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // Names of temporary files iffhost left anywhere below the folder.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(dir_))
      if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path());
    return names;
  }

 private:
  std::string dir_;
};

inline bool runningAsRoot() { return geteuid() == 0; }

// Whether user nobody can run iffhost and load its plug-in through the
// shell, as run() does: not when the build lies in a folder only root may
// enter (a clone made with mktemp -d, say).
inline bool nobodyCanRun() {
  if (!runningAsRoot()) return false;
  std::string quoted;
  for (char c : iffhostCommand() + " pipl >/dev/null 2>&1")
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return std::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c '" + quoted + "'").c_str()) == 0;
}

}  // namespace iffhostrun

#endif  // _WIN32
#endif  // AIFF_TESTS_HOST_IFFHOST_RUN_H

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

// The program and plug-in, for the shell.
inline std::string iffhostCommand() {
  return shellWord(IFFHOST_PATH) + " --plugin " + shellWord(AIFF_PLUGIN_PATH);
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

// Whether user nobody can run the built program (its folders must be open
// to others).
inline bool nobodyCanRun() {
  return runningAsRoot() &&
         std::system(("setpriv --reuid=nobody --regid=nogroup --clear-groups " + iffhostCommand() +
                      " --version >/dev/null 2>&1")
                         .c_str()) == 0;
}

}  // namespace iffhostrun

#endif  // _WIN32
#endif  // AIFF_TESTS_HOST_IFFHOST_RUN_H

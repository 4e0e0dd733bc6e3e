// The plug-in search of iffhost and the C interface: $AIFF_PLUGIN alone
// when set, else beside the program, else the installed folder relative to
// it; a miss names where it looked.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plugin_search.h"
#include "tiled/temp_dir.h"

namespace {

// Sets or clears AIFF_PLUGIN for one scope, restoring what was there.
class PluginVariable {
 public:
  explicit PluginVariable(const char* value) {
    const char* old = std::getenv("AIFF_PLUGIN");
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value)
      setenv("AIFF_PLUGIN", value, 1);
    else
      unsetenv("AIFF_PLUGIN");
  }
  ~PluginVariable() {
    if (had_)
      setenv("AIFF_PLUGIN", old_.c_str(), 1);
    else
      unsetenv("AIFF_PLUGIN");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(PluginSearch, OrderOfPlaces) {
  tiledtest::TempDir dir;
  ASSERT_TRUE(dir.ok());
  // prefix/bin (the program), prefix/lib/aiff (installed), elsewhere/.
  for (const char* folder : {"bin", "lib/aiff", "other"}) std::filesystem::create_directories(dir.file(folder));
  const std::string bin = dir.file("bin"), beside = dir.file("bin/aiff.so");
  const std::string installed = dir.file("bin/../lib/aiff/aiff.so"), named = dir.file("other/mine.so");
  ASSERT_TRUE(tiledtest::writeBytes(installed, {1}));
  ASSERT_TRUE(tiledtest::writeBytes(named, {1}));

  struct Case {
    const char* name;
    const char* variable;  // AIFF_PLUGIN, or null
    bool besideExists;
    std::string expected;  // empty: nothing found
    const char* words;     // in the error when nothing is found
  } cases[] = {
      {"only the installed one", nullptr, false, installed, ""},
      {"beside the program beats the installed one", nullptr, true, beside, ""},
      {"AIFF_PLUGIN beats both", named.c_str(), true, named, ""},
      {"AIFF_PLUGIN naming nothing is an error, not a fallback", "/nonexistent/aiff.so", true, "",
       "AIFF_PLUGIN names /nonexistent/aiff.so"},
      {"an empty AIFF_PLUGIN counts as unset", "", false, installed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.besideExists) {
      ASSERT_TRUE(tiledtest::writeBytes(beside, {1}));
    } else {
      std::remove(beside.c_str());
    }
    PluginVariable variable(c.variable);
    std::string error;
    EXPECT_EQ(aiffhost::findPlugin(bin, "../lib/aiff", error), c.expected);
    if (c.expected.empty()) {
      EXPECT_NE(error.find(c.words), std::string::npos) << error;
    }
  }

  // Nothing anywhere: the error says where it looked.
  std::remove(beside.c_str());
  std::remove(installed.c_str());
  PluginVariable unset(nullptr);
  std::string error;
  EXPECT_EQ(aiffhost::findPlugin(bin, "../lib/aiff", error), "");
  EXPECT_NE(error.find(bin), std::string::npos) << error;
  EXPECT_NE(error.find("../lib/aiff"), std::string::npos) << error;
}

// The folder of a loaded module is where its file is.
TEST(PluginSearch, ModuleAndProgramFolders) {
  const std::string program = aiffhost::programDirectory();
  EXPECT_FALSE(program.empty());
  EXPECT_EQ(aiffhost::moduleDirectory(reinterpret_cast<const void*>(&aiffhost::findPlugin)), program)
      << "the tests link the host library statically";
}

// The program's file by the name it was started with is the one /proc
// names.
TEST(PluginSearch, ProgramFileIsTheOneProcNames) {
  EXPECT_EQ(aiffhost::programFile(), aiffhost::programFileByProc());
}

#if defined(IFFHOST_PATH) && defined(AIFF_PLUGIN_PATH)
// iffhost started through a link in another folder, by its full name or a
// relative one (which goes to /proc), still finds the plug-in beside the
// program itself.
TEST(PluginSearch, IffhostStartedThroughALinkFindsThePluginBesideItself) {
  namespace fs = std::filesystem;
  tiledtest::TempDir dir;
  const fs::path real = fs::path(dir.path()) / "real", elsewhere = fs::path(dir.path()) / "elsewhere";
  fs::create_directories(real);
  fs::create_directories(elsewhere);
  fs::copy_file(IFFHOST_PATH, real / "iffhost");
  fs::copy_file(AIFF_PLUGIN_PATH, real / "aiff.so");
  fs::create_symlink(real / "iffhost", elsewhere / "iffhost");
  PluginVariable unset(nullptr);
  const std::string out = (fs::path(dir.path()) / "out").string();
  for (const std::string& start : {(elsewhere / "iffhost").string(), std::string("./iffhost")}) {
    SCOPED_TRACE(start);
    const std::string line = "cd '" + elsewhere.string() + "' && " + start + " --version > '" + out + "'";
    ASSERT_EQ(std::system(line.c_str()), 0);
    std::FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char text[4096] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_NE(std::string(text, n).find("plug-in " + (real / "aiff.so").string() + " "), std::string::npos)
        << text;
  }
}
#endif

}  // namespace

#endif  // _WIN32

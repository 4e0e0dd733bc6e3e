// The loader's hold on a plug-in library: unloaded when its LoadedPlugin
// goes, unless told to keep it until the process ends (as iffhost does).
#include <gtest/gtest.h>

#if !defined(_WIN32) && defined(AIFF_PLUGIN_PATH)

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "plugin_loader.h"
#include "support/temp_files.h"

namespace {

// Whether the library at `path` is loaded in this process. The tests load
// copies of the plug-in under names no other test loads, so that the answer
// depends on them alone.
bool isLoaded(const std::string& path) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library != nullptr) dlclose(library);
  return library != nullptr;
}

TEST(PluginLoader, UnloadsWhenGoneUnlessToldToKeepIt) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  for (const bool unload : {true, false}) {
    SCOPED_TRACE(unload ? "unload when gone" : "keep until exit");
    const std::string path = dir.file(unload ? "unloaded.so" : "kept.so");
    std::filesystem::copy_file(AIFF_PLUGIN_PATH, path);
    {
      aiffhost::LoadedPlugin plugin;
      std::string error;
      ASSERT_TRUE(aiffhost::loadPlugin(path, plugin, error)) << error;
      plugin.unloadWhenGone = unload;
      EXPECT_TRUE(isLoaded(path));
      aiffhost::LoadedPlugin moved(std::move(plugin));  // the choice moves with the library
      EXPECT_TRUE(isLoaded(path));
    }
    EXPECT_EQ(isLoaded(path), !unload);
  }
}

// unloadPlugin unloads now, whatever was chosen for the end.
TEST(PluginLoader, UnloadPluginUnloadsAKeptLibrary) {
  testsupport::ScratchDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string path = dir.file("kept_then_unloaded.so");
  std::filesystem::copy_file(AIFF_PLUGIN_PATH, path);
  aiffhost::LoadedPlugin plugin;
  std::string error;
  ASSERT_TRUE(aiffhost::loadPlugin(path, plugin, error)) << error;
  plugin.unloadWhenGone = false;
  aiffhost::unloadPlugin(plugin);
  EXPECT_FALSE(isLoaded(path));
  EXPECT_EQ(plugin.library, nullptr);
}

}  // namespace

#endif

// Opening the plug-in and reading its registration properties.
#include <cstring>
#include <memory>

#include "c_api_internal.h"
#include "plugin_search.h"

namespace {

// Any function of this library: its address tells which file the library
// was loaded from, and so where the installed plug-in folder is.
void anchor() {}

}  // namespace

extern "C" aiff_plugin* aiff_plugin_open(const char* path, aiff_error* err) {
  aiff_plugin* plugin = nullptr;
  aiffcapi::guarded(err, [&] {
    std::string error;
    const std::string file =
        path != nullptr ? std::string(path)
                        : aiffhost::findPlugin(aiffhost::moduleDirectory(reinterpret_cast<const void*>(&anchor)),
                                               AIFF_PLUGIN_FOLDER_FROM_LIBRARY, error);
    if (file.empty()) return aiffcapi::fail(err, AIFF_ERR_IO, error);
    auto opened = std::make_unique<aiff_plugin>();
    if (!aiffhost::loadPlugin(file, opened->loaded, error)) return aiffcapi::fail(err, AIFF_ERR_IO, error);
    plugin = opened.release();
    return aiffcapi::succeed(err);
  });
  return plugin;
}

extern "C" void aiff_plugin_close(aiff_plugin* plugin) {
  if (plugin == nullptr) return;
  aiffhost::unloadPlugin(plugin->loaded);
  delete plugin;
}

extern "C" const char* aiff_plugin_path(const aiff_plugin* plugin) {
  return plugin != nullptr ? plugin->loaded.path.c_str() : "";
}

extern "C" size_t aiff_plugin_property_count(const aiff_plugin* plugin) {
  return plugin != nullptr ? plugin->loaded.pipl.properties.size() : 0;
}

extern "C" int aiff_plugin_property(const aiff_plugin* plugin, size_t index, char key[5],
                                    const uint8_t** data, size_t* size) {
  if (plugin == nullptr || index >= plugin->loaded.pipl.properties.size()) return AIFF_ERR_BAD_PARAMETERS;
  const aiffhost::PiplProperty& p = plugin->loaded.pipl.properties[index];
  if (key != nullptr) {
    std::memset(key, 0, 5);
    std::memcpy(key, p.key.data(), p.key.size() < 4 ? p.key.size() : 4);
  }
  if (data != nullptr) *data = p.data.data();
  if (size != nullptr) *size = p.data.size();
  return AIFF_OK;
}

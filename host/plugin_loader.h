// Finding and loading the plug-in library at run time, and reading its
// registration properties without running it.
#ifndef AIFF_HOST_PLUGIN_LOADER_H
#define AIFF_HOST_PLUGIN_LOADER_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host_interface.h"

namespace aiffhost {

struct PiplProperty {
  std::string vendor;  // four characters, reading order ("XQPK")
  std::string key;     // four characters, reading order ("kind")
  uint32_t id = 0;
  std::vector<uint8_t> data;  // the data proper, without padding
};

struct Pipl {
  uint16_t version = 0;
  uint32_t reserved = 0;
  std::vector<PiplProperty> properties;
};

// Decodes a property list; false with `error` set when it is malformed
// (counts, lengths, padding).
bool parsePipl(std::span<const uint8_t> bytes, Pipl& out, std::string& error);

// The raw "PIPL" bytes carried by a library file (the .pipl section of an ELF
// shared object, or resource "PIPL" 16000 of a DLL); false when missing.
bool readPiplBytes(const std::string& libraryPath, std::vector<uint8_t>& out, std::string& error);

// Human-readable lines for `iffhost pipl`: a summary line, then one line
// per property, its key and its data in words.
std::vector<std::string> describePipl(const Pipl& pipl);

// Checks that the list registers a file-format plug-in (kind "XQPR") with an
// x86-64 entry point ("8664") and takes the entry point's name from it.
bool checkPipl(const Pipl& pipl, std::string& entryName, std::string& error);

struct Image;

// The document limits the plug-in registers: its colour modes ("mode") and
// its largest rows and columns ("mxsz"); false with `why` in words.
bool pluginAccepts(const Pipl& pipl, const Image& image, std::string& why);

// A loaded plug-in library; it is unloaded when its LoadedPlugin goes (or
// is assigned over). Move-only: one owner per load.
struct LoadedPlugin {
  void* library = nullptr;
  FilterMainProc entry = nullptr;
  std::string path;
  std::string entryName;
  Pipl pipl;  // the registration properties read before loading
  // False: the library stays loaded when this goes, until the process ends
  // (a program about to exit saves unmapping what the system drops anyway).
  bool unloadWhenGone = true;

  LoadedPlugin() = default;
  ~LoadedPlugin();
  LoadedPlugin(LoadedPlugin&& other) noexcept;
  LoadedPlugin& operator=(LoadedPlugin&& other) noexcept;
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
};

// The default library: aiff.so (aiff.dll on Windows) beside the running
// program.
std::string defaultPluginPath();

// Checks the PIPL (a file-format plug-in with an x86-64 entry point), takes
// the entry-point name from it and loads the library; false with `error`.
bool loadPlugin(const std::string& path, LoadedPlugin& out, std::string& error);
// Unloads now, before the LoadedPlugin goes; it is left empty.
void unloadPlugin(LoadedPlugin& plugin);

}  // namespace aiffhost

#endif  // AIFF_HOST_PLUGIN_LOADER_H

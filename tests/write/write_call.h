// A parameter block, a state record and a header record wired together, for
// calling the write side's functions directly (no host, no services).
#ifndef AIFF_TESTS_WRITE_WRITE_CALL_H
#define AIFF_TESTS_WRITE_WRITE_CALL_H

#include <cstdint>
#include <cstring>

#include "format/chunks.h"
#include "shell/globals.h"

namespace writetest {

struct DirectCall {
  FormatParams params{};
  PluginGlobals globals{};
  alignas(8) uint8_t headerBytes[kHeaderInfoSize]{};
  void* headerMaster = headerBytes;

  DirectCall() {
    globals.params = &params;
    params.persistentInfo = &headerMaster;
    params.alphaChannel = -1;
  }
  DirectCall(const DirectCall&) = delete;

  HeaderInfo& header() { return *reinterpret_cast<HeaderInfo*>(headerBytes); }
  void dropHeader() { params.persistentInfo = nullptr; }
  void document(int16_t mode, int16_t width, int16_t height, int16_t channels = 1) {
    params.colorMode = mode;
    params.imageColumns = width;
    params.imageRows = height;
    params.channelCount = channels;
  }
  void paletteEntry(int index, uint8_t r, uint8_t g, uint8_t b) {
    params.paletteRed[index] = r;
    params.paletteGreen[index] = g;
    params.paletteBlue[index] = b;
  }
  void fillPalette(uint8_t r, uint8_t g, uint8_t b) {
    for (int i = 0; i < 256; ++i) paletteEntry(i, r, g, b);
  }
};

}  // namespace writetest

#endif  // AIFF_TESTS_WRITE_WRITE_CALL_H

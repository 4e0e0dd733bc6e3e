// Saving documents through FilterMain on a real file with the test host:
// whole saves, or one selector at a time so that a test can act between
// them (swap the descriptor, look at the state record).
#ifndef AIFF_TESTS_WRITE_WRITE_SESSION_H
#define AIFF_TESTS_WRITE_WRITE_SESSION_H

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "host.h"
#include "shell/globals.h"
#include "write/temp_files.h"
#include "write/written_file.h"

namespace writetest {

// A document of the given mode whose sample (x, y, c) is value(x, y, c):
// bitmap 0/1 (1 black), grayscale and indexed 0..255, rgb 0..255, rgb16
// 0..32768.
inline aiffhost::Image makeImage(int16_t mode, int32_t width, int32_t height, int32_t channels,
                                 const std::function<uint32_t(int32_t, int32_t, int32_t)>& value) {
  aiffhost::Image image;
  image.mode = mode;
  image.width = width;
  image.height = height;
  image.channels = channels;
  image.alphaChannel = channels == 4 ? 3 : -1;
  image.allocate();
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < channels; ++c) image.setSample(x, y, c, value(x, y, c));
  return image;
}

// One colour per channel.
inline aiffhost::Image solidImage(int16_t mode, int32_t width, int32_t height,
                                  std::vector<uint32_t> colour) {
  return makeImage(mode, width, height, int32_t(colour.size()),
                   [colour](int32_t, int32_t, int32_t c) { return colour[size_t(c)]; });
}

// No two neighbouring bytes of any tile plane are equal (neighbours differ
// by 1 within a row and by 65 across rows).
inline uint32_t noise(int32_t x, int32_t y, int32_t c) { return uint32_t(x + 2 * y + 50 * c) & 0xFF; }

// The block's pixelData field read out (the block is packed, so the field
// cannot be bound to a reference).
inline void* pixelDataOf(const FormatParams& params) { return params.pixelData; }

// Every exchange the plug-in asked for (not the host's own fills).
inline std::vector<aiffhost::ExchangeRecord> pluginExchanges(const aiffhost::CallLog& log) {
  std::vector<aiffhost::ExchangeRecord> out;
  for (const auto& e : log.exchanges)
    if (!e.hostDriven) out.push_back(e);
  return out;
}

struct WriteSession {
  aiffhost::Host host{FilterMain};
  TempFile file;

  explicit WriteSession(const aiffhost::Image& image) {
    host.image = image;
    host.setFileRef(file.fd());
  }

  int16_t prepare() {
    host.prepareWrite();
    return host.call(selWritePrepare);
  }
  int16_t start() {
    host.prepareWrite();
    return host.call(selWriteStart);
  }
  int16_t writeTiles() { return host.call(selWriteContinue); }
  int16_t finish() { return host.call(selWriteFinish); }

  // The write operation in the host's order; the first failure wins and
  // the finish always runs.
  int16_t run() {
    int16_t result = prepare();
    if (result == 0) result = start();
    if (result == 0 && host.params().pixelData != nullptr) result = writeTiles();
    int16_t finished = finish();
    return result != 0 ? result : finished;
  }

  // Puts another open file behind the host's descriptor number.
  void swapDescriptor(int other) { ASSERT_GE(dup2(other, file.fd()), 0); }

  PluginGlobals& globals() {
    return *static_cast<PluginGlobals*>(*reinterpret_cast<HostHandle>(host.dataSlot()));
  }
  Bytes bytes() const { return readFileBytes(file.path()); }
  WrittenFile parsed() const { return parseWrittenFile(bytes()); }
};

}  // namespace writetest

#endif  // AIFF_TESTS_WRITE_WRITE_SESSION_H

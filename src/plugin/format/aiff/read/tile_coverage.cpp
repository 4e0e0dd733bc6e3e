// The coverage map of a tiled read: bit y x width + x of plane p is set once
// a tile has handed pixel (x, y) of that plane to the host (rows counted as
// the file counts them; the map does not care which way up it is).
#include "tile_coverage.h"

#include <string.h>

#include "../shell/memory.h"

namespace {

void setBits(uint8_t* bits, uint64_t first, uint64_t count) {
  while (count > 0 && (first & 7) != 0) {
    bits[first >> 3] = static_cast<uint8_t>(bits[first >> 3] | (1u << (first & 7)));
    ++first;
    --count;
  }
  const uint64_t wholeBytes = count >> 3;
  memset(bits + (first >> 3), 0xFF, static_cast<size_t>(wholeBytes));
  first += wholeBytes << 3;
  count &= 7;
  while (count > 0) {
    bits[first >> 3] = static_cast<uint8_t>(bits[first >> 3] | (1u << (first & 7)));
    ++first;
    --count;
  }
}

bool isPlaneFull(const uint8_t* bits, uint64_t pixels) {
  const uint64_t wholeBytes = pixels >> 3;
  for (uint64_t i = 0; i < wholeBytes; ++i)
    if (bits[i] != 0xFF) return false;
  const uint32_t tail = static_cast<uint32_t>(pixels & 7);
  return tail == 0 || bits[wholeBytes] == static_cast<uint8_t>((1u << tail) - 1);
}

}  // namespace

void startTileCoverage(PluginGlobals* globals, TileCoverage* coverage, int32_t planes) {
  const FormatParams* params = globals->params;
  coverage->buffer.address = nullptr;
  coverage->buffer.id = 0;
  const int64_t columns = params->imageColumns > 0 ? params->imageColumns : 0;
  const int64_t rows = params->imageRows > 0 ? params->imageRows : 0;
  coverage->pixels = static_cast<uint64_t>(columns * rows);
  coverage->bytesPerPlane = (coverage->pixels + 7) >> 3;
  coverage->planes = planes;
}

bool holdTileCoverage(PluginGlobals* globals, TileCoverage* coverage) {
  if (coverage->buffer.id != 0) return true;
  const BufferSuite* suite = globals->params->bufferSuite;
  // At most 2 x 112.5 MB: the image is at most 30000 x 30000.
  const uint64_t bytes = coverage->bytesPerPlane * static_cast<uint64_t>(coverage->planes);
  int16_t status = allocBuffer(suite, static_cast<intptr_t>(bytes), &coverage->buffer.id);
  if (status == 0) {
    coverage->buffer.address = lockBuffer(suite, coverage->buffer.id, 0);
    if (coverage->buffer.address == nullptr) status = errOutOfMemory;
  }
  if (status != 0) {
    releaseHostBuffer(suite, &coverage->buffer);
    globals->result = errOutOfMemory;
    return false;
  }
  memset(coverage->buffer.address, 0, static_cast<size_t>(bytes));
  return true;
}

void markTileCovered(PluginGlobals* globals, TileCoverage* coverage, int32_t plane, uint16_t x1,
                     uint16_t y1, uint16_t x2, uint16_t y2) {
  const uint64_t width = static_cast<uint64_t>(globals->params->imageColumns);
  uint8_t* bits = coverage->buffer.address + coverage->bytesPerPlane * static_cast<uint64_t>(plane);
  for (uint64_t y = y1; y <= y2; ++y) setBits(bits, y * width + x1, static_cast<uint64_t>(x2 - x1) + 1);
}

bool isImageCovered(const TileCoverage* coverage) {
  if (coverage->pixels == 0) return true;
  if (coverage->buffer.address == nullptr) return false;
  for (int32_t plane = 0; plane < coverage->planes; ++plane)
    if (!isPlaneFull(coverage->buffer.address + coverage->bytesPerPlane * static_cast<uint64_t>(plane),
                     coverage->pixels))
      return false;
  return true;
}

void releaseTileCoverage(PluginGlobals* globals, TileCoverage* coverage) {
  releaseHostBuffer(globals->params->bufferSuite, &coverage->buffer);
}

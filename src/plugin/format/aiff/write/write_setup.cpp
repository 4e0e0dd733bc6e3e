// The write side around the tiles and the frame: the analysis of the
// host's document, the size estimate and the first transfer. The frame the
// tiles stand in is file_frame.cpp's.
#include "write_setup.h"

#include <stdint.h>

#include "../format/chunks.h"
#include "../shell/memory.h"
#include "document_expand.h"
#include "file_frame.h"

namespace {

enum {
  kRgbColorCount = 32767,
  kTransferBudget = 65536,  // bytes of rows the first transfer aims at
  kLockKeep = 1             // row buffers held across calls
};

const int32_t kLargestEstimate = INT32_MAX;

bool isWritableMode(int16_t mode) {
  return mode == kModeBitmap || mode == kModeGrayscale || mode == kModeIndexed ||
         mode == kModeRgb || mode == kModeRgb16;
}

bool isGrayEntry(const FormatParams* params, int index, uint8_t value) {
  return params->paletteRed[index] == value && params->paletteGreen[index] == value &&
         params->paletteBlue[index] == value;
}

// The lowest index whose entry is (value, value, value), or 0 when none.
int firstGrayEntry(const FormatParams* params, uint8_t value) {
  for (int i = 0; i < 256; ++i)
    if (isGrayEntry(params, i, value)) return i;
  return 0;
}

// Colours an indexed document uses: a trailing run that repeats a black or
// white last entry is not counted, but the first black and the first white
// entry always are. 0 when all 256 entries are one black or white.
int16_t indexedColorCount(const FormatParams* params) {
  int lastUsed = 255;
  uint8_t last = params->paletteRed[255];
  if (last == 0 || last == 255) {
    while (lastUsed >= 0 && isGrayEntry(params, lastUsed, last)) --lastUsed;
    if (lastUsed < 0) return 0;
  }
  int used = lastUsed;
  int black = firstGrayEntry(params, 0);
  int white = firstGrayEntry(params, 255);
  if (black > used) used = black;
  if (white > used) used = white;
  return static_cast<int16_t>(used + 1);
}

int16_t colorCountOf(const FormatParams* params) {
  switch (params->colorMode) {
    case kModeBitmap: return 2;
    case kModeGrayscale: return 256;
    case kModeIndexed: return indexedColorCount(params);
    default: return kRgbColorCount;
  }
}

// The least n whose 2^n entries reach the count (at least 1); 24 or 48
// beyond 256 colours.
uint16_t planeCountOf(int16_t mode, int16_t colorCount) {
  if (mode == kModeBitmap) return 1;
  if (colorCount > 256) return mode == kModeRgb16 ? 48 : 24;
  uint16_t planes = 1;
  while (planes < 8 && (1 << planes) < colorCount) ++planes;
  return planes;
}

// planeRowBytes and packedRowLimit of a row of `width` pixels, kept in 32
// bits as the fields are.
void setPlaneRowSizes(PluginGlobals* globals, const HeaderInfo* header) {
  globals->planeRowBytes = ((header->width + 15) >> 3) & ~1u;
  globals->packedRowLimit = globals->planeRowBytes + (globals->planeRowBytes >> 7) + 1;
}

int32_t clampEstimate(uint64_t bytes) {
  return bytes > static_cast<uint64_t>(kLargestEstimate) ? kLargestEstimate
                                                          : static_cast<int32_t>(bytes);
}

// The exchange fields of the first transfer; the tile writer keeps
// channelCount, sampleBits, the channel range and the map.
void describeFirstTransfer(FormatParams* params, const HeaderInfo* header) {
  bool withAlpha = storesAlpha(params);
  int32_t width = static_cast<int32_t>(header->width);
  params->channelCount = 1;
  params->firstChannel = 0;
  params->lastChannel = 0;
  params->sampleStride = 1;
  params->channelStride = 1;
  switch (params->colorMode) {
    case kModeBitmap:
      params->sampleBits = 1;
      params->rowStride = static_cast<int32_t>(((header->width + 15) >> 3) & ~1u);
      return;
    case kModeGrayscale:
    case kModeIndexed:
      params->sampleBits = 8;
      params->rowStride = width;
      return;
    default:
      break;
  }
  int16_t channels = withAlpha ? 4 : 3;
  int16_t sampleBytes = header->wideSamples ? 2 : 1;
  params->sampleBits = static_cast<int16_t>(8 * sampleBytes);
  params->channelCount = channels;
  params->lastChannel = static_cast<int16_t>(channels - 1);
  // Tiles hold their channels last first: blue, green, red (alpha first).
  for (int16_t i = 0; i < channels; ++i) params->channelMap[i] = static_cast<int16_t>(channels - 1 - i);
  params->sampleStride = static_cast<int16_t>(channels * sampleBytes);
  params->channelStride = sampleBytes;
  params->rowStride = channels * sampleBytes * width;
}

// Rows per continue step: what fits the transfer budget in the host's rows
// and in plane rows, at least 1, at most the height.
int16_t rowsPerChunkOf(const FormatParams* params, const PluginGlobals* globals,
                       const HeaderInfo* header) {
  uint64_t byRows = kTransferBudget / static_cast<uint64_t>(params->rowStride);
  uint64_t byPlanes = kTransferBudget / (static_cast<uint64_t>(globals->planesPerRow) *
                                         globals->planeRowBytes);
  uint64_t rows = byRows < byPlanes ? byRows : byPlanes;
  if (rows == 0) rows = 1;
  if (rows > header->height) rows = header->height;
  // A document of no rows still gets buffers of one row: the host is never
  // asked for an empty buffer.
  if (rows == 0) rows = 1;
  return static_cast<int16_t>(rows);  // at most the height, which is int16
}

// Takes and locks one row buffer; the host's code, or errOutOfMemory when
// the lock fails.
int16_t reserveRowBuffer(const BufferSuite* suite, uint64_t size, HostBuffer* buffer) {
  int16_t status = allocBuffer(suite, static_cast<intptr_t>(size), &buffer->id);
  if (status != 0) return status;
  buffer->address = lockBuffer(suite, buffer->id, kLockKeep);
  return buffer->address == nullptr ? errOutOfMemory : 0;
}

// The row buffers of the first transfer. They are never filled (the tile
// writer fetches its own tiles) but the host's transfer is described in
// them. On failure every buffer held is given back.
int16_t reserveRowBuffers(PluginGlobals* globals, const HeaderInfo* header) {
  FormatParams* params = globals->params;
  const BufferSuite* suite = params->bufferSuite;
  uint64_t rows = static_cast<uint64_t>(globals->rowsPerChunk);
  uint64_t planes = static_cast<uint64_t>(globals->planesPerRow);
  bool bitmap = params->colorMode == kModeBitmap;
  int16_t status = 0;
  if (!bitmap)
    status = reserveRowBuffer(suite, rows * static_cast<uint64_t>(params->rowStride),
                              &globals->pixelRowsBuf);
  if (status == 0)
    status = reserveRowBuffer(suite, planes * rows * globals->planeRowBytes,
                              &globals->planeRowsBuf);
  if (status == 0)
    status = reserveRowBuffer(suite, planes * rows * globals->packedRowLimit,
                              &globals->packedRowsBuf);
  if (status == 0 && globals->isHam)
    status = reserveRowBuffer(suite, header->width, &globals->hamRowBuf);
  if (status != 0) {
    releaseRowBuffers(globals);
    return status;
  }
  params->pixelData = bitmap ? globals->planeRowsBuf.address : globals->pixelRowsBuf.address;
  return 0;
}

}  // namespace

void analyzeDocument(PluginGlobals* globals) {
  FormatParams* params = globals->params;
  HeaderInfo* header = headerInfoOf(globals);
  if (header == nullptr || !isWritableMode(params->colorMode)) {
    globals->result = errBadParameters;
    return;
  }
  globals->colorCount = colorCountOf(params);
  // Sign-extended, as the host's 16-bit size fields are.
  header->width = static_cast<uint32_t>(static_cast<int32_t>(params->imageColumns));
  header->height = static_cast<uint32_t>(static_cast<int32_t>(params->imageRows));
  header->aspectX = 1;
  header->aspectY = 1;
  uint16_t planes = planeCountOf(params->colorMode, globals->colorCount);
  header->planeCount = planes;
  header->fileDepth = planes;
  header->masking = 0;
  header->compression = 1;
  if (planes == 48) header->wideSamples = 1;
  header->planePick = 0xFFFF;
  header->planeOnOff = 0;
  header->planeMask = 0xFFFF;
  header->fileSize = 0;
  header->paletteOffset = 0;
  header->dataOffset = 0;
  header->dataSize = 0;
}

void estimateWriteSize(PluginGlobals* globals) {
  FormatParams* params = globals->params;
  const HeaderInfo* header = headerInfoOf(globals);
  if (header == nullptr) {
    globals->result = errBadParameters;
    return;
  }
  globals->planesPerRow = static_cast<int16_t>(header->planeCount);
  setPlaneRowSizes(globals, header);
  uint64_t planes = header->planeCount;
  uint64_t height = header->height;
  uint64_t overhead = 48;
  if (planes != 24 && !header->wideSamples)
    overhead = (planes < 32 ? uint64_t{1} << planes : uint64_t{1} << 32) + 56;
  uint64_t low = ((globals->planeRowBytes >> 6) + 2) * planes * height + overhead;
  uint64_t high = static_cast<uint64_t>(static_cast<uint16_t>(globals->planesPerRow)) * height *
                      globals->packedRowLimit + overhead;
  params->estimateLow = clampEstimate(low);
  params->estimateHigh = clampEstimate(high);
}

void startWrite(PluginGlobals* globals) {
  FormatParams* params = globals->params;
  HeaderInfo* header = headerInfoOf(globals);
  if (header == nullptr) {
    globals->result = errBadParameters;
    return;
  }
  analyzeDocument(globals);
  if (globals->result != 0) return;
  // No tile grid and no row size for such a document: refuse it before
  // anything is written.
  if (params->imageColumns < 1 || params->imageRows < 0) {
    globals->result = errBadParameters;
    return;
  }
  if (writeFileHeader(globals) != 0) return;
  globals->planesPerRow = static_cast<int16_t>(header->planeCount);
  describeFirstTransfer(params, header);
  setPlaneRowSizes(globals, header);
  globals->rowsPerChunk = rowsPerChunkOf(params, globals, header);
  globals->result = reserveRowBuffers(globals, header);
  globals->rowsDone = 0;
  int16_t height = static_cast<int16_t>(header->height);  // the host's 16-bit row count
  globals->chunkRows = height < globals->rowsPerChunk ? height : globals->rowsPerChunk;
  params->areaTop = 0;
  params->areaLeft = 0;
  params->areaBottom = globals->chunkRows;
  params->areaRight = static_cast<int16_t>(header->width);  // the host's 16-bit width
}

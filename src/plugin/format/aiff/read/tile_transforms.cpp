// The tile run-length decoder, the 16-bit join and the two row reversals.
//
// Tile packets (one stream for the whole tile; packets cross rows and planes):
//
//   +--------+------------------------+
//   | 0ccccccc | count literal bytes  |   count = c + 1        (1..128)
//   +--------+------------------------+
//   | 1ccccccc | value                |   value x (c & 0x7F) + 1 (1..128)
//   +--------+-------+
//
// A coded 16-bit block of n samples is n high bytes, then n low bytes:
//
//   [h0 h1 ... h(n-1)] [l0 l1 ... l(n-1)]   ->   sample i = hi * 256 + li
//
// Tiles keep their bottom row first and the host wants its top row first,
// so every tile block is turned upside down before it is handed over.
#include "tile_transforms.h"

#include <string.h>

#include "packet_moves.h"

namespace {

// Rows of the current exchange area; the area fields are int16, subtracted
// as 32-bit.
int32_t areaRowCount(const FormatParams* params) {
  return static_cast<int32_t>(params->areaBottom) - static_cast<int32_t>(params->areaTop);
}

// Reverses `rows` rows of rowBytes bytes at plane. Each pair of rows is
// swapped in place piece by piece: the same rows as three block copies
// through the scratch row would give, without the calls for short rows.
void flipRowsOfPlane(uint8_t* plane, int32_t rows, size_t rowBytes) {
  if (rowBytes == 0) return;
  for (int32_t k = 0; k < rows / 2; ++k) {
    uint8_t* low = plane + static_cast<size_t>(k) * rowBytes;
    uint8_t* high = plane + static_cast<size_t>(rows - 1 - k) * rowBytes;
    size_t i = 0;
    for (; i + 16 <= rowBytes; i += 16) {
      uint8_t a[16], b[16];
      memcpy(a, low + i, 16);
      memcpy(b, high + i, 16);
      memcpy(low + i, b, 16);
      memcpy(high + i, a, 16);
    }
    for (; i < rowBytes; ++i) {
      uint8_t a = low[i];
      low[i] = high[i];
      high[i] = a;
    }
  }
}

}  // namespace

void unpackTileRuns(PluginGlobals* globals, uint8_t* destination, const uint8_t* source,
                    uint32_t sourceLength, int32_t length) {
  if (length < 1) return;
  const uint32_t wanted = static_cast<uint32_t>(length);
  uint32_t produced = 0;
  uint32_t consumed = 0;
  // Packets in pieces while the stream is far from both its ends; none of
  // them can fail there.
  while (wanted - produced >= kPieceReserveOut && sourceLength - consumed >= kPieceReserveIn) {
    const uint8_t control = source[consumed];
    const uint32_t count = (control & 0x7Fu) + 1u;
    const bool isRun = (control & 0x80u) != 0;
    movePacketInPieces_noBoundsCheck(destination + produced, source + consumed + 1,
                                     source[consumed + 1], isRun, count);
    consumed += isRun ? 2 : 1 + count;
    produced += count;
  }
  while (produced < wanted) {
    if (consumed >= sourceLength) {
      globals->result = errCannotRead;  // the data ran out before the tile did
      return;
    }
    const uint8_t control = source[consumed++];
    const uint32_t count = (control & 0x7Fu) + 1u;
    if (count > wanted - produced) {
      globals->result = errCannotRead;  // the packet would overrun the tile
      return;
    }
    if (control & 0x80u) {
      if (consumed >= sourceLength) {
        globals->result = errCannotRead;
        return;
      }
      fillPacketBytes(destination + produced, source[consumed], count);
      consumed += 1;
    } else {
      if (count > sourceLength - consumed) {
        globals->result = errCannotRead;
        return;
      }
      copyPacketBytes(destination + produced, source + consumed, count);
      consumed += count;
    }
    produced += count;
  }
}

void joinWideSamples(PluginGlobals* globals, uint16_t* destination, const uint8_t* source) {
  const FormatParams* params = globals->params;
  const int64_t width =
      static_cast<int64_t>(params->areaRight) - static_cast<int64_t>(params->areaLeft);
  const int64_t n = width * areaRowCount(params) * globals->colorChannels;
  if (n <= 0) return;
  const uint8_t* high = source;
  const uint8_t* low = source + n;
  for (int64_t i = 0; i < n; ++i)
    destination[i] = static_cast<uint16_t>((high[i] << 8) | low[i]);
}

void flipTileRows(PluginGlobals* globals, uint8_t* block, uint8_t* scratch) {
  const FormatParams* params = globals->params;
  if (params->rowStride <= 0) return;
  (void)scratch;  // the rows are swapped in place
  flipRowsOfPlane(block, areaRowCount(params), static_cast<size_t>(params->rowStride));
}

void flipChannelRows(PluginGlobals* globals, uint8_t* block, uint8_t* scratch, int32_t groups) {
  (void)scratch;  // the rows are swapped in place
  const FormatParams* params = globals->params;
  if (groups < 1 || params->rowStride <= 0) return;
  const int32_t rows = areaRowCount(params);
  const size_t rowBytes = static_cast<size_t>(params->rowStride);
  for (int32_t g = 0; g < groups; ++g) {
    // channelStride is read afresh for each plane.
    const ptrdiff_t offset = static_cast<ptrdiff_t>(g) * params->channelStride;
    flipRowsOfPlane(block + offset, rows, rowBytes);
  }
}

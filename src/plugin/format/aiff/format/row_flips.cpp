// The two row reversals.
//
// Tiles keep their bottom row first and the host wants its top row first,
// so every tile block is turned upside down before it is handed over, and
// the writer turns the host's rows over before it codes them.
#include "row_flips.h"

#include <string.h>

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

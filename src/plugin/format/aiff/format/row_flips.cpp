// The two row reversals.
//
// Tiles keep their bottom row first and the host wants its top row first,
// so every tile block is turned upside down before it is handed over, and
// the writer turns the host's rows over before it codes them.
#include "row_flips.h"

#include <string.h>

// Each pair of rows is swapped in place piece by piece: the same rows as
// three block copies through a scratch row would give, without the calls
// for short rows.
void flipTileRows(uint8_t* block, int32_t rows, size_t rowBytes) {
  if (rowBytes == 0) return;
  for (int32_t k = 0; k < rows / 2; ++k) {
    uint8_t* low = block + static_cast<size_t>(k) * rowBytes;
    uint8_t* high = block + static_cast<size_t>(rows - 1 - k) * rowBytes;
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

void flipChannelRows(uint8_t* block, int32_t rows, size_t rowBytes, int32_t planes,
                     size_t planeStride) {
  for (int32_t g = 0; g < planes; ++g)
    flipTileRows(block + static_cast<size_t>(g) * planeStride, rows, rowBytes);
}

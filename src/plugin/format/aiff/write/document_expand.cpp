// One tile of a bitmap, grayscale or indexed document, from the host's form
// to 8-bit blue, green and red planes.
#include "document_expand.h"

#include <string.h>

void expandGrayTile(const uint8_t* gray, uint32_t count, uint8_t* planes) {
  memcpy(planes, gray, count);
  memcpy(planes + count, gray, count);
  memcpy(planes + 2 * static_cast<size_t>(count), gray, count);
}

void expandIndexedTile(const uint8_t* indices, uint32_t count, const FormatParams* params,
                       uint8_t* planes) {
  uint8_t* blue = planes;
  uint8_t* green = planes + count;
  uint8_t* red = planes + 2 * static_cast<size_t>(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t index = indices[i];
    blue[i] = params->paletteBlue[index];
    green[i] = params->paletteGreen[index];
    red[i] = params->paletteRed[index];
  }
}

void expandBitmapTile(const uint8_t* bits, uint32_t rowBytes, uint32_t columns, uint32_t rows,
                      uint8_t* planes) {
  uint32_t count = columns * rows;
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* row = bits + static_cast<size_t>(y) * rowBytes;
    uint8_t* out = planes + static_cast<size_t>(y) * columns;
    for (uint32_t x = 0; x < columns; ++x) {
      uint32_t bit = (static_cast<uint32_t>(row[x >> 3]) >> (7u - (x & 7u))) & 1u;
      out[x] = bit ? 0 : 255;  // a set bit is black
    }
  }
  memcpy(planes + count, planes, count);
  memcpy(planes + 2 * static_cast<size_t>(count), planes, count);
}

void interleavePlanes(const uint8_t* planes, uint32_t count, uint32_t channels, uint8_t* pixels) {
  for (uint32_t k = 0; k < channels; ++k) {
    const uint8_t* plane = planes + static_cast<size_t>(k) * count;
    uint8_t* out = pixels + k;
    for (uint32_t i = 0; i < count; ++i) out[static_cast<size_t>(i) * channels] = plane[i];
  }
}

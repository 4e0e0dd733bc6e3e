// From the file's colour map to the host's palette.
//
// A "DEST" chunk says where each of the planeCount planes stored in the body
// lands among fileDepth destination planes: planePick has a bit set for every
// destination plane that takes the next stored plane; a destination plane
// that takes none is 1 when its bit of planeOnOff is set; planeMask keeps only
// the destination planes that may change. A stored index is thus turned into
// the destination index whose colour the file's map holds.
#include "palette_remap.h"

namespace {

constexpr int32_t kEntries = 256;
constexpr int32_t kHalfBriteFirst = 32;

// The destination index that stored index `index` reaches.
uint32_t destinationIndex(const HeaderInfo* header, uint32_t index) {
  uint32_t value = 0;
  uint32_t storedPlane = 0;
  for (uint32_t plane = 0; plane < header->fileDepth; ++plane) {
    uint32_t bit = 1u << plane;
    if (header->planePick & bit) {
      if (index & (1u << storedPlane)) value |= bit;
      ++storedPlane;
    } else if (header->planeOnOff & bit) {
      value |= bit;
    }
  }
  return value & header->planeMask;
}

}  // namespace

void addHalfBriteEntries(uint8_t* table) {
  for (int32_t plane = 0; plane < 3; ++plane) {
    uint8_t* components = table + plane * kEntries;
    for (int32_t i = 0; i < kHalfBriteFirst; ++i)
      components[kHalfBriteFirst + i] = static_cast<uint8_t>(components[i] >> 1);
  }
}

void remapPaletteToHost(const HeaderInfo* header, const uint8_t* table, FormatParams* params) {
  const uint8_t* reds = table;
  const uint8_t* greens = table + kEntries;
  const uint8_t* blues = table + 2 * kEntries;
  if (header->planeCount > 8) return;
  uint32_t addressable = 1u << header->planeCount;
  for (uint32_t i = 0; i < addressable; ++i) {
    // fileDepth is at most 8; the mask makes the table bound plain.
    uint32_t v = destinationIndex(header, i) & 0xFF;
    params->paletteRed[i] = reds[v];
    params->paletteGreen[i] = greens[v];
    params->paletteBlue[i] = blues[v];
  }
  if (addressable >= kEntries) return;
  uint32_t last = addressable - 1;
  bool lastIsBlack = params->paletteRed[last] == 0 && params->paletteGreen[last] == 0 &&
                     params->paletteBlue[last] == 0;
  uint8_t fill = lastIsBlack ? 0 : 255;
  for (uint32_t i = addressable; i < kEntries; ++i) {
    params->paletteRed[i] = fill;
    params->paletteGreen[i] = fill;
    params->paletteBlue[i] = fill;
  }
}

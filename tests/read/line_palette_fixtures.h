// Builders for per-line palette chunks ("SHAM", "CTBL", "PCHG") from their
// public descriptions, and small pictures that carry them.
#ifndef AIFF_TESTS_READ_LINE_PALETTE_FIXTURES_H
#define AIFF_TESTS_READ_LINE_PALETTE_FIXTURES_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "read/ilbm_fixtures.h"

namespace planartest {

// 16 colours 0x0RGB for each row, different from row to row.
inline std::vector<std::vector<uint16_t>> rowColourSets(uint32_t rows) {
  std::vector<std::vector<uint16_t>> sets(rows);
  for (uint32_t y = 0; y < rows; ++y)
    for (uint32_t i = 0; i < 16; ++i)
      sets[y].push_back(uint16_t(((y * 3 + i) & 15) << 8 | ((y * 7 + i * 5) & 15) << 4 | ((i * 11 + y) & 15)));
  return sets;
}

// "SHAM" (with its version word) or "CTBL": 16 words per set.
inline Bytes colourSetChunk(const char* id, const std::vector<std::vector<uint16_t>>& sets,
                            uint16_t version = 0) {
  Bytes d;
  if (id[0] == 'S') testiff::putBE16(d, version);
  for (const auto& set : sets)
    for (uint16_t c : set) testiff::putBE16(d, c);
  return testiff::chunk(id, d);
}

// One line's changes of a "PCHG": register and colour (8-bit components;
// the 12-bit form keeps their top nibbles).
struct PaletteChange {
  uint16_t reg;
  uint8_t red, green, blue;
};
struct LineChanges {
  int32_t line;
  std::vector<PaletteChange> changes;
};

// An uncompressed "PCHG" of 12-bit (registers below 32) or 32-bit changes.
inline Bytes pchgChunk(bool twelveBit, int16_t startLine, uint16_t lineCount,
                       const std::vector<LineChanges>& lines) {
  Bytes d;
  size_t most = 0, total = 0;
  uint16_t lowest = 0xFFFF, highest = 0;
  for (const LineChanges& l : lines) {
    most = std::max(most, l.changes.size());
    total += l.changes.size();
    for (const PaletteChange& c : l.changes) {
      lowest = std::min(lowest, c.reg);
      highest = std::max(highest, c.reg);
    }
  }
  testiff::putBE16(d, 0);                     // compression
  testiff::putBE16(d, twelveBit ? 1 : 2);      // flags
  testiff::putBE16(d, uint16_t(startLine));
  testiff::putBE16(d, lineCount);
  testiff::putBE16(d, uint16_t(lines.size()));  // changed lines
  testiff::putBE16(d, lowest);
  testiff::putBE16(d, highest);
  testiff::putBE16(d, uint16_t(most));
  testiff::putBE32(d, uint32_t(total));
  Bytes mask((lineCount + 31) / 32 * 4, 0);
  for (const LineChanges& l : lines) {
    uint32_t bit = uint32_t(l.line - startLine);
    mask[bit / 8] |= uint8_t(0x80 >> (bit % 8));
  }
  testiff::putBytes(d, mask);
  for (const LineChanges& l : lines) {
    if (twelveBit) {
      std::vector<uint16_t> low, high;
      for (const PaletteChange& c : l.changes) {
        uint16_t word = uint16_t((c.reg & 15) << 12 | (c.red >> 4) << 8 | (c.green >> 4) << 4 | (c.blue >> 4));
        (c.reg < 16 ? low : high).push_back(word);
      }
      d.push_back(uint8_t(low.size()));
      d.push_back(uint8_t(high.size()));
      for (uint16_t w : low) testiff::putBE16(d, w);
      for (uint16_t w : high) testiff::putBE16(d, w);
    } else {
      testiff::putBE16(d, uint16_t(l.changes.size()));
      for (const PaletteChange& c : l.changes) {
        testiff::putBE16(d, c.reg);
        d.insert(d.end(), {0, c.red, c.blue, c.green});  // alpha, red, blue, green
      }
    }
  }
  return testiff::chunk("PCHG", d);
}

// Changes on a few lines, the first above the picture, of registers 0-31.
inline std::vector<LineChanges> someLineChanges(bool twelveBit) {
  std::vector<LineChanges> lines;
  for (int32_t line : {0, 2, 3, 7, 8}) {
    LineChanges l{line, {}};
    for (uint16_t r = uint16_t((line + 1) % 5); r < 32; r += 3)
      l.changes.push_back({r, uint8_t(twelveBit ? (line * 50 + r * 16) & 0xF0 : line * 41 + r * 7),
                           uint8_t(twelveBit ? (r * 80) & 0xF0 : r * 13 + 5), uint8_t(200 - r * 6)});
    lines.push_back(l);
  }
  return lines;
}

// A picture of `planes` planes (at most 8) carrying `extra` chunks, packed,
// with a "CMAP" of 2^planes colours (at most 64, or `colours`) kept as
// 8-bit values.
inline Bytes linePalettePicture(uint16_t width, uint16_t height, uint8_t planes, const Bytes& extra,
                                uint8_t masking = 0, const std::vector<uint32_t>* pixels = nullptr,
                                size_t colours = 0) {
  std::vector<uint32_t> values = pixels ? *pixels : patternPixels(width, height, planes);
  std::vector<uint8_t> mask(values.size());
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i % 5 != 0);
  Bytes body = packBody(planarBody(values, width, height, planes, masking == 1 ? &mask : nullptr),
                        planeRowBytesFor(width));
  testiff::Bmhd b = picture(width, height, planes, masking, 1);
  b.pad = 0x80;  // true 8-bit colour map: no widening by any reader
  if (colours == 0) colours = size_t(1) << (planes > 6 ? 6 : planes);
  return ilbmFile(b, distinctColours(colours), body, extra);
}

}  // namespace planartest

#endif  // AIFF_TESTS_READ_LINE_PALETTE_FIXTURES_H

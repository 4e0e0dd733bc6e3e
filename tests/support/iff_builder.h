// Builds small IFF files in memory for tests: chunks with big-endian
// integers, nested groups that patch their own lengths, and the padding of
// either form (2 for "FORM"/"CAT ", 4 for "FOR4").
#ifndef AIFF_TESTS_SUPPORT_IFF_BUILDER_H
#define AIFF_TESTS_SUPPORT_IFF_BUILDER_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testiff {

using Bytes = std::vector<uint8_t>;

inline void putBE16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
inline void putBE32(Bytes& b, uint32_t v) {
  putBE16(b, v >> 16);
  putBE16(b, v & 0xFFFF);
}
// Byte by byte: GCC 12 misreports a range insert into an empty vector here.
inline void putId(Bytes& b, const char* id) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(id[i]));
}
inline void putBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk: identifier, length, data, then zero bytes up to `align`.
inline Bytes chunk(const char* id, const Bytes& data, unsigned align = 2) {
  Bytes b;
  putId(b, id);
  putBE32(b, uint32_t(data.size()));
  putBytes(b, data);
  while (b.size() % align) b.push_back(0);
  return b;
}

// A group ("FORM", "CAT ", "FOR4"...): identifier, length, type, contents.
inline Bytes group(const char* id, const char* type, const Bytes& contents, unsigned align = 2) {
  Bytes data;
  putId(data, type);
  putBytes(data, contents);
  return chunk(id, data, align);
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) putBytes(b, p);
  return b;
}

struct Bmhd {
  uint16_t width = 8, height = 1;
  int16_t x = 0, y = 0;
  uint8_t planes = 1, masking = 0, compression = 0, pad = 0;
  uint16_t transparent = 0;
  uint8_t aspectX = 1, aspectY = 1;
  int16_t pageWidth = 320, pageHeight = 200;
};

inline Bytes bmhd(const Bmhd& h) {
  Bytes d;
  putBE16(d, h.width);
  putBE16(d, h.height);
  putBE16(d, uint16_t(h.x));
  putBE16(d, uint16_t(h.y));
  d.push_back(h.planes);
  d.push_back(h.masking);
  d.push_back(h.compression);
  d.push_back(h.pad);
  putBE16(d, h.transparent);
  d.push_back(h.aspectX);
  d.push_back(h.aspectY);
  putBE16(d, uint16_t(h.pageWidth));
  putBE16(d, uint16_t(h.pageHeight));
  return chunk("BMHD", d);
}

// "CMAP" from (r, g, b) triplets.
inline Bytes cmap(const std::vector<std::array<uint8_t, 3>>& colours) {
  Bytes d;
  for (const auto& c : colours) d.insert(d.end(), c.begin(), c.end());
  return chunk("CMAP", d);
}

struct Tbhd {
  uint32_t width = 1, height = 1;
  uint16_t ratio1 = 1, ratio2 = 1;
  uint32_t flags = 1;       // 1 RGB, 2 alpha, 4 depth
  uint16_t sampleSize = 0;  // 0: bytes, else 16-bit
  uint16_t tiles = 1;
  uint32_t compression = 1;
  bool long32 = true;       // 32-byte header (else 24)
};

inline Bytes tbhd(const Tbhd& h) {
  Bytes d;
  putBE32(d, h.width);
  putBE32(d, h.height);
  putBE16(d, h.ratio1);
  putBE16(d, h.ratio2);
  putBE32(d, h.flags);
  putBE16(d, h.sampleSize);
  putBE16(d, h.tiles);
  putBE32(d, h.compression);
  if (h.long32) {
    putBE32(d, 0);
    putBE32(d, 0);
  }
  return chunk("TBHD", d, 4);
}

// A tile chunk ("RGBA" or "ZBUF") with its coordinates and data.
inline Bytes tile(const char* id, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                  const Bytes& data) {
  Bytes d;
  putBE16(d, x1);
  putBE16(d, y1);
  putBE16(d, x2);
  putBE16(d, y2);
  putBytes(d, data);
  return chunk(id, d, 4);
}

}  // namespace testiff

#endif  // AIFF_TESTS_SUPPORT_IFF_BUILDER_H

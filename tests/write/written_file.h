// Takes a file the plug-in wrote apart: the frame's fields and every tile
// chunk, with the checks every written file must pass (lengths, alignment,
// identifiers). Also a plain decoder of its tiles into host-ordered pixels,
// for tests that do not go through our reader.
#ifndef AIFF_TESTS_WRITE_WRITTEN_FILE_H
#define AIFF_TESTS_WRITE_WRITTEN_FILE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace writetest {

using Bytes = std::vector<uint8_t>;

inline uint32_t be32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
inline uint16_t be16(const Bytes& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }
inline std::string id(const Bytes& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

struct TileChunk {
  size_t offset = 0;  // of the chunk in the file
  uint32_t size = 0;  // the size field: data length + 8
  uint16_t left = 0, top = 0, lastColumn = 0, lastRow = 0;
  Bytes data;          // size - 8 bytes
  Bytes padding;       // bytes up to the next multiple of 4
};

struct WrittenFile {
  std::string error;  // empty when the file is well formed
  uint32_t formLength = 0, groupLength = 0;
  uint32_t width = 0, height = 0, flags = 0, compression = 0;
  uint16_t sampleSize = 0, tileCount = 0, ratio1 = 0, ratio2 = 0;
  std::vector<TileChunk> tiles;
};

inline Bytes readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parses the 64-byte frame and the chunks behind it. `error` names the first
// thing that is not as the writer promises.
inline WrittenFile parseWrittenFile(const Bytes& b) {
  WrittenFile f;
  if (b.size() < 64) {
    f.error = "shorter than the frame";
    return f;
  }
  if (id(b, 0) != "FOR4" || id(b, 8) != "CIMG" || id(b, 12) != "TBHD" || be32(b, 16) != 32 ||
      id(b, 52) != "FOR4" || id(b, 60) != "TBMP") {
    f.error = "frame identifiers";
    return f;
  }
  f.formLength = be32(b, 4);
  f.width = be32(b, 20);
  f.height = be32(b, 24);
  f.ratio1 = be16(b, 28);
  f.ratio2 = be16(b, 30);
  f.flags = be32(b, 32);
  f.sampleSize = be16(b, 36);
  f.tileCount = be16(b, 38);
  f.compression = be32(b, 40);
  if (be32(b, 44) != 0 || be32(b, 48) != 0) f.error = "header tail not zero";
  f.groupLength = be32(b, 56);
  size_t at = 64;
  while (at < b.size() && f.error.empty()) {
    if (at + 16 > b.size()) {
      f.error = "cut chunk header at " + std::to_string(at);
      break;
    }
    TileChunk t;
    t.offset = at;
    if (id(b, at) != "RGBA") f.error = "chunk at " + std::to_string(at) + " is not RGBA";
    t.size = be32(b, at + 4);
    t.left = be16(b, at + 8);
    t.top = be16(b, at + 10);
    t.lastColumn = be16(b, at + 12);
    t.lastRow = be16(b, at + 14);
    size_t dataEnd = at + 8 + t.size;
    size_t next = at + 8 + ((size_t(t.size) + 3) & ~size_t(3));
    if (t.size < 8 || next > b.size()) {
      f.error = "chunk at " + std::to_string(at) + " runs past the file";
      break;
    }
    t.data.assign(b.begin() + long(at + 16), b.begin() + long(dataEnd));
    t.padding.assign(b.begin() + long(dataEnd), b.begin() + long(next));
    f.tiles.push_back(std::move(t));
    at = next;
  }
  return f;
}

// The tile coding's decoder, plainly: packets until `length` bytes.
inline bool unpackForTest(const Bytes& in, size_t length, Bytes& out) {
  out.clear();
  size_t i = 0;
  while (out.size() < length) {
    if (i >= in.size()) return false;
    uint8_t c = in[i++];
    size_t count = (c & 0x7F) + 1u;
    if (out.size() + count > length) return false;
    if (c & 0x80) {
      if (i >= in.size()) return false;
      out.insert(out.end(), count, in[i++]);
    } else {
      if (i + count > in.size()) return false;
      out.insert(out.end(), in.begin() + long(i), in.begin() + long(i + count));
      i += count;
    }
  }
  return true;
}

// Decoded pixels of a written file, host order: rows from the top, pixels
// interleaved, channel c of the host being tile position C - 1 - c; 16-bit
// samples as stored (0..65535). Empty with `error` set when a tile is bad.
struct DecodedImage {
  std::string error;
  uint32_t width = 0, height = 0, channels = 0, sampleBytes = 0;
  std::vector<uint32_t> samples;  // (y * width + x) * channels + c
  uint32_t at(uint32_t x, uint32_t y, uint32_t c) const {
    return samples[(size_t(y) * width + x) * channels + c];
  }
};

inline DecodedImage decodeWrittenFile(const WrittenFile& f) {
  DecodedImage d;
  d.width = f.width;
  d.height = f.height;
  d.channels = (f.flags & 2) ? 4 : 3;
  d.sampleBytes = f.sampleSize ? 2 : 1;
  d.samples.assign(size_t(d.width) * d.height * d.channels, 0);
  const uint32_t C = d.channels, b = d.sampleBytes;
  for (const TileChunk& t : f.tiles) {
    uint32_t tw = t.lastColumn - t.left + 1u, th = t.lastRow - t.top + 1u, n = tw * th;
    size_t raw = size_t(C) * n * b;
    Bytes bytes;
    bool isRaw = t.data.size() >= raw;
    if (isRaw)
      bytes = t.data;
    else if (!unpackForTest(t.data, raw, bytes)) {
      d.error = "bad coded tile at " + std::to_string(t.offset);
      return d;
    }
    for (uint32_t y = 0; y < th; ++y)
      for (uint32_t x = 0; x < tw; ++x)
        for (uint32_t k = 0; k < C; ++k) {
          size_t i = size_t(y) * tw + x;
          uint32_t v;
          if (isRaw) {
            size_t at = (i * C + k) * b;
            v = b == 2 ? uint32_t(bytes[at] << 8 | bytes[at + 1]) : bytes[at];
          } else if (b == 2) {
            v = uint32_t(bytes[size_t(k) * n + i] << 8 | bytes[size_t(C) * n + size_t(k) * n + i]);
          } else {
            v = bytes[size_t(k) * n + i];
          }
          uint32_t fileRow = t.top + y, column = t.left + x;
          if (fileRow >= d.height || column >= d.width) {
            d.error = "tile outside the image at " + std::to_string(t.offset);
            return d;
          }
          uint32_t hostRow = d.height - 1 - fileRow;
          d.samples[(size_t(hostRow) * d.width + column) * C + (C - 1 - k)] = v;
        }
  }
  return d;
}

}  // namespace writetest

#endif  // AIFF_TESTS_WRITE_WRITTEN_FILE_H

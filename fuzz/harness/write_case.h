// Harness 3: a small document made from the input is saved, read back and
// compared exactly.
//
// Input layout (an exhausted input reads as zeros):
//   byte 0   kind: bitmap, grayscale, indexed, RGB, RGB + alpha, RGB 16-bit,
//            RGB 16-bit + alpha, RGB with four channels and no alpha
//   byte 1   width  (0..143)
//   byte 2   height (0..143)
//   byte 3   indexed: palette entries given; the rest repeat the last or
//            are white (bit 7 of byte 4)
//   byte 4   flags
//   then     palette entries (3 bytes each), then samples: the remaining
//            bytes in order, repeated from the start when they run out
//
// What comes back: RGB documents as they are (16-bit exactly, through both
// mappings); grayscale, indexed and bitmap documents as 8-bit RGB (gray g
// as g, g, g; an index as its palette entry; a set bit black, a clear bit
// white). A document of width 0 is refused before anything is written.
#ifndef AIFF_FUZZ_HARNESS_WRITE_CASE_H
#define AIFF_FUZZ_HARNESS_WRITE_CASE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_source.h"
#include "checked_host.h"
#include "mem_file.h"
#include "operations.h"
#include "read_case.h"

namespace fuzzcheck {

// Document sizes stay small so that a run is quick; the writer's bounds do
// not depend on them (one tile and the first transfer's rows).
constexpr int kMaxDocumentSide = 143;
constexpr size_t kWriteMemoryBound = size_t(4) << 20;

inline aiffhost::Image documentFrom(ByteSource& in) {
  aiffhost::Image doc;
  const int kind = in.byte() % 8;
  doc.width = in.byte() % (kMaxDocumentSide + 1);
  doc.height = in.byte() % (kMaxDocumentSide + 1);
  const int paletteGiven = in.byte();
  const uint8_t flags = in.byte();
  switch (kind) {
    case 0: doc.mode = kModeBitmap; doc.channels = 1; break;
    case 1: doc.mode = kModeGrayscale; doc.channels = 1; break;
    case 2: doc.mode = kModeIndexed; doc.channels = 1; break;
    case 3: doc.mode = kModeRgb; doc.channels = 3; break;
    case 4: doc.mode = kModeRgb; doc.channels = 4; doc.alphaChannel = 3; break;
    case 5: doc.mode = kModeRgb16; doc.channels = 3; break;
    case 6: doc.mode = kModeRgb16; doc.channels = 4; doc.alphaChannel = 3; break;
    default: doc.mode = kModeRgb; doc.channels = 4; break;
  }
  if (doc.mode == kModeIndexed) {
    const uint8_t fill = (flags & 0x80) ? 255 : 0;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        doc.palette[c][i] = i < paletteGiven ? in.byte() : (flags & 0x40) && i > 0 ? doc.palette[c][i - 1] : fill;
  }
  doc.allocate();

  const uint8_t* samples = in.rest();
  const size_t given = in.left();
  size_t at = 0;
  auto next = [&]() -> uint8_t {
    if (given == 0) return 0;
    const uint8_t b = samples[at];
    at = (at + 1) % given;
    return b;
  };
  if (doc.mode == kModeBitmap) {
    for (uint8_t& b : doc.pixels) b = next();
  } else {
    for (int32_t y = 0; y < doc.height; ++y)
      for (int32_t x = 0; x < doc.width; ++x)
        for (int32_t c = 0; c < doc.channels; ++c) {
          uint32_t v = next();
          if (doc.mode == kModeRgb16) v = ((v << 8) | next()) % 32769;
          doc.setSample(x, y, c, v);
        }
  }
  return doc;
}

// The sample the read-back image must hold at (x, y, c).
inline uint32_t expectedSample(const aiffhost::Image& doc, int32_t x, int32_t y, int32_t c) {
  switch (doc.mode) {
    case kModeBitmap: return doc.sample(x, y, 0) ? 0 : 255;
    case kModeGrayscale: return doc.sample(x, y, 0);
    case kModeIndexed: return doc.palette[c][doc.sample(x, y, 0)];
    default: return doc.sample(x, y, c);
  }
}

inline void compareReadBack(const aiffhost::Image& doc, const aiffhost::Image& back, Verdict& verdict) {
  const bool wide = doc.mode == kModeRgb16;
  const int32_t channels = doc.mode == kModeRgb || wide ? doc.channels : 3;
  if (back.mode != (wide ? kModeRgb16 : kModeRgb) || back.width != doc.width || back.height != doc.height ||
      back.channels != channels) {
    verdict.fail("read back a " + std::to_string(back.width) + " x " + std::to_string(back.height) +
                 " image of mode " + std::to_string(back.mode) + " with " + std::to_string(back.channels) +
                 " channels from a " + std::to_string(doc.width) + " x " + std::to_string(doc.height) +
                 " document of mode " + std::to_string(doc.mode));
    return;
  }
  if (channels == 4 && back.alphaChannel != 3) verdict.fail("the fourth channel did not come back as alpha");
  for (int32_t y = 0; y < doc.height; ++y)
    for (int32_t x = 0; x < doc.width; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        const uint32_t want = expectedSample(doc, x, y, c), got = back.sample(x, y, c);
        if (want != got) {
          verdict.fail("sample (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(c) +
                       ") came back as " + std::to_string(got) + ", written as " + std::to_string(want));
          return;
        }
      }
}

// Reads `bytes` back with a checked host that accepts everything.
inline void readBackAndCompare(const std::vector<uint8_t>& bytes, const aiffhost::Image& doc, Verdict& verdict) {
  MemFile file(bytes.data(), bytes.size());
  CheckedHost reader(verdict);
  reader.memoryBound = readMemoryBound(bytes.size());
  reader.host.imageLimit = kFuzzImageLimit;
  const OperationResult read = runRead(reader, file.fd(), hostModesOf(kAllModesBits), -1, verdict);
  if (!read.success()) {
    verdict.fail("a file the plug-in wrote (" + std::to_string(bytes.size()) + " bytes) did not read back: " +
                 std::to_string(read.result) + " from selector " + std::to_string(read.failedSelector));
    return;
  }
  compareReadBack(doc, reader.host.image, verdict);
}

// Writes `doc` with `checked` into a fresh file; on success the file must
// read back as the document.
inline WriteResult writeAndCheck(CheckedHost& checked, const aiffhost::Image& doc, Verdict& verdict) {
  MemFile file;
  checked.host.image = doc;
  checked.memoryBound = kWriteMemoryBound;
  const WriteResult written = runWrite(checked, file.fd(), verdict);
  if (doc.width == 0 && written.result == 0)
    verdict.fail("a document of width 0 was saved");
  if (doc.width == 0 && !file.bytes().empty() && written.wrote)
    verdict.fail("a document of width 0 left " + std::to_string(file.bytes().size()) + " bytes in the file");
  if (written.success() && doc.width > 0) readBackAndCompare(file.bytes(), doc, verdict);
  return written;
}

inline void runWriteInput(const uint8_t* data, size_t size, Verdict& verdict) {
  ByteSource in(data, size);
  const aiffhost::Image doc = documentFrom(in);
  CheckedHost checked(verdict);
  writeAndCheck(checked, doc, verdict);
}

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_WRITE_CASE_H

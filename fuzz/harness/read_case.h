// Harness 1: read any file. The last kReadTrailerBytes bytes of the input
// are not part of the file but choose how the host behaves:
//
//   trailer[0]  bits 0-4: modes the host accepts (bitmap, grayscale,
//               indexed, RGB, RGB 16-bit); bit 5: no buffer services;
//               bit 6: no handle services; bit 7: handles stay in place
//   trailer[1]  alphaChannel as a signed byte (-1: none)
//   trailer[2]  low nibble: fail the k-th buffer allocation; high nibble:
//               fail the k-th lock (0: never)
//   trailer[3]  answer stop at the k-th abortCheck (0: never)
//
// A shorter input is a file read by a host that accepts everything.
#ifndef AIFF_FUZZ_HARNESS_READ_CASE_H
#define AIFF_FUZZ_HARNESS_READ_CASE_H

#include <cstddef>
#include <cstdint>

#include "checked_host.h"
#include "mem_file.h"
#include "operations.h"

namespace fuzzcheck {

constexpr size_t kReadTrailerBytes = 4;
constexpr uint8_t kAllModesBits = 0x1F;

// The host's image limit while fuzzing: large enough for every fixture,
// small enough that a header claiming 65535 x 65535 is refused at once.
constexpr size_t kFuzzImageLimit = size_t(8) << 20;

// What the plug-in may take from the host for a file of `fileBytes`: the
// read set-up's row buffers (at most a few hundred KiB for any header) and
// one tile, which can hold no more than its run-length data can produce (a
// 2-byte packet gives at most 128 bytes) in each of its two buffers.
inline size_t readMemoryBound(size_t fileBytes) { return (size_t(4) << 20) + 140 * fileBytes; }

inline int16_t hostModesOf(uint8_t bits) {
  int16_t modes = 0;
  const int16_t modeOfBit[5] = {kModeBitmap, kModeGrayscale, kModeIndexed, kModeRgb, kModeRgb16};
  for (int i = 0; i < 5; ++i)
    if (bits & (1 << i)) modes = static_cast<int16_t>(modes | (1 << modeOfBit[i]));
  return modes;
}

inline void runReadInput(const uint8_t* data, size_t size, Verdict& verdict) {
  uint8_t trailer[kReadTrailerBytes] = {kAllModesBits, 0xFF, 0, 0};
  size_t fileBytes = size;
  if (size >= kReadTrailerBytes) {
    fileBytes = size - kReadTrailerBytes;
    for (size_t i = 0; i < kReadTrailerBytes; ++i) trailer[i] = data[fileBytes + i];
  }

  MemFile file(data, fileBytes);
  CheckedHost checked(verdict);
  checked.memoryBound = readMemoryBound(fileBytes);
  aiffhost::Host& host = checked.host;
  host.imageLimit = kFuzzImageLimit;
  host.bufferLimit = 2 * checked.memoryBound;
  host.faults.noBufferSuite = (trailer[0] & 0x20) != 0;
  host.faults.noHandleSuite = (trailer[0] & 0x40) != 0;
  host.faults.moveHandles = (trailer[0] & 0x80) == 0;
  host.faults.failAllocateAt = trailer[2] & 0x0F;
  host.faults.failLockAt = trailer[2] >> 4;
  host.faults.stopAtAbortCheck = trailer[3];

  runRead(checked, file.fd(), hostModesOf(trailer[0]), static_cast<int8_t>(trailer[1]), verdict);
}

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_READ_CASE_H

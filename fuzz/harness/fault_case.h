// Harness 4: the input picks which host call fails.
//
// Input layout:
//   byte 0      bit 0: 0 a read, 1 a write
//   bytes 1-2   k: the k-th failable host call (abortCheck, exchangePixels,
//               allocHandle, buffer allocate and lock, handle new, all kinds
//               counted together from 1) is answered with a failure
//   byte 3      the code a failed exchangePixels returns (an index into a
//               short list that includes a code outside the table)
//   the rest    the file to read (no trailer), or the document to write
//               (the layout of harness 3)
//
// Beyond the checks of every call (the right code, nothing held, no host
// call after the failure): a read that still succeeds gives the same image
// as a read without the fault, and a write that still succeeds gives a file
// that reads back as the document.
#ifndef AIFF_FUZZ_HARNESS_FAULT_CASE_H
#define AIFF_FUZZ_HARNESS_FAULT_CASE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "byte_source.h"
#include "checked_host.h"
#include "mem_file.h"
#include "operations.h"
#include "read_case.h"
#include "write_case.h"

namespace fuzzcheck {

inline int16_t exchangeCodeOf(uint8_t choice) {
  const int16_t codes[4] = {-36, -108, -30500, 4711};
  return codes[choice % 4];
}

inline bool sameImage(const aiffhost::Image& a, const aiffhost::Image& b) {
  return a.mode == b.mode && a.width == b.width && a.height == b.height && a.channels == b.channels &&
         a.alphaChannel == b.alphaChannel && a.pixels == b.pixels;
}

inline void runFaultInput(const uint8_t* data, size_t size, Verdict& verdict) {
  ByteSource in(data, size);
  const bool write = in.byte() & 1;
  const int failAt = in.u16();
  const int16_t exchangeCode = exchangeCodeOf(in.byte());

  if (write) {
    const aiffhost::Image doc = documentFrom(in);
    CheckedHost checked(verdict);
    checked.failCallAt = failAt;
    checked.exchangeFailCode = exchangeCode;
    writeAndCheck(checked, doc, verdict);
    return;
  }

  const uint8_t* file = in.rest();
  const size_t fileBytes = in.left();
  auto read = [&](int failCallAt, Verdict& v, aiffhost::Image& image) {
    MemFile memFile(file, fileBytes);
    CheckedHost checked(v);
    checked.failCallAt = failCallAt;
    checked.exchangeFailCode = exchangeCode;
    checked.memoryBound = readMemoryBound(fileBytes);
    checked.host.imageLimit = kFuzzImageLimit;
    const OperationResult r = runRead(checked, memFile.fd(), hostModesOf(kAllModesBits), -1, v);
    image = checked.host.image;
    return r;
  };
  aiffhost::Image faulty;
  const OperationResult r = read(failAt, verdict, faulty);
  if (!r.success()) return;
  Verdict clean;
  aiffhost::Image reference;
  const OperationResult c = read(0, clean, reference);
  if (!c.success() || !sameImage(faulty, reference))
    verdict.fail("a read with host call " + std::to_string(failAt) +
                 " failing succeeded with another image than the read without the fault");
}

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_FAULT_CASE_H

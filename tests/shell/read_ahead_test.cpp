// The read-ahead under the file primitives, against the plain platform
// calls the primitives made before it: the same values, results, short
// reads and positions for any mix of reads and moves, and far fewer reads
// of the system.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shell/file_io.h"
#include "shell/platform.h"
#include "shell/read_ahead.h"
#include "support/read_counter.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file of `size` numbered bytes, open twice: one descriptor for the
// primitives, one for the reference.
Bytes numberedBytes(size_t size) {
  Bytes contents(size);
  for (size_t i = 0; i < size; ++i) contents[i] = uint8_t(i * 7 + i / 251);
  return contents;
}

struct TwoViews {
  testsupport::TempFile file;
  int mine = -1, reference = -1;
  FormatParams params{};
  PluginGlobals globals{};
  explicit TwoViews(size_t size) : file(numberedBytes(size)) {
    mine = open(file.path().c_str(), O_RDONLY);
    reference = open(file.path().c_str(), O_RDONLY);
    params.fileRef = mine;
    globals.params = &params;
  }
  ~TwoViews() {
    endReadAhead(mine);
    close(mine);
    close(reference);
  }
};

// The primitives as they were: one platform call per request.
struct Reference {
  int fd;
  int16_t result = 0;
  bool readFully(uint8_t* out, uint32_t count) {
    int32_t got = osRead(fd, out, count);
    return got != kOsFailure32 && uint32_t(got) == count;
  }
  uint32_t readBE(int bytes) {
    uint8_t b[4] = {0, 0, 0, 0};
    if (!readFully(b, uint32_t(bytes))) result = errReadFailed;
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
    return v;
  }
  int16_t seek(int16_t origin, int32_t offset) {
    return osSeek(fd, offset, origin) == kOsFailure32 ? errSeekFailed : 0;
  }
  uint32_t position() { return uint32_t(osSeek(fd, 0, kSeekFromCurrent)); }
};

// Random requests of every kind, small and large, moves inside and outside
// the block, before the start and past the end; after each, the same
// outcome on both sides.
TEST(ReadAhead, AnyMixOfRequestsMatchesThePlainCalls) {
  for (size_t size : {size_t{0}, size_t{5}, size_t{4000}, size_t{kReadAheadBytes} + 3, size_t{200000}}) {
    SCOPED_TRACE(size);
    TwoViews file(size);
    Reference ref{file.reference};
    std::mt19937 random(uint32_t(size) + 1);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int step = 0; step < 3000; ++step) {
      SCOPED_TRACE(step);
      const uint32_t kind = below(9);
      if (kind < 3) {
        const int bytes = kind == 0 ? 1 : kind == 1 ? 2 : 4;
        const uint32_t got = bytes == 1 ? readByte(&file.globals) : bytes == 2 ? readBE16(&file.globals)
                                                                                : readBE32(&file.globals);
        ASSERT_EQ(got, ref.readBE(bytes));
      } else if (kind < 5) {
        // Block reads: a few bytes, about a block, or several blocks.
        const uint32_t scale = below(3);
        uint32_t count = scale == 0 ? below(64) : scale == 1 ? below(2 * kReadAheadBytes) : below(100000);
        Bytes a(count + 1, 0xEE), b(count + 1, 0xEE);
        const int16_t status = readBlock(file.mine, &count, a.data());
        ASSERT_EQ(status, ref.readFully(b.data(), count) ? 0 : errReadFailed);
        ASSERT_EQ(a, b);
      } else if (kind < 8) {
        const int16_t origin = int16_t(below(3));
        const int32_t span = int32_t(size) + 100;
        int32_t offset = int32_t(below(uint32_t(2 * span))) - span;
        if (origin == kSeekFromStart && below(2)) offset = int32_t(below(uint32_t(span)));
        if (origin == kSeekFromCurrent && below(2)) offset = int32_t(below(64)) - 32;
        ASSERT_EQ(setFilePosition(file.mine, origin, offset), ref.seek(origin, offset))
            << "origin " << origin << " offset " << offset;
      } else {
        uint32_t fileSize = 0;
        ASSERT_EQ(getFileSize(file.mine, &fileSize), 0);
        ASSERT_EQ(fileSize, size);
      }
      ASSERT_EQ(file.globals.result, ref.result);
      uint32_t position = 0;
      ASSERT_EQ(getFilePosition(file.mine, &position), 0);
      ASSERT_EQ(position, ref.position());
    }
    // Once the read-ahead ends, the system's pointer is where the
    // primitives said.
    uint32_t position = 0;
    getFilePosition(file.mine, &position);
    endReadAhead(file.mine);
    EXPECT_EQ(lseek(file.mine, 0, SEEK_CUR), off_t(position));
  }
}

// A file read a byte at a time, with a short skip now and then, costs one
// system read per block (and one more that finds the end), not one per
// byte; the skips inside the block cost none.
TEST(ReadAhead, OneSystemReadServesABlockOfSmallReads) {
  const size_t size = 3 * kReadAheadBytes + 100;
  TwoViews file(size);
  testio::ReadCounter counter;
  if (!counter.start()) GTEST_SKIP() << "no read accounting (no /proc/self/io, or under valgrind)";
  uint32_t sum = 0, expected = 0;
  for (size_t i = 0; i < size; ++i) {
    sum += readByte(&file.globals);
    expected += uint8_t(i * 7 + i / 251);
    if (i % 100 == 99 && i + 11 < size) {
      ASSERT_EQ(setFilePosition(file.mine, kSeekFromCurrent, 10), 0);
      i += 10;
    }
  }
  const long calls = counter.stop();
  EXPECT_EQ(file.globals.result, 0);
  EXPECT_EQ(sum, expected);
  EXPECT_LE(calls, 5) << "a byte at a time through " << size << " bytes";
  readByte(&file.globals);
  EXPECT_EQ(file.globals.result, errReadFailed) << "past the end";
}

// A write after reads goes where the primitives said the file was.
TEST(ReadAhead, AWriteLandsAtTheReportedPosition) {
  TwoViews file(100);
  close(file.mine);
  file.mine = open(file.file.path().c_str(), O_RDWR);
  file.params.fileRef = file.mine;
  EXPECT_EQ(readBE32(&file.globals), 0x00070E15u);
  writeByte(&file.globals, 0xAB);
  EXPECT_EQ(file.globals.result, 0);
  uint8_t b[6] = {};
  ASSERT_EQ(pread(file.reference, b, 6, 0), 6);
  EXPECT_EQ(b[3], 0x15);
  EXPECT_EQ(b[4], 0xAB);
  EXPECT_EQ(b[5], uint8_t(5 * 7));
  EXPECT_EQ(lseek(file.mine, 0, SEEK_CUR), 5);
}

}  // namespace

#endif  // !_WIN32

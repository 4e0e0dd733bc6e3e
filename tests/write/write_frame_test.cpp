// The file frame and the final lengths, written to real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "shell/file_io.h"
#include "write/temp_files.h"
#include "write/write_call.h"
#include "write/file_frame.h"
#include "write/write_setup.h"
#include "write/written_file.h"

namespace {

using writetest::Bytes;
using writetest::DirectCall;
using writetest::TempFile;

Bytes frameOf(DirectCall& call, TempFile& file) {
  call.params.fileRef = file.fd();
  analyzeDocument(&call.globals);
  EXPECT_EQ(writeFileHeader(&call.globals), 0);
  EXPECT_EQ(call.globals.result, 0);
  return writetest::readFileBytes(file.path());
}

TEST(WriteFrame, WritesTheSixtyFourBytes) {
  DirectCall call;
  TempFile file;
  call.document(kModeRgb, 100, 70, 3);
  Bytes b = frameOf(call, file);
  Bytes expected = {
      'F', 'O', 'R', '4', 0, 0, 0, 0,   'C', 'I', 'M', 'G', 'T', 'B', 'H', 'D',
      0,   0,   0,   32,  0, 0, 0, 100, 0,   0,   0,   70,  0,   1,   0,   1,
      0,   0,   0,   1,   0, 0, 0, 4,   0,   0,   0,   1,   0,   0,   0,   0,
      0,   0,   0,   0,   'F', 'O', 'R', '4', 0, 0, 0, 0,  'T', 'B', 'M', 'P'};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(call.header().dataOffset, 60u);
}

struct FlagsCase {
  const char* name;
  int16_t mode, channels;
  int32_t alphaChannel;
  uint32_t flags;
  uint16_t sampleSize;
};

TEST(WriteFrame, AnnouncesTheChannelsAndSampleSizeTheTilesHold) {
  std::vector<FlagsCase> cases = {
      {"three channels", kModeRgb, 3, -1, 1, 0},
      {"four channels", kModeRgb, 4, -1, 3, 0},
      {"three channels, alpha at 0 is not alpha", kModeRgb, 3, 0, 1, 0},
      {"three channels, alpha at 3", kModeRgb, 3, 3, 3, 0},
      {"16-bit", kModeRgb16, 3, -1, 1, 1},
      {"16-bit with alpha", kModeRgb16, 4, 3, 3, 1},
      // Expanded documents are stored as three 8-bit channels whatever the
      // host says about alpha; otherwise the header would not fit the tiles.
      {"grayscale with an alpha index", kModeGrayscale, 2, 1, 1, 0},
      {"indexed", kModeIndexed, 1, -1, 1, 0},
      {"bitmap", kModeBitmap, 1, -1, 1, 0},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.name);
    DirectCall call;
    TempFile file;
    call.document(c.mode, 10, 10, c.channels);
    call.params.alphaChannel = c.alphaChannel;
    writetest::WrittenFile f = writetest::parseWrittenFile(frameOf(call, file));
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(f.flags, c.flags);
    EXPECT_EQ(f.sampleSize, c.sampleSize);
  }
}

// A record that a 16-bit analysis marked wide must not make a grayscale
// document's header announce 16-bit tiles.
TEST(WriteFrame, ExpandedDocumentIgnoresAnEarlierWideRecord) {
  DirectCall call;
  TempFile file;
  call.document(kModeRgb16, 10, 10, 3);
  analyzeDocument(&call.globals);
  ASSERT_EQ(call.header().wideSamples, 1);
  call.document(kModeGrayscale, 10, 10, 1);
  writetest::WrittenFile f = writetest::parseWrittenFile(frameOf(call, file));
  EXPECT_EQ(f.sampleSize, 0);
}

TEST(WriteFrame, TileCountKeepsItsLow16Bits) {
  struct {
    int16_t width, height;
    uint16_t tiles;
  } cases[] = {{1, 1, 1}, {64, 64, 1}, {65, 64, 2}, {100, 70, 4}, {65, 1, 2},
               {30000, 30000, uint16_t(469 * 469)}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    DirectCall call;
    TempFile file;
    call.document(kModeRgb, c.width, c.height, 3);
    EXPECT_EQ(writetest::parseWrittenFile(frameOf(call, file)).tileCount, c.tiles);
  }
}

// The frame starts at offset 0 even when the file was elsewhere.
TEST(WriteFrame, StartsAtTheBeginningOfTheFile) {
  DirectCall call;
  TempFile file;
  std::string junk(200, 'x');
  ASSERT_EQ(write(file.fd(), junk.data(), junk.size()), 200);
  call.document(kModeRgb, 1, 1, 3);
  Bytes b = frameOf(call, file);
  ASSERT_EQ(b.size(), 200u);
  EXPECT_EQ(writetest::id(b, 0), "FOR4");
  EXPECT_EQ(writetest::id(b, 60), "TBMP");
  EXPECT_EQ(b[64], 'x');
}

TEST(WriteFrame, ReportsTheFailuresOfRealDescriptors) {
  {
    SCOPED_TRACE("disk full: every write fails, the last failure is kept");
    DirectCall call;
    writetest::DiskFull full;
    call.document(kModeRgb, 10, 10, 3);
    call.params.fileRef = full.fd;
    analyzeDocument(&call.globals);
    EXPECT_EQ(writeFileHeader(&call.globals), errDiskFull);
    EXPECT_EQ(call.globals.result, errDiskFull);
  }
  {
    SCOPED_TRACE("read-only descriptor");
    DirectCall call;
    TempFile file;
    file.reopenReadOnly();
    call.document(kModeRgb, 10, 10, 3);
    call.params.fileRef = file.fd();
    analyzeDocument(&call.globals);
    EXPECT_EQ(writeFileHeader(&call.globals), errIO);
  }
  {
    SCOPED_TRACE("a pipe cannot be positioned: nothing is written");
    DirectCall call;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    call.document(kModeRgb, 10, 10, 3);
    call.params.fileRef = ends[1];
    analyzeDocument(&call.globals);
    EXPECT_EQ(writeFileHeader(&call.globals), errSeekFailed);
    close(ends[1]);
    char byte;
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    close(ends[0]);
  }
}

// Writes a frame and `tail` bytes behind it, then runs finishWrite.
struct Finished {
  int16_t result;
  Bytes file;
};

Finished finishAfter(size_t tail) {
  DirectCall call;
  TempFile file;
  call.document(kModeRgb, 10, 10, 3);
  frameOf(call, file);
  Bytes body(tail, 0xAB);
  EXPECT_EQ(write(file.fd(), body.data(), body.size()), ssize_t(tail));
  call.globals.result = 0;
  finishWrite(&call.globals);
  return {call.globals.result, writetest::readFileBytes(file.path())};
}

TEST(WriteFinish, PatchesBothLengths) {
  // The last tile chunk ends at offset 1000.
  Finished done = finishAfter(1000 - 64);
  EXPECT_EQ(done.result, 0);
  ASSERT_EQ(done.file.size(), 1000u);
  EXPECT_EQ(writetest::be32(done.file, 56), 940u);
  EXPECT_EQ(writetest::be32(done.file, 4), 992u);
}

// An odd end gets one zero byte; the lengths count without it.
TEST(WriteFinish, AlignsAnOddEnd) {
  Finished done = finishAfter(101);
  ASSERT_EQ(done.file.size(), 64u + 101u + 1u);
  EXPECT_EQ(done.file.back(), 0);
  EXPECT_EQ(writetest::be32(done.file, 56), 64u + 101u - 60u);
  EXPECT_EQ(writetest::be32(done.file, 4), 64u + 101u - 8u);
}

TEST(WriteFinish, DiskFullIsReported) {
  DirectCall call;
  writetest::DiskFull full;
  call.document(kModeRgb, 10, 10, 3);
  analyzeDocument(&call.globals);
  call.header().dataOffset = 60;
  call.params.fileRef = full.fd;
  finishWrite(&call.globals);
  EXPECT_EQ(call.globals.result, errDiskFull);
}

// When the file cannot be positioned no length may land at the wrong place.
TEST(WriteFinish, WritesNothingWhereItCannotPosition) {
  {
    SCOPED_TRACE("no frame was written: the group's place is unknown");
    DirectCall call;
    TempFile file;
    call.params.fileRef = file.fd();
    ASSERT_EQ(write(file.fd(), "abcdefgh", 8), 8);
    call.header().dataOffset = 0;
    finishWrite(&call.globals);
    EXPECT_EQ(call.globals.result, errSeekFailed);
    EXPECT_EQ(writetest::readFileBytes(file.path()), Bytes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
  }
  {
    SCOPED_TRACE("a descriptor that cannot be positioned");
    DirectCall call;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    call.params.fileRef = ends[1];
    call.header().dataOffset = 60;
    finishWrite(&call.globals);
    EXPECT_EQ(call.globals.result, errSeekFailed);
    close(ends[1]);
    char byte;
    EXPECT_EQ(read(ends[0], &byte, 1), 0) << "something was written to the pipe";
    close(ends[0]);
  }
  {
    SCOPED_TRACE("a position beyond what 32 bits can say");
    DirectCall call;
    TempFile file;
    call.params.fileRef = file.fd();
    call.header().dataOffset = 60;
    ASSERT_EQ(lseek(file.fd(), off_t(3) << 30, SEEK_SET), off_t(3) << 30);
    finishWrite(&call.globals);
    EXPECT_EQ(call.globals.result, errSeekFailed);
    struct stat st;
    ASSERT_EQ(fstat(file.fd(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST(WriteFinish, WithoutHeaderInfoReportsBadParameters) {
  DirectCall call;
  TempFile file;
  call.params.fileRef = file.fd();
  call.dropHeader();
  finishWrite(&call.globals);
  EXPECT_EQ(call.globals.result, errBadParameters);
  EXPECT_TRUE(writetest::readFileBytes(file.path()).empty());
}

}  // namespace

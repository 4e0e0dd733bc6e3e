// The file primitives on real files, pipes and devices: big-endian values,
// sticky results, block transfers, positioning, and the mapping of the
// operating system's errors to result codes.
#include <gtest/gtest.h>

#include "shell/file_io.h"
#include "shell/platform.h"

namespace {

// The last-error numbers of the table and what a write failing with each
// reports.
TEST(MapOsError, FollowsTheTable) {
  struct Case {
    uint32_t lastError;
    int16_t expected;
  };
  const Case cases[] = {
      {5, errFileLocked},       {12, errPermission},  {13, errBadFileRef},
      {14, errOutOfMemory},     {19, errWriteProtected}, {25, errPosition},
      {112, errDiskFull},       {0, errIO},           {4, errIO},
      {6, errIO},               {18, errIO},          {31, errIO},
      {111, errIO},             {113, errIO},         {0xFFFFFFFFu, errIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastError);
    osSetLastError(c.lastError);
    EXPECT_EQ(mapOsError(), c.expected);
  }
}

}  // namespace

#if !defined(_WIN32)

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

using testsupport::TempFile;

// A descriptor closed at the end.
struct Descriptor {
  int fd;
  explicit Descriptor(int descriptor) : fd(descriptor) { EXPECT_GE(fd, 0); }
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

// The record and block the primitives see, on a given descriptor.
struct FileState {
  FormatParams params{};
  PluginGlobals globals{};
  explicit FileState(int fd) {
    params.fileRef = fd;
    globals.params = &params;
  }
};

off_t positionOf(int fd) { return lseek(fd, 0, SEEK_CUR); }

TEST(StickyReaders, ReadBigEndianValuesInTurn) {
  TempFile file({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01});
  Descriptor d(open(file.path().c_str(), O_RDONLY));
  FileState state(d.fd);

  EXPECT_EQ(readBE32(&state.globals), 0x12345678u);
  EXPECT_EQ(readBE16(&state.globals), 0x9ABC);
  EXPECT_EQ(readByte(&state.globals), 0xDE);
  uint8_t rest[2] = {0, 0};
  readBytes(&state.globals, rest, 2);
  EXPECT_EQ(rest[0], 0xF0);
  EXPECT_EQ(rest[1], 0x01);
  EXPECT_EQ(state.globals.result, 0);
  EXPECT_EQ(positionOf(d.fd), 9);
}

// A read that comes up short: -19, the position at the end of what was
// there, and the bytes that did not arrive read as 0.
TEST(StickyReaders, ShortReadsFailAndKeepFailing) {
  struct Case {
    const char* name;
    Bytes contents;
    uint32_t (*read)(PluginGlobals*);
    uint32_t expectedValue;
  };
  const Case cases[] = {
      {"32 bits from 3 bytes", {0xAA, 0xBB, 0xCC},
       [](PluginGlobals* g) { return readBE32(g); }, 0xAABBCC00u},
      {"32 bits from nothing", {}, [](PluginGlobals* g) { return readBE32(g); }, 0},
      {"16 bits from 1 byte", {0xAA}, [](PluginGlobals* g) { return uint32_t{readBE16(g)}; },
       0xAA00u},
      {"a byte from nothing", {}, [](PluginGlobals* g) { return uint32_t{readByte(g)}; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.contents);
    Descriptor d(open(file.path().c_str(), O_RDONLY));
    FileState state(d.fd);

    EXPECT_EQ(c.read(&state.globals), c.expectedValue);
    EXPECT_EQ(state.globals.result, errReadFailed);
    EXPECT_EQ(positionOf(d.fd), static_cast<off_t>(c.contents.size()));

    state.globals.result = 0;
    EXPECT_EQ(readByte(&state.globals), 0);
    EXPECT_EQ(state.globals.result, errReadFailed);
  }
}

TEST(StickyReaders, ReadBytesShortKeepsWhatArrived) {
  TempFile file({1, 2, 3, 4});
  Descriptor d(open(file.path().c_str(), O_RDONLY));
  FileState state(d.fd);
  uint8_t buffer[10] = {};
  readBytes(&state.globals, buffer, sizeof buffer);
  EXPECT_EQ(state.globals.result, errReadFailed);
  EXPECT_EQ(positionOf(d.fd), 4);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
}

// Success never clears an earlier failure.
TEST(StickyReaders, SuccessLeavesAnEarlierFailure) {
  TempFile file({0, 0, 0, 7, 1, 2});
  Descriptor d(open(file.path().c_str(), O_RDONLY));
  FileState state(d.fd);
  state.globals.result = errDiskFull;
  EXPECT_EQ(readBE32(&state.globals), 7u);
  readBE16(&state.globals);
  EXPECT_EQ(state.globals.result, errDiskFull);
}

TEST(BlockTransfers, ReadBlockReportsWithoutTouchingResult) {
  TempFile file({9, 8, 7, 6, 5});
  Descriptor d(open(file.path().c_str(), O_RDONLY));
  uint8_t buffer[8] = {};
  uint32_t count = 3;
  EXPECT_EQ(readBlock(d.fd, &count, buffer), 0);
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{9, 8, 7}));
  count = 8;
  EXPECT_EQ(readBlock(d.fd, &count, buffer), errReadFailed);
  EXPECT_EQ(count, 8u) << "the count is not updated";
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{6, 5}));
}

TEST(StickyWriters, WriteBigEndianValues) {
  TempFile file;
  {
    Descriptor d(open(file.path().c_str(), O_WRONLY));
    FileState state(d.fd);
    writeBE32(&state.globals, 0x12345678u);
    writeBE16(&state.globals, 0x9ABC);
    writeByte(&state.globals, 0xDE);
    const uint8_t block[3] = {0xF0, 0x0D, 0x01};
    uint32_t count = 3;
    EXPECT_EQ(writeBlock(d.fd, &count, block), 0);
    EXPECT_EQ(state.globals.result, 0);
  }
  EXPECT_EQ(file.contents(), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0D, 0x01}));
}

// Writes that fail on real descriptors. The sticky writers report the
// mapped error; writeBlock reports -20 for anything but a write-protected
// medium. A descriptor opened for reading fails with EBADF, which has no
// entry of its own (errIO); /dev/full fails with ENOSPC (disk full).
TEST(Writers, FailOnRealDescriptors) {
  TempFile file({1, 2, 3});
  struct Case {
    const char* name;
    int (*open)(const std::string& path);
    int16_t sticky;
  };
  const Case cases[] = {
      {"descriptor opened for reading",
       [](const std::string& path) { return ::open(path.c_str(), O_RDONLY); }, errIO},
      {"/dev/full", [](const std::string&) { return ::open("/dev/full", O_WRONLY); },
       errDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Descriptor d(c.open(file.path()));
    if (d.fd < 0) continue;
    FileState state(d.fd);
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(which == 0 ? "writeByte" : which == 1 ? "writeBE16" : "writeBE32");
      state.globals.result = 0;
      if (which == 0) writeByte(&state.globals, 1);
      if (which == 1) writeBE16(&state.globals, 1);
      if (which == 2) writeBE32(&state.globals, 1);
      EXPECT_EQ(state.globals.result, c.sticky);
    }
    const uint8_t block[4] = {1, 2, 3, 4};
    uint32_t count = 4;
    state.globals.result = 0;
    EXPECT_EQ(writeBlock(d.fd, &count, block), errWriteFailed);
    EXPECT_EQ(state.globals.result, 0) << "writeBlock leaves result alone";
  }
  EXPECT_EQ(file.contents(), (Bytes{1, 2, 3}));
}

// A run of sticky writes: a success keeps the earlier failure, a later
// failure replaces it.
TEST(StickyWriters, TheLastFailureWins) {
  TempFile file;
  Descriptor full(open("/dev/full", O_WRONLY));
  Descriptor good(open(file.path().c_str(), O_WRONLY));
  Descriptor readOnly(open(file.path().c_str(), O_RDONLY));
  FileState state(full.fd);

  writeBE32(&state.globals, 7);
  EXPECT_EQ(state.globals.result, errDiskFull);
  state.params.fileRef = good.fd;
  writeBE16(&state.globals, 7);
  EXPECT_EQ(state.globals.result, errDiskFull);
  state.params.fileRef = readOnly.fd;
  writeByte(&state.globals, 7);
  EXPECT_EQ(state.globals.result, errIO);
  EXPECT_EQ(file.contents(), (Bytes{0, 7}));
}

// A pipe cannot be positioned: moving fails with errSeekFailed (and the
// seek error becomes errPosition), asking for the position stores
// 0xFFFFFFFF and still returns 0, measuring fails and stores nothing.
TEST(Positioning, FailsOnAPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  Descriptor readEnd(ends[0]);
  Descriptor writeEnd(ends[1]);

  EXPECT_EQ(setFilePosition(readEnd.fd, kSeekFromStart, 0), errSeekFailed);
  EXPECT_EQ(mapOsError(), errPosition);
  EXPECT_EQ(setFilePosition(readEnd.fd, kSeekFromCurrent, 4), errSeekFailed);

  uint32_t position = 7;
  EXPECT_EQ(getFilePosition(readEnd.fd, &position), 0);
  EXPECT_EQ(position, 0xFFFFFFFFu);

  uint32_t size = 4242;
  EXPECT_EQ(getFileSize(readEnd.fd, &size), errSeekFailed);
  EXPECT_EQ(size, 4242u);
}

// Moves from position 10 of a 100-byte file.
TEST(Positioning, MovesFromTheStartOrTheCurrentPosition) {
  struct Case {
    int16_t origin;
    int32_t offset;
    int16_t status;
    off_t position;
  };
  const Case cases[] = {
      {kSeekFromStart, 20, 0, 20},   {kSeekFromStart, 0, 0, 0},
      {kSeekFromCurrent, 5, 0, 15},  {kSeekFromCurrent, -3, 0, 7},
      {kSeekFromCurrent, -10, 0, 0}, {kSeekFromStart, 200, 0, 200},
      {kSeekFromStart, -1, errSeekFailed, 10},
      {kSeekFromCurrent, -11, errSeekFailed, 10},
  };
  TempFile file(Bytes(100, 0));
  Descriptor d(open(file.path().c_str(), O_RDONLY));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "origin " << c.origin << ", offset " << c.offset);
    ASSERT_EQ(lseek(d.fd, 10, SEEK_SET), 10);
    EXPECT_EQ(setFilePosition(d.fd, c.origin, c.offset), c.status);
    EXPECT_EQ(positionOf(d.fd), c.position);
    uint32_t position = 0;
    EXPECT_EQ(getFilePosition(d.fd, &position), 0);
    EXPECT_EQ(position, static_cast<uint32_t>(c.position));
  }
}

// Measuring the file leaves the position where it was.
TEST(Positioning, FileSizeKeepsThePosition) {
  TempFile file(Bytes(1234, 0x55));
  Descriptor d(open(file.path().c_str(), O_RDONLY));
  for (off_t at : {off_t{100}, off_t{0}, off_t{1234}, off_t{5000}}) {
    SCOPED_TRACE(at);
    ASSERT_EQ(lseek(d.fd, at, SEEK_SET), at);
    uint32_t size = 0;
    EXPECT_EQ(getFileSize(d.fd, &size), 0);
    EXPECT_EQ(size, 1234u);
    EXPECT_EQ(positionOf(d.fd), at);
  }
}

}  // namespace

#endif  // !_WIN32

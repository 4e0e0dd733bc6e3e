// The file primitives against real Win32 handles: the host's file as the
// 32-bit fileRef, the old-style file functions and WriteFile underneath, and
// the system's own last-error numbers turned into result codes.
//
// What Wine cannot give a test: a handle on a write-protected medium (last
// error 19; a read-only file system refuses the open itself) and a handle on
// a device that goes missing (opening a file on an absent drive fails before
// the plug-in could see it). The mapping of both numbers is checked through
// SetLastError by the MapOsError suite.
#include <gtest/gtest.h>

#include "shell/file_io.h"
#include "shell/platform.h"
#include "windows/win32_files.h"

namespace {

using wintest::Bytes;
using wintest::Handle;
using wintest::TempFile;

// The record and block the primitives see, on a given handle.
struct FileState {
  FormatParams params{};
  PluginGlobals globals{};
  explicit FileState(const Handle& handle) {
    params.fileRef = handle.fileRef();
    globals.params = &params;
  }
};

TEST(Win32Readers, ReadBigEndianValuesInTurn) {
  TempFile file({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01});
  Handle h(file.openForRead());
  FileState state(h);

  EXPECT_EQ(readBE32(&state.globals), 0x12345678u);
  EXPECT_EQ(readBE16(&state.globals), 0x9ABC);
  EXPECT_EQ(readByte(&state.globals), 0xDE);
  uint8_t rest[2] = {0, 0};
  readBytes(&state.globals, rest, 2);
  EXPECT_EQ(Bytes(rest, rest + 2), (Bytes{0xF0, 0x01}));
  EXPECT_EQ(state.globals.result, 0);
  EXPECT_EQ(wintest::positionOf(h.get()), 9);
}

// A read at the end of the file comes up short: -19, the position at the
// end, and the next read fails again.
TEST(Win32Readers, ShortReadsAtTheEndFailAndKeepFailing) {
  struct Case {
    const char* name;
    Bytes contents;
    uint32_t (*read)(PluginGlobals*);
  };
  const Case cases[] = {
      {"32 bits from 3 bytes", {0xAA, 0xBB, 0xCC}, [](PluginGlobals* g) { return readBE32(g); }},
      {"32 bits from nothing", {}, [](PluginGlobals* g) { return readBE32(g); }},
      {"16 bits from 1 byte", {0xAA}, [](PluginGlobals* g) { return uint32_t{readBE16(g)}; }},
      {"a byte from nothing", {}, [](PluginGlobals* g) { return uint32_t{readByte(g)}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile file(c.contents);
    Handle h(file.openForRead());
    FileState state(h);

    c.read(&state.globals);
    EXPECT_EQ(state.globals.result, errReadFailed);
    EXPECT_EQ(wintest::positionOf(h.get()), static_cast<int64_t>(c.contents.size()));

    state.globals.result = 0;
    readByte(&state.globals);
    EXPECT_EQ(state.globals.result, errReadFailed);
  }
}

// A pipe hands over what it holds, fewer bytes than asked: one _lread, a
// short count, -19; the bytes that came are kept.
TEST(Win32Readers, PipeDeliversFewerBytesThanAsked) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  Handle in(readEnd);
  Handle out(writeEnd);
  const uint8_t sent[3] = {7, 8, 9};
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(out.get(), sent, sizeof sent, &written, nullptr));

  uint8_t buffer[8] = {};
  uint32_t count = sizeof buffer;
  EXPECT_EQ(readBlock(in.fileRef(), &count, buffer), errReadFailed);
  EXPECT_EQ(count, 8u) << "the count is not updated";
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{7, 8, 9}));

  ASSERT_TRUE(WriteFile(out.get(), sent, 2, &written, nullptr));
  out.close();  // the reader sees the end after the two bytes
  FileState state(in);
  readBE32(&state.globals);
  EXPECT_EQ(state.globals.result, errReadFailed);
}

TEST(Win32Readers, ReadBytesShortKeepsWhatArrived) {
  TempFile file({1, 2, 3, 4});
  Handle h(file.openForRead());
  FileState state(h);
  uint8_t buffer[10] = {};
  readBytes(&state.globals, buffer, sizeof buffer);
  EXPECT_EQ(state.globals.result, errReadFailed);
  EXPECT_EQ(wintest::positionOf(h.get()), 4);
  EXPECT_EQ(Bytes(buffer, buffer + 4), (Bytes{1, 2, 3, 4}));
}

TEST(Win32Readers, ReadBlockReportsWithoutTouchingResult) {
  TempFile file({9, 8, 7, 6, 5});
  Handle h(file.openForRead());
  uint8_t buffer[8] = {};
  uint32_t count = 3;
  EXPECT_EQ(readBlock(h.fileRef(), &count, buffer), 0);
  EXPECT_EQ(Bytes(buffer, buffer + 3), (Bytes{9, 8, 7}));
  count = 8;
  EXPECT_EQ(readBlock(h.fileRef(), &count, buffer), errReadFailed);
  EXPECT_EQ(Bytes(buffer, buffer + 2), (Bytes{6, 5}));
}

TEST(Win32Writers, WriteBigEndianValuesAndBlocks) {
  TempFile file;
  {
    Handle h(file.openForWrite());
    FileState state(h);
    writeBE32(&state.globals, 0x12345678u);
    writeBE16(&state.globals, 0x9ABC);
    writeByte(&state.globals, 0xDE);
    const uint8_t block[3] = {0xF0, 0x0D, 0x01};
    uint32_t count = 3;
    EXPECT_EQ(writeBlock(h.fileRef(), &count, block), 0);
    EXPECT_EQ(state.globals.result, 0);
    EXPECT_EQ(wintest::positionOf(h.get()), 10);
  }
  EXPECT_EQ(file.contents(), (Bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0D, 0x01}));
}

// Writes that fail on real handles, each with the system's own last error.
// The sticky writers map it; writeBlock says -20 for all of these.
TEST(Win32Writers, FailWithTheSystemsOwnErrors) {
  TempFile file({1, 2, 3});
  struct Case {
    const char* name;
    HANDLE (*open)(const TempFile& file);
    int16_t sticky;
  };
  const Case cases[] = {
      // ERROR_ACCESS_DENIED (5)
      {"handle opened for reading only", [](const TempFile& f) { return f.openForRead(); },
       errFileLocked},
      // ERROR_DISK_FULL (112): the system's full device, seen through Wine's drive Z:
      {"a full device",
       [](const TempFile&) {
         return CreateFileA("Z:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
       },
       errDiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HANDLE opened = c.open(file);
    if (opened == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
      continue;  // not under Wine: there is no full device to open
    }
    Handle h(opened);
    FileState state(h);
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
    EXPECT_EQ(writeBlock(h.fileRef(), &count, block), errWriteFailed);
    EXPECT_EQ(state.globals.result, c.sticky) << "writeBlock leaves result alone";
  }
  EXPECT_EQ(file.contents(), (Bytes{1, 2, 3}));
}

// A handle the host has already closed: every transfer fails (invalid
// handle, 6, has no entry of its own) and positioning reports errSeekFailed.
TEST(Win32Primitives, ClosedHandleFailsEverywhere) {
  TempFile file({1, 2, 3, 4});
  HANDLE raw = file.openForWrite();
  ASSERT_NE(raw, INVALID_HANDLE_VALUE);
  const int32_t fileRef = wintest::fileRefOf(raw);
  CloseHandle(raw);

  FormatParams params{};
  PluginGlobals globals{};
  params.fileRef = fileRef;
  globals.params = &params;
  readBE16(&globals);
  EXPECT_EQ(globals.result, errReadFailed);
  writeBE16(&globals, 1);
  EXPECT_EQ(globals.result, errIO);
  uint32_t count = 2;
  uint8_t block[2] = {};
  EXPECT_EQ(readBlock(fileRef, &count, block), errReadFailed);
  EXPECT_EQ(writeBlock(fileRef, &count, block), errWriteFailed);
  EXPECT_EQ(setFilePosition(fileRef, kSeekFromStart, 0), errSeekFailed);
  uint32_t size = 4242;
  EXPECT_EQ(getFileSize(fileRef, &size), errSeekFailed);
  EXPECT_EQ(size, 4242u);
}

// A run of sticky writes across handles: disk full, then a success that
// keeps it, then access denied, which replaces it.
TEST(Win32Writers, TheLastFailureWins) {
  TempFile file;
  HANDLE fullDevice =
      CreateFileA("Z:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (fullDevice == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no full device (not under Wine)";
  Handle full(fullDevice);
  Handle good(file.openForWrite());
  Handle readOnly(file.openForRead());
  FileState state(full);

  writeBE32(&state.globals, 7);
  EXPECT_EQ(state.globals.result, errDiskFull);
  state.params.fileRef = good.fileRef();
  writeBE16(&state.globals, 7);
  EXPECT_EQ(state.globals.result, errDiskFull);
  state.params.fileRef = readOnly.fileRef();
  writeByte(&state.globals, 7);
  EXPECT_EQ(state.globals.result, errFileLocked);
  good.close();
  EXPECT_EQ(file.contents(), (Bytes{0, 7}));
}

// A pipe cannot be positioned: moving fails, asking for the position stores
// 0xFFFFFFFF and still returns 0, measuring fails and stores nothing.
TEST(Win32Positioning, FailsOnAPipe) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  Handle in(readEnd);
  Handle out(writeEnd);

  EXPECT_EQ(setFilePosition(in.fileRef(), kSeekFromStart, 0), errSeekFailed);
  EXPECT_EQ(setFilePosition(in.fileRef(), kSeekFromCurrent, 4), errSeekFailed);
  uint32_t position = 7;
  EXPECT_EQ(getFilePosition(in.fileRef(), &position), 0);
  EXPECT_EQ(position, 0xFFFFFFFFu);
  uint32_t size = 4242;
  EXPECT_EQ(getFileSize(in.fileRef(), &size), errSeekFailed);
  EXPECT_EQ(size, 4242u);
}

// Moves from position 10 of a 100-byte file; a move before the start fails
// and leaves the position alone.
TEST(Win32Positioning, MovesFromTheStartOrTheCurrentPosition) {
  struct Case {
    int16_t origin;
    int32_t offset;
    int16_t status;
    int64_t position;
  };
  const Case cases[] = {
      {kSeekFromStart, 20, 0, 20},   {kSeekFromStart, 0, 0, 0},
      {kSeekFromCurrent, 5, 0, 15},  {kSeekFromCurrent, -3, 0, 7},
      {kSeekFromCurrent, -10, 0, 0}, {kSeekFromStart, 200, 0, 200},
      {kSeekFromStart, -1, errSeekFailed, 10},
      {kSeekFromCurrent, -11, errSeekFailed, 10},
  };
  TempFile file(Bytes(100, 0));
  Handle h(file.openForRead());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "origin " << c.origin << ", offset " << c.offset);
    ASSERT_TRUE(wintest::moveTo(h.get(), 10));
    EXPECT_EQ(setFilePosition(h.fileRef(), c.origin, c.offset), c.status);
    EXPECT_EQ(wintest::positionOf(h.get()), c.position);
    uint32_t position = 0;
    EXPECT_EQ(getFilePosition(h.fileRef(), &position), 0);
    EXPECT_EQ(position, static_cast<uint32_t>(c.position));
  }
}

// Measuring the file leaves the position where it was, also past the end.
TEST(Win32Positioning, FileSizeKeepsThePosition) {
  TempFile file(Bytes(1234, 0x55));
  Handle h(file.openForRead());
  for (int64_t at : {int64_t{100}, int64_t{0}, int64_t{1234}, int64_t{5000}}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(wintest::moveTo(h.get(), at));
    uint32_t size = 0;
    EXPECT_EQ(getFileSize(h.fileRef(), &size), 0);
    EXPECT_EQ(size, 1234u);
    EXPECT_EQ(wintest::positionOf(h.get()), at);
  }
}

// The platform layer reads the calling thread's own last error.
TEST(Win32Platform, LastErrorIsTheThreads) {
  SetLastError(ERROR_DISK_FULL);
  EXPECT_EQ(osLastError(), 112u);
  osSetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetLastError(), 5u);
  EXPECT_EQ(mapOsError(), errFileLocked);
}

}  // namespace

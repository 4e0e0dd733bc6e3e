// Saves that fail: real descriptors that refuse writes, the host's services
// failing on request, the user stopping, the host not supplying a tile, and
// documents the writer refuses. Each gives its own code, frees everything
// and never reports success.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "write/write_session.h"

namespace {

using aiffhost::Image;
using writetest::WriteSession;

// Noise on the left (raw tiles, two exchanges), bands on the right (coded
// tiles, one exchange), three rows of tiles.
Image mixedImage() {
  return writetest::makeImage(kModeRgb, 100, 150, 3, [](int32_t x, int32_t y, int32_t c) {
    return x < 64 ? writetest::noise(x, y, c) : uint32_t(y / 8 + c);
  });
}

void expectCleanEnd(WriteSession& session) {
  EXPECT_EQ(writetest::pixelDataOf(session.host.params()), nullptr);
  EXPECT_TRUE(session.host.ledger.clean())
      << (session.host.ledger.problems.empty() ? "buffers held" : session.host.ledger.problems.front());
}

TEST(WriteFailure, DiskFullDuringTiles) {
  WriteSession session(mixedImage());
  writetest::DiskFull full;
  ASSERT_EQ(session.prepare(), 0);
  ASSERT_EQ(session.start(), 0);
  session.swapDescriptor(full.fd);
  EXPECT_EQ(session.writeTiles(), errWriteFailed);
  EXPECT_EQ(writetest::pixelDataOf(session.host.params()), nullptr);
  EXPECT_EQ(session.finish(), errDiskFull);
  expectCleanEnd(session);
}

TEST(WriteFailure, DiskFullDuringFinish) {
  WriteSession session(mixedImage());
  writetest::DiskFull full;
  ASSERT_EQ(session.prepare(), 0);
  ASSERT_EQ(session.start(), 0);
  ASSERT_EQ(session.writeTiles(), 0);
  session.swapDescriptor(full.fd);
  EXPECT_EQ(session.finish(), errDiskFull);
  expectCleanEnd(session);
}

TEST(WriteFailure, ReadOnlyDescriptor) {
  {
    SCOPED_TRACE("from the start: the frame cannot be written");
    WriteSession session(mixedImage());
    session.file.reopenReadOnly();
    session.host.setFileRef(session.file.fd());
    EXPECT_EQ(session.run(), errIO);
    EXPECT_TRUE(session.bytes().empty());
    expectCleanEnd(session);
  }
  {
    SCOPED_TRACE("from the first tile on");
    WriteSession session(mixedImage());
    ASSERT_EQ(session.prepare(), 0);
    ASSERT_EQ(session.start(), 0);
    int readOnly = open(session.file.path().c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    session.swapDescriptor(readOnly);
    close(readOnly);
    EXPECT_EQ(session.writeTiles(), errWriteFailed);
    session.finish();
    expectCleanEnd(session);
  }
}

// Three row buffers at the start, two tile buffers in the tile writer.
TEST(WriteFailure, EveryBufferRequestFailingIsOutOfMemory) {
  for (int k = 1; k <= 5; ++k) {
    for (bool failLock : {false, true}) {
      SCOPED_TRACE(std::string(failLock ? "lock " : "allocation ") + std::to_string(k));
      WriteSession session(mixedImage());
      if (failLock)
        session.host.faults.failLockAt = k;
      else
        session.host.faults.failAllocateAt = k;
      EXPECT_EQ(session.run(), errOutOfMemory);
      expectCleanEnd(session);
      // A failure in the tile writer leaves the frame and no tile.
      writetest::WrittenFile f = session.parsed();
      if (k > 3) {
        EXPECT_TRUE(f.tiles.empty());
      }
    }
  }
}

// The user stops at the k-th row of tiles: the rows before stay written.
TEST(WriteFailure, StopAtEachRowOfTiles) {
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE("stop at row of tiles " + std::to_string(k));
    WriteSession session(mixedImage());
    session.host.faults.stopAtAbortCheck = k;
    EXPECT_EQ(session.run(), errUserCancelled);
    expectCleanEnd(session);
    writetest::WrittenFile f = session.parsed();
    EXPECT_EQ(f.error, "");
    EXPECT_EQ(f.tiles.size(), size_t(2 * (k - 1)));
    EXPECT_EQ(session.host.log.progress.size(), size_t(k - 1));
  }
}

// Each exchange in turn refused: the tile it belongs to keeps only its
// 16-byte header, and the save fails with errWriteFailed, also when the
// refused exchange is the second fetch of a raw tile.
TEST(WriteFailure, HostRefusingEachExchange) {
  WriteSession clean(mixedImage());
  ASSERT_EQ(clean.run(), 0);
  writetest::WrittenFile good = clean.parsed();
  std::vector<size_t> chunkOfExchange;  // which chunk each exchange fetches for
  for (size_t t = 0; t < good.tiles.size(); ++t) {
    const auto& tile = good.tiles[t];
    size_t raw = 3u * (tile.lastColumn - tile.left + 1u) * (tile.lastRow - tile.top + 1u);
    chunkOfExchange.push_back(t);
    if (tile.data.size() == raw) chunkOfExchange.push_back(t);
  }
  ASSERT_EQ(chunkOfExchange.size(), writetest::pluginExchanges(clean.host.log).size());
  for (size_t k = 1; k <= chunkOfExchange.size(); ++k) {
    SCOPED_TRACE("exchange " + std::to_string(k));
    WriteSession session(mixedImage());
    session.host.faults.failExchangeAt = int(k);
    EXPECT_EQ(session.run(), errWriteFailed);
    expectCleanEnd(session);
    EXPECT_EQ(session.bytes().size(), good.tiles[chunkOfExchange[k - 1]].offset + 16);
  }
}

TEST(WriteFailure, RefusedDocumentsWriteNothing) {
  struct Case {
    const char* name;
    void (*change)(FormatParams&);
  } cases[] = {
      {"colour mode 4", [](FormatParams& p) { p.colorMode = 4; }},
      {"colour mode 9", [](FormatParams& p) { p.colorMode = 9; }},
      {"width 0", [](FormatParams& p) { p.imageColumns = 0; }},
      {"negative width", [](FormatParams& p) { p.imageColumns = -3; }},
      {"negative height", [](FormatParams& p) { p.imageRows = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSession session(mixedImage());
    ASSERT_EQ(session.prepare(), 0);
    session.host.prepareWrite();
    c.change(session.host.params());
    EXPECT_EQ(session.host.call(selWriteStart), errBadParameters);
    EXPECT_EQ(writetest::pixelDataOf(session.host.params()), nullptr);
    EXPECT_TRUE(session.bytes().empty());
    session.finish();
    EXPECT_TRUE(session.bytes().empty()) << "the finish wrote into a file that has no frame";
    expectCleanEnd(session);
  }
}

// A host that skips the prepare step gets a clear error, not a crash.
TEST(WriteFailure, SelectorsWithoutAHeaderRecord) {
  for (int16_t selector : {int16_t(selEstimateStart), int16_t(selWriteStart), int16_t(selWriteFinish)}) {
    SCOPED_TRACE("selector " + std::to_string(selector));
    WriteSession session(mixedImage());
    session.host.prepareWrite();
    EXPECT_EQ(session.host.call(selector), errBadParameters);
    EXPECT_TRUE(session.bytes().empty());
  }
}

}  // namespace

// The host's drivers against stand-in plug-ins: the selector order, the
// host-driven and plug-in-driven exchanges, stopping, and the image limit.
#include <gtest/gtest.h>

#include <cstring>

#include "host.h"
#include "scripted_plugin.h"

namespace {

using aiffhost::Outcome;
using aiffhost::ReadOptions;
using aiffhost::WriteOptions;
using scripted::Install;
using Selectors = std::vector<int16_t>;

// Packs the coordinates so that samples differ while x < 16, y < 4 and c < 4: (4, 2, 2) gives 64 +
// 8 + 2 = 74. The 5 x 3 x 3 and 4 x 3 x 4 pictures used here stay inside that, so a sample landing
// in the wrong place changes the comparison. Beyond it the cast wraps modulo 256.
uint8_t valueAt(int x, int y, int c) { return static_cast<uint8_t>(x * 16 + y * 4 + c); }

// Reads an 8-bit RGB picture of `width` x `height` either as the planar
// reader does (rows left in the block for the host) or as the tiled reader
// does (one exchangePixels per row, channels reversed).
struct FakeReader {
  int width = 5, height = 3, channels = 3, rowsPerStep = 2;
  bool tiled = false;
  int16_t startResult = 0;
  bool stall = false;       // never runs out of rows
  bool skipLastRow = false;
  bool overrunBlock = false;  // describes more rows than its buffer holds
  // Zero means no buffer was obtained; the finish selector relies on it to decide whether there is
  // something to release.
  BufferId id = 0;
  uint8_t* rows = nullptr;
  int rowsDone = 0;

  // Plays the plug-in: 1 makes the persistent handle, 2 describes the image and gets the buffer, 3
  // delivers rows, 4 gives both back. The state lives in this object rather than in the handle, so
  // use a fresh reader for each read.
  int16_t operator()(int16_t selector, FormatParams& p, intptr_t&) {
    switch (selector) {
      case 1:
        p.pixelData = nullptr;
        p.persistentInfo = p.handleSuite->newHandle(48);
        return 0;
      case 2: return start(p);
      case 3: return tiled ? deliverTiles(p) : step(p);
      case 4:
        // The finish also runs after a start that refused before allocating, with id still 0. The
        // handle from selector 1 exists by then in either case and is disposed here.
        if (id) scripted::release(p, id);
        p.handleSuite->dispose(p.persistentInfo);
        p.persistentInfo = nullptr;
        p.pixelData = nullptr;
        return 0;
    }
    return 0;
  }

  // Describes interleaved 8-bit rows and gets a buffer of rowsPerStep rows. With the defaults the
  // sample stride is 3, the row stride 15 and the buffer 30 bytes, which is the size the overrun
  // cases exceed.
  int16_t start(FormatParams& p) {
    p.colorMode = kModeRgb;
    // The field is 16 bits signed, so a height of 65535 is stored as -1. The image limit test
    // expects the host to read such a size back as 65535.
    p.imageRows = static_cast<int16_t>(height);
    p.imageColumns = static_cast<int16_t>(width);
    p.sampleBits = 8;
    p.channelCount = static_cast<int16_t>(channels);
    p.firstChannel = 0, p.lastChannel = static_cast<int16_t>(channels - 1);
    p.channelStride = 1, p.sampleStride = static_cast<int16_t>(channels);
    p.rowStride = channels * width;
    // Top equals bottom, so the start describes an area without rows; the first real area comes
    // from a continue.
    p.areaTop = p.areaBottom = p.areaLeft = 0;
    p.areaRight = static_cast<int16_t>(width);
    // Refuses after the fields are filled but before the buffer exists, so the finish has only the
    // handle to give back.
    if (startResult) return startResult;
    if (int16_t r = scripted::allocate(p, rowsPerStep * p.rowStride, &id)) return r;
    rows = scripted::lock(p, id);
    p.pixelData = rows;
    return 0;
  }

  // When reversed, byte c of a pixel carries the value of channel channels - 1 - c. With three
  // channels the first byte is channel 2, which the channelMap set in deliverTiles sends back to
  // its place.
  void fillRow(uint8_t* at, int y, bool reversed) {
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) at[x * channels + c] = valueAt(x, y, reversed ? channels - 1 - c : c);
  }

  // Delivers the next rows and leaves them in the block. With three rows and two per step the
  // areas are 0..2 and 2..3, and a third call clears pixelData to say there is no more.
  int16_t step(FormatParams& p) {
    // With the default sizes the first step ends at row 2, which already equals height - 1, so the
    // next step finishes and row 2 is never sent.
    const int last = skipLastRow ? height - 1 : height;
    if (rowsDone >= last && !stall) {
      p.pixelData = nullptr;
      return 0;
    }
    // Comes after the end test, so the closing step makes no check. A default read therefore
    // checks twice, and stopping at check 2 ends the read in the second continue.
    if (p.abortCheck()) return -128;
    const int n = std::min(rowsPerStep, height - rowsDone);
    for (int r = 0; r < n; ++r) fillRow(rows + r * p.rowStride, rowsDone + r, false);
    p.areaTop = static_cast<int16_t>(rowsDone);
    // The extra row makes the first area 0..3: 45 bytes described in a 30-byte buffer. The area
    // still lies inside the three-row image, so the buffer's size is what the host must object to.
    p.areaBottom = static_cast<int16_t>(rowsDone + n + (overrunBlock ? 1 : 0));
    // A stalled reader keeps rowsDone at 0, so it repeats the first block and never reaches the
    // branch that clears pixelData.
    if (!stall) rowsDone += n;
    p.progressReport(rowsDone, height);
    return 0;
  }

  // Sends the whole picture within one continue, one exchange per row, reusing the start of the
  // buffer each time. The loop ends at the first exchange that fails, and its code becomes the
  // result of the selector.
  int16_t deliverTiles(FormatParams& p) {
    for (int c = 0; c < channels; ++c) p.channelMap[c] = static_cast<int16_t>(channels - 1 - c);
    int16_t result = 0;
    for (int y = 0; y < height && result == 0; ++y) {
      fillRow(rows, y, true);
      p.areaTop = static_cast<int16_t>(y), p.areaBottom = static_cast<int16_t>(y + (overrunBlock ? 3 : 1));
      result = p.exchangePixels();
    }
    // Cleared on failure too. The null ends the continues and leaves the host no block to take
    // after this call, since the rows were already exchanged.
    p.pixelData = nullptr;
    return result;
  }
};

// The sizes are asserted first, so a wrong size returns from this helper before sample() is asked
// for a pixel outside the image.
void expectPicture(const Outcome& out, const FakeReader& f) {
  ASSERT_EQ(out.image.width, f.width);
  ASSERT_EQ(out.image.height, f.height);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      for (int c = 0; c < f.channels; ++c) ASSERT_EQ(out.image.sample(x, y, c), valueAt(x, y, c)) << x << y << c;
}

// The script refers to f instead of copying it, so the caller can still compare the picture with
// the reader's settings afterwards. The file reference is -1 because the fake never reads a file.
Outcome read(FakeReader& f, ReadOptions options = {}) {
  Install script([&](int16_t s, FormatParams& p, intptr_t& slot) { return f(s, p, slot); });
  return aiffhost::readFile(scripted::scriptedFilterMain, -1, options);
}

TEST(ReadDriver, TakesEachStepsRowsFromTheBlock) {
  FakeReader f;
  const Outcome out = read(f);
  EXPECT_EQ(out.result, 0) << out.hostError;
  // Three continues for two blocks: two rows, one row, then the call that clears pixelData.
  EXPECT_EQ(out.log.selectors, (Selectors{1, 2, 3, 3, 3, 4}));
  EXPECT_EQ(out.continueCalls, 3);
  expectPicture(out, f);
  EXPECT_EQ(out.unsetSamples, 0u);
  EXPECT_TRUE(out.ledger.clean()) << testing::PrintToString(out.ledger.problems);
  EXPECT_GT(out.ledger.handleMoves, 0);
}

TEST(ReadDriver, AppliesBlocksThePluginExchanges) {
  FakeReader f;
  f.tiled = true;
  const Outcome out = read(f);
  EXPECT_EQ(out.result, 0) << out.hostError;
  EXPECT_EQ(out.log.selectors, (Selectors{1, 2, 3, 4}));
  EXPECT_EQ(out.log.exchanges.size(), 3u);
  expectPicture(out, f);
  EXPECT_TRUE(out.ledger.clean());
}

TEST(ReadDriver, StopsAtTheFirstFailureAndStillFinishes) {
  struct Row {
    const char* name;
    std::function<void(FakeReader&, ReadOptions&)> setup;
    int16_t result, failedSelector;
    Selectors selectors;
  };
  // Each row lists the expected code, the selector that failed and the full selector order. The
  // lists all end in 4, because the finish is due after a failed start or continue as well. The
  // stalled reader gets five continues for its three rows before the host gives up with its own
  // code.
  const Row rows[] = {
      {"start refuses", [](FakeReader& f, ReadOptions&) { f.startResult = -30501; }, -30501, 2, {1, 2, 4}},
      {"stop at the second row check", [](FakeReader&, ReadOptions& o) { o.faults.stopAtAbortCheck = 2; },
       -128, 3, {1, 2, 3, 3, 4}},
      {"first buffer refused", [](FakeReader&, ReadOptions& o) { o.faults.failAllocateAt = 1; }, -108, 2,
       {1, 2, 4}},
      {"a step that never ends", [](FakeReader& f, ReadOptions&) { f.stall = true; }, -30500, 3,
       {1, 2, 3, 3, 3, 3, 3, 4}},
      {"a block larger than its buffer", [](FakeReader& f, ReadOptions&) { f.overrunBlock = true; }, -30500, 3,
       {1, 2, 3, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeReader f;
    ReadOptions options;
    row.setup(f, options);
    const Outcome out = read(f, options);
    EXPECT_EQ(out.result, row.result);
    EXPECT_EQ(out.failedSelector, row.failedSelector);
    EXPECT_EQ(out.log.selectors, row.selectors);
    EXPECT_EQ(out.ledger.buffersHeld, 0u);
    EXPECT_EQ(out.ledger.handlesHeld, 0u);
  }
}

// The plug-in reports the host's refusal; the host says why in words.
TEST(ReadDriver, NamesTheBlockItRefusedDuringAStep) {
  FakeReader f;
  f.tiled = true;
  f.overrunBlock = true;  // a three-row tile in a two-row buffer
  const Outcome out = read(f);
  EXPECT_EQ(out.result, -30500);
  EXPECT_EQ(out.failedSelector, 3);
  EXPECT_NE(out.hostError.find("refused a block"), std::string::npos) << out.hostError;
  EXPECT_EQ(out.log.selectors, (Selectors{1, 2, 3, 4}));
}

// A tiny file may claim 65535 x 65535 pixels: the host refuses before the
// first continue and never allocates the image.
TEST(ReadDriver, RefusesAnImageAboveTheLimitBeforeAnyContinue) {
  FakeReader f;
  // One row takes 3 x 65535 = 196605 bytes, so the plug-in's buffer stays well below the 1 MiB
  // peak checked at the end. The image would need about 12 GiB, so allocating it would show in the
  // ledger as well as in the pixels.
  f.width = 65535, f.height = 65535, f.rowsPerStep = 1;
  ReadOptions options;
  options.imageLimit = size_t(1) << 30;
  const Outcome out = read(f, options);
  EXPECT_EQ(out.result, -108);
  EXPECT_EQ(out.log.selectors, (Selectors{1, 2, 4}));
  EXPECT_NE(out.hostError.find("limit"), std::string::npos) << out.hostError;
  EXPECT_TRUE(out.image.pixels.empty());
  EXPECT_EQ(out.image.width, 65535);
  EXPECT_LT(out.ledger.peakBytes, size_t(1) << 20);
}

TEST(ReadDriver, HeaderOnlyDescribesWithoutPixels) {
  FakeReader f;
  ReadOptions options;
  options.headerOnly = true;
  const Outcome out = read(f, options);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.log.selectors, (Selectors{1, 2, 4}));
  EXPECT_EQ(out.image.width, 5);
  EXPECT_EQ(out.image.channels, 3);
  EXPECT_TRUE(out.image.pixels.empty());
}

TEST(ReadDriver, CountsSamplesNoStepSet) {
  FakeReader f;
  f.skipLastRow = true;
  const Outcome out = read(f);
  EXPECT_EQ(out.result, 0);
  // The row left out is 5 pixels of 3 channels, so 15 samples stay unset although the read itself
  // succeeds.
  EXPECT_EQ(out.unsetSamples, static_cast<uint64_t>(f.width * f.channels));
}

TEST(ReadDriver, SetsTheReadFieldsBeforePrepare) {
  FormatParams seen{};
  Install script([&](int16_t s, FormatParams& p, intptr_t&) {
    // Copied at the first selector, before a plug-in has written to the record. The script then
    // answers 0 to everything and describes no image, so the read's result is not checked.
    if (s == 1) seen = p;
    return int16_t{0};
  });
  ReadOptions options;
  options.alphaChannel = 2;
  aiffhost::readFile(scripted::scriptedFilterMain, 17, options);
  EXPECT_EQ(seen.fileRef, 17);
  EXPECT_EQ(seen.alphaChannel, 2);
  EXPECT_EQ(seen.hostModes, 0x080F);
  for (int i = 0; i < kChannelMapEntries; ++i) EXPECT_EQ(seen.channelMap[i], i);
}

// Saves a document as the tile writer does: the host fills the rows the
// start described, then the plug-in fetches them again, channels reversed.
struct FakeWriter {
  aiffhost::Image document;
  FormatParams atStart{};
  int16_t estimateResult = 0;
  bool blockMatched = false, exchangeMatched = false;
  BufferId id = 0;

  // Compares a tightly packed 8-bit block covering the whole document. Reversed means that byte c
  // of a pixel must hold channel n - 1 - c, as the map set at selector 14 asks.
  bool matches(const uint8_t* block, bool reversed) const {
    const int n = document.channels;
    for (int y = 0; y < document.height; ++y)
      for (int x = 0; x < document.width; ++x)
        for (int c = 0; c < n; ++c)
          if (block[(y * document.width + x) * n + c] != document.sample(x, y, reversed ? n - 1 - c : c))
            return false;
    return true;
  }

  int16_t operator()(int16_t selector, FormatParams& p, intptr_t&) {
    switch (selector) {
      case 10:
        p.estimateLow = 111, p.estimateHigh = 222;
        return estimateResult;
      case 13: p.persistentInfo = p.handleSuite->newHandle(48); return 0;
      case 14: {
        // Must precede the assignments below, which overwrite several fields; the copy keeps what
        // the host supplied.
        atStart = p;
        const int n = p.channelCount;
        p.sampleBits = 8, p.firstChannel = 0, p.lastChannel = static_cast<int16_t>(n - 1);
        p.channelStride = 1, p.sampleStride = static_cast<int16_t>(n), p.rowStride = n * p.imageColumns;
        for (int c = 0; c < n; ++c) p.channelMap[c] = static_cast<int16_t>(n - 1 - c);
        p.areaTop = 0, p.areaLeft = 0, p.areaBottom = p.imageRows, p.areaRight = p.imageColumns;
        // One buffer holds the whole image, 4 x 4 x 3 = 48 bytes for the small document, so a
        // single continue is enough.
        if (int16_t r = scripted::allocate(p, p.rowStride * p.imageRows, &id)) return r;
        p.pixelData = scripted::lock(p, id);
        return 0;
      }
      case 15: {
        uint8_t* block = static_cast<uint8_t*>(p.pixelData);
        // The host has to fill the block between selectors 14 and 15. Clearing it after this
        // comparison means the second match can only come from the plug-in's own exchange; when
        // that fails, the zeros differ from the document.
        blockMatched = matches(block, true);
        std::memset(block, 0, static_cast<size_t>(p.rowStride * p.imageRows));
        const int16_t r = p.exchangePixels();
        exchangeMatched = matches(block, true);
        p.pixelData = nullptr;
        return r;
      }
      case 16:
        if (id) scripted::release(p, id);
        p.handleSuite->dispose(p.persistentInfo);
        p.persistentInfo = nullptr;
        return 0;
    }
    return 0;
  }
};

aiffhost::Image smallDocument() {
  aiffhost::Image im;
  im.mode = kModeRgb, im.width = 4, im.height = 3, im.channels = 4, im.alphaChannel = 3;
  im.allocate();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) im.setSample(x, y, c, valueAt(x, y, c));
  // An RGB document makes no use of a palette for its samples; the entry is there so the test can
  // see it arrive in paletteRed.
  im.palette[0][0] = 9;
  return im;
}

TEST(WriteDriver, RunsOptionsEstimateAndWriteInTheHostsOrder) {
  FakeWriter f;
  f.document = smallDocument();
  Install script([&](int16_t s, FormatParams& p, intptr_t& slot) { return f(s, p, slot); });
  const auto out = aiffhost::writeFile(scripted::scriptedFilterMain, f.document, 21, WriteOptions{});
  EXPECT_EQ(out.result, 0) << out.hostError;
  EXPECT_EQ(out.log.selectors, (Selectors{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(out.estimateLow, 111);
  EXPECT_EQ(out.estimateHigh, 222);
  EXPECT_EQ(f.atStart.colorMode, kModeRgb);
  EXPECT_EQ(f.atStart.imageRows, 3);
  EXPECT_EQ(f.atStart.imageColumns, 4);
  EXPECT_EQ(f.atStart.channelCount, 4);
  EXPECT_EQ(f.atStart.alphaChannel, 3);
  EXPECT_EQ(f.atStart.fileRef, 21);
  EXPECT_EQ(f.atStart.paletteRed[0], 9);
  EXPECT_TRUE(f.blockMatched);
  EXPECT_TRUE(f.exchangeMatched);
  EXPECT_TRUE(out.ledger.clean()) << testing::PrintToString(out.ledger.problems);
}

TEST(WriteDriver, AFailedEstimateStopsTheSave) {
  FakeWriter f;
  f.document = smallDocument();
  f.estimateResult = -30500;
  Install script([&](int16_t s, FormatParams& p, intptr_t& slot) { return f(s, p, slot); });
  const auto out = aiffhost::writeFile(scripted::scriptedFilterMain, f.document, 21, WriteOptions{});
  EXPECT_EQ(out.result, -30500);
  EXPECT_EQ(out.failedSelector, 10);
  // Selector 12 still closes the estimate pass after 10 fails, while 11 and the writing selectors
  // 13 to 16 are not sent.
  EXPECT_EQ(out.log.selectors, (Selectors{5, 6, 7, 8, 9, 10, 12}));
}

TEST(WriteDriver, AFailedExchangeIsThePluginsResult) {
  FakeWriter f;
  f.document = smallDocument();
  Install script([&](int16_t s, FormatParams& p, intptr_t& slot) { return f(s, p, slot); });
  WriteOptions options;
  // Counts the plug-in's exchanges, not the host's own fill of the block, so the failure falls in
  // selector 15 and the finish still follows.
  options.faults.failExchangeAt = 1;
  const auto out = aiffhost::writeFile(scripted::scriptedFilterMain, f.document, 21, options);
  EXPECT_EQ(out.result, -36);
  EXPECT_EQ(out.failedSelector, 15);
  EXPECT_FALSE(f.exchangeMatched);
  EXPECT_EQ(out.log.selectors.back(), 16);
}

}  // namespace

// The pixel exchange: moving a block that the plug-in describes in the
// parameter block between its memory and the host's image.
//
// For image row r, column c and block channel position k (areaTop <= r <
// areaBottom, areaLeft <= c < areaRight, 0 <= k <= lastChannel -
// firstChannel) the sample lies at
//
//   pixelData + (r - areaTop) * rowStride + (c - areaLeft) * sampleStride
//             + k * channelStride
//
// and carries host channel channelMap[firstChannel + k]. A 1-bit block has
// rows only: row r starts at pixelData + (r - areaTop) * rowStride and
// column c is bit (c - areaLeft), the first column in the top bit.
// Area fields are read as unsigned 16-bit numbers, strides as signed.
#ifndef AIFF_HOST_EXCHANGE_H
#define AIFF_HOST_EXCHANGE_H

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

namespace aiffhost {

// Which samples of an image some exchange has set. A row that only ever
// takes whole pixels keeps them as a few runs of columns (tiles from left to
// right, or whole rows, set each row as one growing run), so that a read
// writes a few bytes per row rather than a bit per sample of fresh pages. A
// row that takes a single channel, or more separate runs than fit, keeps one
// bit per sample instead, in the image's own order, so that a block row
// carrying every channel still marks one run of bits.
class Coverage {
 public:
  // Sizes the record for `image` with nothing set.
  void reset(const Image& image);
  // One channel of the pixels [left, right) of row y.
  void markRow(int32_t channel, int32_t y, int32_t left, int32_t right);
  // Every channel of the pixels [left, right) of row y.
  void markPixels(int32_t y, int32_t left, int32_t right);
  // Every channel of the pixels [left, right) of rows [top, bottom).
  void markArea(int32_t top, int32_t bottom, int32_t left, int32_t right);
  uint64_t unset() const;

 private:
  static constexpr uint32_t kRuns = 6;
  static constexpr uint32_t kBitsKept = ~uint32_t{0};  // RowRuns::count of a row kept in bits
  // Runs of whole pixels [left, right), in order, neither overlapping nor
  // touching; all zero for a row nothing has set.
  struct RowRuns {
    uint32_t count;
    uint32_t left[kRuns], right[kRuns];
  };

  bool addRun(RowRuns& row, uint32_t left, uint32_t right);
  void keepInBits(RowRuns& row, int32_t y);
  uint64_t firstBit(int32_t y, int32_t x) const;
  void markRun(uint64_t first, uint64_t count);
  uint64_t countRun(uint64_t first, uint64_t count) const;

  ZeroedBuffer<RowRuns> rows_;   // one per image row
  ZeroedBuffer<uint64_t> bits_;  // as large as the image / 64: only rows kept in bits touch it
  uint64_t width_ = 0, channels_ = 0, total_ = 0;
};

// Memory the block may occupy: [begin, end); begin null when the block is
// not inside any memory the host knows.
struct BlockBounds {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
};

struct TransferResult {
  int16_t code = 0;               // 0, or errBadParameters when refused
  std::string error;              // why the block was refused
  bool sampleAboveRange = false;  // a 16-bit sample above 32768 was taken in
};

// Moves the area that the block fields of `p` describe between the block at
// p.pixelData and `image`: into the image when intoImage (a read), from it
// otherwise (a write fills the block). Nothing is touched unless the area
// lies inside the image, the sample size and channels fit it, and every byte
// the layout reaches lies inside `bounds`. An empty area moves nothing and
// succeeds. `coverage`, when given, records the samples taken in.
TransferResult transferBlock(const FormatParams& p, Image& image, bool intoImage,
                             BlockBounds bounds, Coverage* coverage);

// The write direction alone: fills the block from a document that it does
// not change (the same checks and outcome as transferBlock).
TransferResult fillBlock(const FormatParams& p, const Image& image, BlockBounds bounds);

// The checks alone: the outcome transferBlock would have, with nothing
// moved. For hosts that keep the pixels elsewhere (or not at all).
TransferResult checkBlock(const FormatParams& p, const Image& image, BlockBounds bounds);

// How samples are moved. The fast moves handle the common layouts (channel
// planes and whole pixels of 3 or 4 host channels) row by row; the plain
// moves go sample by sample for every layout and are what the tests hold
// the fast ones to.
enum class SampleMoves { fast, plain };

TransferResult transferBlockWith(SampleMoves moves, const FormatParams& p, Image& image,
                                 bool intoImage, BlockBounds bounds, Coverage* coverage);

}  // namespace aiffhost

#endif  // AIFF_HOST_EXCHANGE_H

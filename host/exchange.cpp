// The pixel exchange (layout drawn in exchange.h).
#include "exchange.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sample_moves.h"

namespace aiffhost {

void Coverage::reset(const Image& image) {
  width_ = static_cast<uint64_t>(image.width);
  channels_ = static_cast<uint64_t>(image.channels);
  total_ = width_ * static_cast<uint64_t>(image.height) * channels_;
  rows_ = ZeroedBuffer<RowRuns>(static_cast<size_t>(image.height));
  bits_ = ZeroedBuffer<uint64_t>(static_cast<size_t>((total_ + 63) / 64));
}

uint64_t Coverage::firstBit(int32_t y, int32_t x) const {
  return (static_cast<uint64_t>(y) * width_ + static_cast<uint64_t>(x)) * channels_;
}

void Coverage::markRow(int32_t channel, int32_t y, int32_t left, int32_t right) {
  if (right <= left) return;
  if (channels_ == 1) return markPixels(y, left, right);
  keepInBits(rows_[static_cast<size_t>(y)], y);
  // The channel's samples are channels_ bits apart.
  uint64_t bit = firstBit(y, left) + static_cast<uint64_t>(channel);
  for (int32_t x = left; x < right; ++x, bit += channels_) bits_[bit >> 6] |= uint64_t{1} << (bit & 63);
}

void Coverage::markPixels(int32_t y, int32_t left, int32_t right) {
  if (right <= left) return;
  RowRuns& row = rows_[static_cast<size_t>(y)];
  if (row.count != kBitsKept && addRun(row, static_cast<uint32_t>(left), static_cast<uint32_t>(right)))
    return;
  keepInBits(row, y);
  markRun(firstBit(y, left), static_cast<uint64_t>(right - left) * channels_);
}

void Coverage::markArea(int32_t top, int32_t bottom, int32_t left, int32_t right) {
  if (right <= left) return;
  for (int32_t y = top; y < bottom; ++y) {
    // Tiles from left to right extend a row's last run.
    RowRuns& row = rows_[static_cast<size_t>(y)];
    const uint32_t n = row.count;
    if (n != kBitsKept && n != 0 && row.left[n - 1] <= static_cast<uint32_t>(left) &&
        row.right[n - 1] == static_cast<uint32_t>(left))
      row.right[n - 1] = static_cast<uint32_t>(right);
    else
      markPixels(y, left, right);
  }
}

// Joins [left, right) to the row's runs, merging every run it overlaps or
// touches; false, with the row unchanged, when it would need a run more
// than fit.
bool Coverage::addRun(RowRuns& row, uint32_t left, uint32_t right) {
  const uint32_t n = row.count;
  uint32_t i = 0;
  while (i < n && row.right[i] < left) ++i;  // runs wholly before
  uint32_t j = i;
  for (; j < n && row.left[j] <= right; ++j) {  // runs it joins
    left = std::min(left, row.left[j]);
    right = std::max(right, row.right[j]);
  }
  if (i == j) {
    if (n == kRuns) return false;
    for (uint32_t k = n; k > i; --k) row.left[k] = row.left[k - 1], row.right[k] = row.right[k - 1];
    row.count = n + 1;
  } else if (j > i + 1) {
    const uint32_t gone = j - i - 1;
    for (uint32_t k = j; k < n; ++k) row.left[k - gone] = row.left[k], row.right[k - gone] = row.right[k];
    row.count = n - gone;
  }
  row.left[i] = left;
  row.right[i] = right;
  return true;
}

// From now on the row keeps one bit per sample, starting with its runs.
void Coverage::keepInBits(RowRuns& row, int32_t y) {
  if (row.count == kBitsKept) return;
  for (uint32_t k = 0; k < row.count; ++k)
    markRun(firstBit(y, static_cast<int32_t>(row.left[k])),
            static_cast<uint64_t>(row.right[k] - row.left[k]) * channels_);
  row.count = kBitsKept;
}

void Coverage::markRun(uint64_t first, uint64_t count) {
  const uint64_t last = first + count - 1;
  // Whole words at once: the partial first and last words by mask. Full
  // words are stored, not or-ed, so that a fresh page is written without
  // being read first (a read would map the zero page, and the write then
  // fault a second time).
  const uint64_t full = ~uint64_t{0};
  const uint64_t head = full << (first & 63), tail = full >> (63 - (last & 63));
  const size_t w0 = static_cast<size_t>(first >> 6), w1 = static_cast<size_t>(last >> 6);
  auto set = [&](size_t w, uint64_t mask) {
    if (mask == full)
      bits_[w] = full;
    else
      bits_[w] |= mask;
  };
  if (w0 == w1) {
    set(w0, head & tail);
    return;
  }
  set(w0, head);
  for (size_t w = w0 + 1; w < w1; ++w) bits_[w] = full;
  set(w1, tail);
}

// Set bits of [first, first + count); the words at either end may hold
// bits of the rows beside, which the masks leave out.
uint64_t Coverage::countRun(uint64_t first, uint64_t count) const {
  if (count == 0) return 0;
  const uint64_t last = first + count - 1;
  const uint64_t full = ~uint64_t{0};
  const uint64_t head = full << (first & 63), tail = full >> (63 - (last & 63));
  const size_t w0 = static_cast<size_t>(first >> 6), w1 = static_cast<size_t>(last >> 6);
  // Full words are the common case (std::popcount is a library call where
  // the build has no instruction).
  auto ones = [](uint64_t word) { return word == ~uint64_t{0} ? 64 : static_cast<uint64_t>(std::popcount(word)); };
  if (w0 == w1) return ones(bits_[w0] & head & tail);
  uint64_t set = ones(bits_[w0] & head) + ones(bits_[w1] & tail);
  for (size_t w = w0 + 1; w < w1; ++w) set += ones(bits_[w]);
  return set;
}

uint64_t Coverage::unset() const {
  uint64_t set = 0;
  const uint64_t rowSamples = width_ * channels_;
  for (size_t y = 0; y < rows_.size(); ++y) {
    const RowRuns& row = rows_[y];
    if (row.count == kBitsKept) {
      set += countRun(y * rowSamples, rowSamples);
      continue;
    }
    for (uint32_t k = 0; k < row.count; ++k) set += static_cast<uint64_t>(row.right[k] - row.left[k]) * channels_;
  }
  return total_ - set;
}

namespace {

struct Area {
  uint32_t top, left, rows, cols;
};

// Widens the byte range [lo, hi) by `count` steps of `stride`.
void reach(int64_t& lo, int64_t& hi, uint32_t count, int64_t stride) {
  if (count <= 1) return;
  const int64_t far = static_cast<int64_t>(count - 1) * stride;
  if (far < 0)
    lo += far;
  else
    hi += far;
}

TransferResult refuse(std::string why) {
  TransferResult r;
  r.code = kResultBadParameters;
  r.error = std::move(why);
  return r;
}

std::string areaText(const FormatParams& p) {
  return "area rows " + std::to_string(static_cast<uint16_t>(p.areaTop)) + ".." +
         std::to_string(static_cast<uint16_t>(p.areaBottom)) + " columns " +
         std::to_string(static_cast<uint16_t>(p.areaLeft)) + ".." +
         std::to_string(static_cast<uint16_t>(p.areaRight));
}

template <bool IntoImage, typename Img>
void moveBitmapRows(const FormatParams& p, Img& image, const Area& a, Coverage* coverage) {
  uint8_t* base = static_cast<uint8_t*>(p.pixelData);
  const size_t bytes = (a.cols + 7) / 8;
  const uint32_t tailBits = a.cols & 7;
  const uint8_t tailMask = static_cast<uint8_t>(0xFF00u >> tailBits);  // kept bits of the last byte
  for (uint32_t r = 0; r < a.rows; ++r) {
    uint8_t* block = base + static_cast<int64_t>(r) * p.rowStride;
    auto* row = image.row(static_cast<int32_t>(a.top + r));
    if constexpr (IntoImage) {
      if (a.left % 8 == 0) {
        uint8_t* at = row + a.left / 8;
        const size_t whole = a.cols / 8;
        std::memcpy(at, block, whole);
        if (tailBits)
          at[whole] = static_cast<uint8_t>((at[whole] & ~tailMask) | (block[whole] & tailMask));
      } else {
        for (uint32_t i = 0; i < a.cols; ++i) {
          const uint32_t bit = (block[i >> 3] >> (7 - (i & 7))) & 1u;
          image.setSample(static_cast<int32_t>(a.left + i), static_cast<int32_t>(a.top + r), 0, bit);
        }
      }
      if (coverage)
        coverage->markRow(0, static_cast<int32_t>(a.top + r), static_cast<int32_t>(a.left),
                          static_cast<int32_t>(a.left + a.cols));
    } else if (a.left % 8 == 0) {
      std::memcpy(block, row + a.left / 8, bytes);
      if (tailBits) block[bytes - 1] &= tailMask;
    } else {
      std::memset(block, 0, bytes);
      for (uint32_t i = 0; i < a.cols; ++i)
        if (image.sample(static_cast<int32_t>(a.left + i), static_cast<int32_t>(a.top + r), 0))
          block[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
    }
  }
}

// One channel of one row: `count` samples of N bytes, `blockStep` apart in
// the block and `hostStep` apart in the image row.
template <size_t N, bool IntoImage, typename HostByte>
void moveChannel(uint8_t* block, int64_t blockStep, HostByte* host, size_t hostStep, uint32_t count) {
  for (uint32_t c = 0; c < count; ++c, block += blockStep, host += hostStep) {
    if constexpr (IntoImage)
      std::memcpy(host, block, N);
    else
      std::memcpy(block, host, N);
  }
}

// How the block lays out the channels of a row, for the fast moves.
enum class RowLayout {
  plain,        // anything: sample by sample
  whole,        // the image's own pixels, channels in order: one copy per row
  pixels,       // whole pixels, channels in another order
  planes,       // one plane per channel, each row of a plane contiguous
};

struct Move {
  RowLayout layout = RowLayout::plain;
  uint32_t channels = 0;                 // nk
  uint32_t host[kChannelMapEntries] = {};  // host channel of block channel k
  uint32_t block[kChannelMapEntries] = {}; // block channel of host channel j (all channels mapped)
  size_t sampleBytes = 0;
};

// The fast moves need every host channel exactly once (3 or 4 of them, or
// any number in order), and planes that do not overlap within a row.
Move moveFor(SampleMoves moves, const FormatParams& p, uint32_t hostChannels, uint32_t nk,
             size_t sampleBytes, uint32_t cols) {
  Move m;
  m.channels = nk;
  m.sampleBytes = sampleBytes;
  bool permutation = nk == hostChannels;
  bool seen[kChannelMapEntries] = {};
  bool inOrder = true;
  for (uint32_t k = 0; k < nk; ++k) {
    const uint32_t h = static_cast<uint32_t>(p.channelMap[p.firstChannel + static_cast<int32_t>(k)]);
    m.host[k] = h;
    if (h >= hostChannels || seen[h]) permutation = false;
    if (h < hostChannels) {
      seen[h] = true;
      m.block[h] = k;
    }
    inOrder = inOrder && h == k;
  }
  if (moves == SampleMoves::plain || !permutation) return m;
  const int64_t n = static_cast<int64_t>(sampleBytes);
  const bool served = rowMovesServe(sampleBytes, nk);
  if (p.channelStride == n && p.sampleStride == static_cast<int64_t>(nk) * n) {
    if (inOrder)
      m.layout = RowLayout::whole;
    else if (served)
      m.layout = RowLayout::pixels;
  } else if (served && p.sampleStride == n && p.channelStride >= static_cast<int64_t>(cols) * n) {
    m.layout = RowLayout::planes;
  }
  return m;
}

// One row of the area between the block row and the image row (the area's
// first pixel).
template <bool IntoImage, typename HostByte>
void moveRow(const FormatParams& p, const Move& m, uint8_t* block, HostByte* row, uint32_t cols,
             size_t hostChannels) {
  const size_t n = m.sampleBytes;
  switch (m.layout) {
    case RowLayout::whole:
      if constexpr (IntoImage)
        std::memcpy(row, block, cols * hostChannels * n);
      else
        std::memcpy(block, row, cols * hostChannels * n);
      return;
    case RowLayout::pixels:
      if constexpr (IntoImage)
        permutePixels(n, m.channels, block, cols, row, m.block);
      else
        permutePixels(n, m.channels, row, cols, block, m.host);
      return;
    case RowLayout::planes: {
      uint8_t* planes[kChannelMapEntries];
      for (uint32_t k = 0; k < m.channels; ++k) planes[m.host[k]] = block + static_cast<int64_t>(k) * p.channelStride;
      if constexpr (IntoImage)
        scatterPlanes(n, m.channels, planes, cols, row);
      else
        gatherPlanes(n, m.channels, row, cols, planes);
      return;
    }
    case RowLayout::plain:
      for (uint32_t k = 0; k < m.channels; ++k) {
        uint8_t* from = block + static_cast<int64_t>(k) * p.channelStride;
        HostByte* to = row + m.host[k] * n;
        if (n == 1)
          moveChannel<1, IntoImage>(from, p.sampleStride, to, hostChannels, cols);
        else
          moveChannel<2, IntoImage>(from, p.sampleStride, to, hostChannels * 2, cols);
      }
      return;
  }
}

// A block's image rows lie a whole image row apart, each in pages of its
// own, where the processor's own prefetching does not follow: the image
// span of a row a few rows ahead is asked for while this one moves. A
// tile row of 64 pixels is only a few lines: eight rows ahead keep enough
// of them in flight to cover the memory's latency (two did not).
constexpr uint32_t kPrefetchRows = 8;

template <bool IntoImage, typename HostByte>
void prefetchSpan(HostByte* at, size_t bytes) {
#if defined(__GNUC__)
  for (size_t i = 0; i < bytes; i += 64) __builtin_prefetch(at + i, IntoImage ? 1 : 0);
#else
  (void)at, (void)bytes;
#endif
}

// Samples of 1 or 2 bytes, any strides, any channel map.
template <bool IntoImage, typename Img>
void moveSamples(SampleMoves moves, const FormatParams& p, Img& image, const Area& a, uint32_t nk,
                 size_t sampleBytes, TransferResult& result, Coverage* coverage) {
  uint8_t* base = static_cast<uint8_t*>(p.pixelData);
  const size_t hostChannels = static_cast<size_t>(image.channels);
  const Move m = moveFor(moves, p, static_cast<uint32_t>(hostChannels), nk, sampleBytes, a.cols);
  const size_t rowBytes = a.cols * hostChannels * sampleBytes, imageRowBytes = image.rowBytes();
  auto* const first = image.row(static_cast<int32_t>(a.top)) + a.left * hostChannels * sampleBytes;
  // A save asks for its tiles from left to right: the document under the
  // block beside this one is asked for too, so that the next block's first
  // rows are on their way (this halved the time of filling tiles). A read
  // gained nothing from it: its rows wait on fresh pages, not on loads.
  const bool nextBeside = !IntoImage && a.left + 2 * a.cols <= static_cast<uint32_t>(image.width);
  for (uint32_t r = 0; r < a.rows; ++r) {
    uint8_t* block = base + static_cast<int64_t>(r) * p.rowStride;
    auto* row = first + r * imageRowBytes;
    if (r + kPrefetchRows < a.rows) prefetchSpan<IntoImage>(row + kPrefetchRows * imageRowBytes, rowBytes);
    if (nextBeside) prefetchSpan<IntoImage>(row + rowBytes, rowBytes);
    moveRow<IntoImage>(p, m, block, row, a.cols, hostChannels);
    if constexpr (IntoImage) {
      if (sampleBytes == 2 && !result.sampleAboveRange) {
        if (m.layout != RowLayout::plain) {
          // Every channel of the row's pixels came from the block.
          if (anyAbove16BitRange(row, a.cols * hostChannels)) result.sampleAboveRange = true;
        } else {
          for (uint32_t c = 0; c < a.cols && !result.sampleAboveRange; ++c)
            for (uint32_t k = 0; k < nk; ++k)
              if (anyAbove16BitRangeScalar(row + (c * hostChannels + m.host[k]) * 2, 1)) result.sampleAboveRange = true;
        }
      }
      if (coverage && m.layout == RowLayout::plain) {
        const int32_t y = static_cast<int32_t>(a.top + r), left = static_cast<int32_t>(a.left),
                      right = static_cast<int32_t>(a.left + a.cols);
        for (uint32_t k = 0; k < nk; ++k) coverage->markRow(static_cast<int32_t>(m.host[k]), y, left, right);
      }
    }
  }
  if (IntoImage && coverage && m.layout != RowLayout::plain)  // every host channel, once each
    coverage->markArea(static_cast<int32_t>(a.top), static_cast<int32_t>(a.top + a.rows),
                       static_cast<int32_t>(a.left), static_cast<int32_t>(a.left + a.cols));
}

// What the checks found of a sound block.
struct Layout {
  Area a{};
  uint32_t nk = 1;         // block channels
  size_t sampleBytes = 0;  // 0 for a 1-bit block
};

// The checks every block passes: the refusal, or code 0 with the layout.
// An empty area passes with no rows.
TransferResult checkLayout(const FormatParams& p, const Image& image, BlockBounds bounds, Layout& out) {
  if (p.sampleBits != image.bitsPerSample())
    return refuse("a block of " + std::to_string(p.sampleBits) + "-bit samples for an image of " +
                  std::to_string(image.bitsPerSample()) + "-bit samples");

  const uint32_t top = static_cast<uint16_t>(p.areaTop), bottom = static_cast<uint16_t>(p.areaBottom);
  const uint32_t left = static_cast<uint16_t>(p.areaLeft), right = static_cast<uint16_t>(p.areaRight);
  if (top > bottom || left > right || bottom > static_cast<uint32_t>(image.height) ||
      right > static_cast<uint32_t>(image.width))
    return refuse(areaText(p) + " outside the image of " + std::to_string(image.width) + " x " +
                  std::to_string(image.height));
  const Area a{top, left, bottom - top, right - left};
  out.a = a;
  if (a.rows == 0 || a.cols == 0) return {};
  if (p.pixelData == nullptr) return refuse(areaText(p) + " with pixelData null");

  // The byte range [lo, hi) the layout reaches, relative to pixelData.
  int64_t lo = 0, hi = 0;
  uint32_t nk = 1;
  size_t sampleBytes = 0;
  if (p.sampleBits == 1) {
    hi = (a.cols + 7) / 8;
    reach(lo, hi, a.rows, p.rowStride);
  } else {
    if (p.firstChannel < 0 || p.lastChannel < p.firstChannel || p.lastChannel >= kChannelMapEntries)
      return refuse("channels " + std::to_string(p.firstChannel) + ".." +
                    std::to_string(p.lastChannel) + " outside the channel map");
    nk = static_cast<uint32_t>(p.lastChannel - p.firstChannel + 1);
    for (uint32_t k = 0; k < nk; ++k) {
      const int16_t h = p.channelMap[p.firstChannel + static_cast<int32_t>(k)];
      if (h < 0 || h >= image.channels)
        return refuse("block channel " + std::to_string(k) + " maps to host channel " +
                      std::to_string(h) + " of an image of " + std::to_string(image.channels));
    }
    sampleBytes = static_cast<size_t>(p.sampleBits / 8);
    hi = static_cast<int64_t>(sampleBytes);
    reach(lo, hi, a.rows, p.rowStride);
    reach(lo, hi, a.cols, p.sampleStride);
    reach(lo, hi, nk, p.channelStride);
  }
  if (bounds.begin == nullptr)
    return refuse("pixelData is not inside a buffer the host handed out");
  const int64_t offset = reinterpret_cast<intptr_t>(p.pixelData) - reinterpret_cast<intptr_t>(bounds.begin);
  const int64_t size = bounds.end - bounds.begin;
  if (offset + lo < 0 || offset + hi > size)
    return refuse("the block for " + areaText(p) + " reaches bytes " + std::to_string(offset + lo) +
                  ".." + std::to_string(offset + hi) + " of a buffer of " + std::to_string(size));
  out.nk = nk;
  out.sampleBytes = sampleBytes;
  return {};
}

// The checks, then the move.
template <bool IntoImage, typename Img>
TransferResult transfer(SampleMoves moves, const FormatParams& p, Img& image, BlockBounds bounds,
                        Coverage* coverage) {
  Layout l;
  TransferResult result = checkLayout(p, image, bounds, l);
  if (result.code != 0 || l.a.rows == 0 || l.a.cols == 0) return result;
  if (p.sampleBits == 1)
    moveBitmapRows<IntoImage>(p, image, l.a, coverage);
  else
    moveSamples<IntoImage>(moves, p, image, l.a, l.nk, l.sampleBytes, result, coverage);
  return result;
}

}  // namespace

TransferResult transferBlockWith(SampleMoves moves, const FormatParams& p, Image& image,
                                 bool intoImage, BlockBounds bounds, Coverage* coverage) {
  if (intoImage) return transfer<true>(moves, p, image, bounds, coverage);
  return transfer<false>(moves, p, static_cast<const Image&>(image), bounds, nullptr);
}

TransferResult transferBlock(const FormatParams& p, Image& image, bool intoImage,
                             BlockBounds bounds, Coverage* coverage) {
  return transferBlockWith(SampleMoves::fast, p, image, intoImage, bounds, coverage);
}

TransferResult fillBlock(const FormatParams& p, const Image& image, BlockBounds bounds) {
  return transfer<false>(SampleMoves::fast, p, image, bounds, nullptr);
}

TransferResult checkBlock(const FormatParams& p, const Image& image, BlockBounds bounds) {
  Layout unused;
  return checkLayout(p, image, bounds, unused);
}

}  // namespace aiffhost

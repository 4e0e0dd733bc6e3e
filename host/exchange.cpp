// The pixel exchange (layout drawn in exchange.h).
#include "exchange.h"

#include <bit>
#include <cstring>

namespace aiffhost {

void Coverage::reset(const Image& image) {
  width_ = static_cast<uint64_t>(image.width);
  height_ = static_cast<uint64_t>(image.height);
  total_ = width_ * height_ * static_cast<uint64_t>(image.channels);
  bits_.assign(static_cast<size_t>((total_ + 63) / 64), 0);
}

void Coverage::markRow(int32_t channel, int32_t y, int32_t left, int32_t right) {
  uint64_t i = (static_cast<uint64_t>(channel) * height_ + static_cast<uint64_t>(y)) * width_ +
               static_cast<uint64_t>(left);
  const uint64_t end = i + static_cast<uint64_t>(right - left);
  for (; i < end && (i & 63); ++i) bits_[i >> 6] |= uint64_t{1} << (i & 63);
  for (; i + 64 <= end; i += 64) bits_[i >> 6] = ~uint64_t{0};
  for (; i < end; ++i) bits_[i >> 6] |= uint64_t{1} << (i & 63);
}

uint64_t Coverage::unset() const {
  uint64_t set = 0;
  for (uint64_t word : bits_) set += static_cast<uint64_t>(std::popcount(word));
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

void moveBitmapRows(const FormatParams& p, Image& image, bool intoImage, const Area& a,
                    Coverage* coverage) {
  uint8_t* base = static_cast<uint8_t*>(p.pixelData);
  const size_t bytes = (a.cols + 7) / 8;
  const uint32_t tailBits = a.cols & 7;
  const uint8_t tailMask = static_cast<uint8_t>(0xFF00u >> tailBits);  // kept bits of the last byte
  for (uint32_t r = 0; r < a.rows; ++r) {
    uint8_t* block = base + static_cast<int64_t>(r) * p.rowStride;
    uint8_t* row = image.row(static_cast<int32_t>(a.top + r));
    if (a.left % 8 == 0) {
      uint8_t* at = row + a.left / 8;
      if (intoImage) {
        const size_t whole = a.cols / 8;
        std::memcpy(at, block, whole);
        if (tailBits)
          at[whole] = static_cast<uint8_t>((at[whole] & ~tailMask) | (block[whole] & tailMask));
      } else {
        std::memcpy(block, at, bytes);
        if (tailBits) block[bytes - 1] &= tailMask;
      }
    } else if (intoImage) {
      for (uint32_t i = 0; i < a.cols; ++i) {
        const uint32_t bit = (block[i >> 3] >> (7 - (i & 7))) & 1u;
        image.setSample(static_cast<int32_t>(a.left + i), static_cast<int32_t>(a.top + r), 0, bit);
      }
    } else {
      std::memset(block, 0, bytes);
      for (uint32_t i = 0; i < a.cols; ++i)
        if (image.sample(static_cast<int32_t>(a.left + i), static_cast<int32_t>(a.top + r), 0))
          block[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
    }
    if (intoImage && coverage)
      coverage->markRow(0, static_cast<int32_t>(a.top + r), static_cast<int32_t>(a.left),
                        static_cast<int32_t>(a.left + a.cols));
  }
}

bool above16BitRange(const uint8_t* samples, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    uint16_t v;
    std::memcpy(&v, samples + 2 * i, 2);
    if (v > 32768) return true;
  }
  return false;
}

// One channel of one row: `count` samples of N bytes, `blockStep` apart in
// the block and `hostStep` apart in the image row.
template <size_t N>
void moveChannel(uint8_t* block, int64_t blockStep, uint8_t* host, size_t hostStep, uint32_t count,
                 bool intoImage) {
  for (uint32_t c = 0; c < count; ++c, block += blockStep, host += hostStep) {
    if (intoImage)
      std::memcpy(host, block, N);
    else
      std::memcpy(block, host, N);
  }
}

// Samples of 1 or 2 bytes, any strides, any channel map.
void moveSamples(const FormatParams& p, Image& image, bool intoImage, const Area& a, uint32_t nk,
                 size_t sampleBytes, TransferResult& result, Coverage* coverage) {
  uint8_t* base = static_cast<uint8_t*>(p.pixelData);
  const size_t hostChannels = static_cast<size_t>(image.channels);
  bool identity = nk == hostChannels && p.channelStride == static_cast<int32_t>(sampleBytes) &&
                  p.sampleStride == static_cast<int32_t>(nk * sampleBytes);
  for (uint32_t k = 0; k < nk && identity; ++k)
    identity = p.channelMap[p.firstChannel + static_cast<int32_t>(k)] == static_cast<int16_t>(k);

  for (uint32_t r = 0; r < a.rows; ++r) {
    uint8_t* block = base + static_cast<int64_t>(r) * p.rowStride;
    uint8_t* row = image.row(static_cast<int32_t>(a.top + r)) + a.left * hostChannels * sampleBytes;
    if (identity) {
      const size_t bytes = a.cols * hostChannels * sampleBytes;
      if (intoImage) {
        std::memcpy(row, block, bytes);
        if (sampleBytes == 2 && above16BitRange(row, bytes / 2)) result.sampleAboveRange = true;
      } else {
        std::memcpy(block, row, bytes);
      }
    } else {
      for (uint32_t k = 0; k < nk; ++k) {
        const size_t h = static_cast<size_t>(p.channelMap[p.firstChannel + static_cast<int32_t>(k)]);
        uint8_t* from = block + static_cast<int64_t>(k) * p.channelStride;
        uint8_t* to = row + h * sampleBytes;
        if (sampleBytes == 1)
          moveChannel<1>(from, p.sampleStride, to, hostChannels, a.cols, intoImage);
        else
          moveChannel<2>(from, p.sampleStride, to, hostChannels * 2, a.cols, intoImage);
      }
      if (intoImage && sampleBytes == 2) {
        // Check the samples now in the image, one row of the area.
        for (uint32_t c = 0; c < a.cols && !result.sampleAboveRange; ++c)
          for (uint32_t k = 0; k < nk; ++k) {
            const size_t h = static_cast<size_t>(p.channelMap[p.firstChannel + static_cast<int32_t>(k)]);
            if (above16BitRange(row + (c * hostChannels + h) * 2, 1)) result.sampleAboveRange = true;
          }
      }
    }
    if (intoImage && coverage)
      for (uint32_t k = 0; k < nk; ++k)
        coverage->markRow(p.channelMap[p.firstChannel + static_cast<int32_t>(k)],
                          static_cast<int32_t>(a.top + r), static_cast<int32_t>(a.left),
                          static_cast<int32_t>(a.left + a.cols));
  }
}

}  // namespace

TransferResult transferBlock(const FormatParams& p, Image& image, bool intoImage,
                             BlockBounds bounds, Coverage* coverage) {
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

  TransferResult result;
  if (p.sampleBits == 1)
    moveBitmapRows(p, image, intoImage, a, coverage);
  else
    moveSamples(p, image, intoImage, a, nk, sampleBytes, result, coverage);
  return result;
}

}  // namespace aiffhost

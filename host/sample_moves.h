// Row moves for the exchange's common layouts, between a row of the host's
// image (pixels of C interleaved samples, C = 3 or 4, samples of 1 or 2
// bytes) and a block row:
//
//   image row   c0 c1 c2 c3 | c0 c1 c2 c3 | ...      one pixel after another
//   planes      plane j: c_j c_j c_j ...             one plane per host channel
//   pixels      the same pixels, channels in another order
//
// Each move of planes exists twice: the scalar loop, and where the machine
// has SSE2 (every x86-64) a vector loop for three and for four channels,
// which the tests hold to the scalar one; the plain entry points run the
// vector loop first and the scalar one for the pixels it left. The pixel
// permutation is scalar only. Every entry point takes only the layouts
// rowMovesServe accepts.
#ifndef AIFF_HOST_SAMPLE_MOVES_H
#define AIFF_HOST_SAMPLE_MOVES_H

#include <cstddef>
#include <cstdint>

namespace aiffhost {

// True for the layouts these moves serve: 3 or 4 channels of 1 or 2 bytes.
bool rowMovesServe(size_t sampleBytes, uint32_t channels);

// Channel j of `count` pixels of the image row to planes[j], every j.
void gatherPlanes(size_t sampleBytes, uint32_t channels, const uint8_t* row, uint32_t count,
                  uint8_t* const* planes);
// planes[j] to channel j of `count` pixels of the image row, every j.
void scatterPlanes(size_t sampleBytes, uint32_t channels, const uint8_t* const* planes, uint32_t count,
                   uint8_t* row);
// `count` pixels: channel k of `to` is channel take[k] of `from`.
void permutePixels(size_t sampleBytes, uint32_t channels, const uint8_t* from, uint32_t count,
                   uint8_t* to, const uint32_t* take);

// True when one of `count` 16-bit samples (native order) is above 32768,
// the host's greatest 16-bit value.
bool anyAbove16BitRange(const uint8_t* samples, size_t count);

// The scalar loops alone, for the tests.
bool anyAbove16BitRangeScalar(const uint8_t* samples, size_t count);
void gatherPlanesScalar(size_t sampleBytes, uint32_t channels, const uint8_t* row, uint32_t count,
                        uint8_t* const* planes);
void scatterPlanesScalar(size_t sampleBytes, uint32_t channels, const uint8_t* const* planes,
                         uint32_t count, uint8_t* row);

}  // namespace aiffhost

#endif  // AIFF_HOST_SAMPLE_MOVES_H

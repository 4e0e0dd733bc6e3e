#ifndef AIFF_READ_PLANAR_DECODE_H
#define AIFF_READ_PLANAR_DECODE_H

#include <stdint.h>

#include "../shell/globals.h"

// selReadContinue for a planar picture: the next rowsPerChunk rows, or
// pixelData = null when none remain.
void decodePlanarStep(PluginGlobals* globals);

// One image row of bit planes (planeRowBytes apart) to chunky pixels of
// (planeCount + 7) / 8 bytes; writes nothing when width or planeCount <= 0.
void planarToChunky(const uint8_t* source, uint8_t* destination, int16_t width,
                    int16_t planeCount, uint32_t planeRowBytes);

#endif  // AIFF_READ_PLANAR_DECODE_H

// The write side apart from the tiles and the frame: the analysis of the
// host's document, the size estimate and the description of the first
// transfer.
#ifndef AIFF_WRITE_WRITE_SETUP_H
#define AIFF_WRITE_WRITE_SETUP_H

#include <stdint.h>

#include "../shell/globals.h"

// The write-side analysis (selOptionsStart, selEstimateStart, selWriteStart).
// Accepts colour modes 0, 1, 2, 3 and 11; sets colorCount (an indexed
// document's by its palette) and fills HeaderInfo: size, plane count, 1:1
// aspect, plane defaults, compression 1, wideSamples for 16-bit RGB.
// errBadParameters, with nothing else changed, for any other mode or when
// there is no HeaderInfo.
void analyzeDocument(PluginGlobals* globals);

// selEstimateStart, after the analysis: estimateLow and estimateHigh from
// HeaderInfo as the analysis left it, each at most INT32_MAX. Also sets
// planesPerRow, planeRowBytes and packedRowLimit. errBadParameters and no
// estimate when there is no HeaderInfo.
void estimateWriteSize(PluginGlobals* globals);

// selWriteStart: analysis, frame, then the first transfer (rows 0 to
// chunkRows - 1 in pixelRowsBuf, or planeRowsBuf for a bitmap) and the
// exchange fields the tile writer relies on (channelCount, sampleBits,
// first/lastChannel, channelMap). A refused mode, a width below 1 or a
// negative height stop with errBadParameters before anything is written; a
// frame failure stops with its code; a buffer failure frees every buffer
// held and leaves pixelData null.
void startWrite(PluginGlobals* globals);

#endif  // AIFF_WRITE_WRITE_SETUP_H

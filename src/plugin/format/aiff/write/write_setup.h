#ifndef AIFF_WRITE_WRITE_SETUP_H
#define AIFF_WRITE_WRITE_SETUP_H

#include <stdint.h>

#include "../shell/globals.h"

// The write-side analysis: accepts the colour mode, counts the colours of an
// indexed document and fills HeaderInfo; errBadParameters otherwise.
void analyzeDocument(PluginGlobals* globals);

// selEstimateStart after the analysis: estimateLow and estimateHigh.
void estimateWriteSize(PluginGlobals* globals);

// The 64-byte file frame with both group lengths 0; returns result.
int16_t writeFileHeader(PluginGlobals* globals);

// selWriteStart: analysis, frame, description of the first transfer.
void startWrite(PluginGlobals* globals);

// selWriteFinish before releaseAll: final alignment and both group lengths.
void finishWrite(PluginGlobals* globals);

#endif  // AIFF_WRITE_WRITE_SETUP_H

// The row reversals that both directions use: tiles store their bottom row
// first, the host's rows run top first.
#ifndef AIFF_FORMAT_ROW_FLIPS_H
#define AIFF_FORMAT_ROW_FLIPS_H

#include <stdint.h>

#include "../shell/globals.h"

// Reverses the rows (areaBottom - areaTop of them, rowStride bytes each) of
// block. The rows are swapped in place; scratch (room for one row) is left
// as it is.
void flipTileRows(PluginGlobals* globals, uint8_t* block, uint8_t* scratch);

// The same for each of `groups` planes, plane g at block + g * channelStride.
void flipChannelRows(PluginGlobals* globals, uint8_t* block, uint8_t* scratch,
                     int32_t groups);

#endif  // AIFF_FORMAT_ROW_FLIPS_H

#ifndef AIFF_READ_PALETTE_H
#define AIFF_READ_PALETTE_H

#include <stdint.h>

#include "../shell/globals.h"

// A colour table: 256 reds, then 256 greens, then 256 blues.
enum { kColorTableBytes = 3 * 256 };

// Reads a "CMAP" from its length field into `table` and returns the colour
// count (1..256). Failure is left in globals->result; the count and the
// table then mean nothing.
uint16_t readPalette(PluginGlobals* globals, uint8_t* table);

#endif  // AIFF_READ_PALETTE_H

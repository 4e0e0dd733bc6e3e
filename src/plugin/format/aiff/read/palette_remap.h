#ifndef AIFF_READ_PALETTE_REMAP_H
#define AIFF_READ_PALETTE_REMAP_H

#include <stdint.h>

#include "../shell/globals.h"
#include "../format/chunks.h"

// Extra half-brite: entries 32 to 63 of a colour table (the layout of
// readPalette) become entries 0 to 31 with every component halved.
void addHalfBriteEntries(uint8_t* table);

// Fills the host's palette from a colour table for a picture of at most 8
// planes: host entry i is the table entry that index i reaches through the
// header's "DEST" plane fields; entries past 2^planeCount all become black
// when the last addressable one is black, otherwise white.
void remapPaletteToHost(const HeaderInfo* header, const uint8_t* table, FormatParams* params);

#endif  // AIFF_READ_PALETTE_REMAP_H

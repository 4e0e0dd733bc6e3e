#ifndef AIFF_WRITE_TILE_WRITER_H
#define AIFF_WRITE_TILE_WRITER_H

#include "../shell/globals.h"

// selWriteContinue: fetches, codes and appends every tile; leaves pixelData
// null and the area zero on every way out.
void writeTiledImage(PluginGlobals* globals);

#endif  // AIFF_WRITE_TILE_WRITER_H

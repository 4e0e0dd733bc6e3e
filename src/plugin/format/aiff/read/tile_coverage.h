// Which pixels of a tiled image its tiles have handed to the host.
//
// A tiled file names no tile it must hold: the walk over the tile group
// simply ends where no chunk can be read. A file cut short after its last
// whole tile, or one whose tile identifier is damaged, would then give the
// host an image with holes and report success. The reader keeps one bit per
// pixel for the colour channels, and one more plane of bits for the depth
// channel when the file has depth, and a read succeeds only when every bit
// is set.
//
// The bits live in one host buffer of planes x ceil(width x height / 8)
// bytes, at most 2 x 112.5 MB for a 30000 x 30000 image: small beside the
// image the host has already made room for. It is taken when the first tile
// is delivered, so a file refused at its first tile takes nothing.
#ifndef AIFF_READ_TILE_COVERAGE_H
#define AIFF_READ_TILE_COVERAGE_H

#include <stdint.h>

#include "../shell/globals.h"

struct TileCoverage {
  HostBuffer buffer;
  uint64_t pixels;         // imageColumns x imageRows
  uint64_t bytesPerPlane;  // ceil(pixels / 8)
  int32_t planes;          // 1, or 2 with a depth channel
};

// Describes the image in the parameter block; takes no memory yet.
void startTileCoverage(PluginGlobals* globals, TileCoverage* coverage, int32_t planes);

// Makes sure the bits are held, all clear. False with errOutOfMemory set
// when the buffer cannot be had.
bool holdTileCoverage(PluginGlobals* globals, TileCoverage* coverage);

// Marks columns x1..x2 of rows y1..y2 (inclusive, inside the image) in
// plane 0 (colour) or 1 (depth). Needs the bits held.
void markTileCovered(PluginGlobals* globals, TileCoverage* coverage, int32_t plane, uint16_t x1,
                     uint16_t y1, uint16_t x2, uint16_t y2);

// True when every pixel of every plane has been marked; an image without
// pixels is covered by no tile at all.
bool isImageCovered(const TileCoverage* coverage);

// Gives the bits back to the host (when held).
void releaseTileCoverage(PluginGlobals* globals, TileCoverage* coverage);

#endif  // AIFF_READ_TILE_COVERAGE_H

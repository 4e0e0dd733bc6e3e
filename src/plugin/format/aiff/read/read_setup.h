#ifndef AIFF_READ_READ_SETUP_H
#define AIFF_READ_READ_SETUP_H

#include "../shell/globals.h"

// selReadStart: scans the header, loads the palette, describes the image to
// the host, sizes the rows per step and takes the row buffers. On success
// params->pixelData is not null.
void startRead(PluginGlobals* globals);

#endif  // AIFF_READ_READ_SETUP_H

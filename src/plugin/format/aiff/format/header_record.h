// The handle of the header record, which the prepare steps and the read
// set-up create and the finish steps dispose of.
#ifndef AIFF_FORMAT_HEADER_RECORD_H
#define AIFF_FORMAT_HEADER_RECORD_H

#include "../shell/globals.h"
#include "chunks.h"

// Makes sure params->persistentInfo holds a zero-filled HeaderInfo handle;
// an existing one is left untouched. Returns `result` (-108 on failure).
int16_t ensureHeaderInfo(PluginGlobals* globals);

#endif  // AIFF_FORMAT_HEADER_RECORD_H

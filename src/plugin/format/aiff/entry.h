// Selector dispatch and the two services every operation shares.
#ifndef AIFF_ENTRY_H
#define AIFF_ENTRY_H

#include "shell/globals.h"
#include "format/header_record.h"

void dispatchSelector(int16_t selector, FormatParams* params,
                      PluginGlobals* globals, int16_t* resultOut);

// The clean-up of both finish selectors: the four row buffers, then the
// header handle (disposed of even when null), then persistentInfo = null.
void releaseAll(PluginGlobals* globals);

#endif  // AIFF_ENTRY_H

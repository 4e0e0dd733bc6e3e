// Placeholder until this step is built.
#include "planar_decode.h"

void decodePlanarStep(PluginGlobals* globals) { globals->params->pixelData = nullptr; }

void planarToChunky(const uint8_t*, uint8_t*, int16_t, int16_t, uint32_t) {}

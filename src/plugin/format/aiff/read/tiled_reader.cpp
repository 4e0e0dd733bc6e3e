// Placeholder until this step is built.
#include "tiled_reader.h"

void readTiledImage(PluginGlobals* globals) { globals->params->pixelData = nullptr; }

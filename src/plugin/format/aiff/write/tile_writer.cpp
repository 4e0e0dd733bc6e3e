// Placeholder until this step is built.
#include "tile_writer.h"

void writeTiledImage(PluginGlobals* globals) { globals->params->pixelData = nullptr; }

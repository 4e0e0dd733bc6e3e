// Placeholder until this step is built.
#include "read_setup.h"

void startRead(PluginGlobals*) {}

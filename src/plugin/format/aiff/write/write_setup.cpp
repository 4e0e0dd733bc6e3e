// Placeholder until this step is built.
#include "write_setup.h"

void analyzeDocument(PluginGlobals*) {}
void estimateWriteSize(PluginGlobals*) {}
int16_t writeFileHeader(PluginGlobals* globals) { return globals->result; }
void startWrite(PluginGlobals*) {}
void finishWrite(PluginGlobals*) {}

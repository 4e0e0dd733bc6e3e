#include "header_record.h"

#include <string.h>

#include "../shell/memory.h"

int16_t ensureHeaderInfo(PluginGlobals* globals) {
  FormatParams* params = globals->params;
  if (params->persistentInfo != nullptr) return globals->result;
  HostHandle handle = newHandle(params->handleSuite, kHeaderInfoSize);
  params->persistentInfo = handle;
  if (handle == nullptr) {
    globals->result = errOutOfMemory;
    return errOutOfMemory;
  }
  memset(*handle, 0, kHeaderInfoSize);
  return globals->result;
}

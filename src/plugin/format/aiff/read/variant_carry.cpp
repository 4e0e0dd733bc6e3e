// The fetch of the run-length variants: the bytes of a step from bodyOffset.
#include "variant_carry.h"

#include <string.h>

#include "../shell/file_io.h"

uint32_t fetchBodyWindow(PluginGlobals* globals, const HeaderInfo* header, uint32_t wanted,
                         bool* fileEnded) {
  *fileEnded = false;
  uint8_t* window = windowOf(globals);
  uint64_t bodyEnd = static_cast<uint64_t>(header->dataOffset) + header->dataSize;
  uint64_t inBody = globals->bodyOffset < bodyEnd ? bodyEnd - globals->bodyOffset : 0;
  uint32_t count = inBody < wanted ? static_cast<uint32_t>(inBody) : wanted;
  int32_t fileRef = globals->params->fileRef;
  globals->result =
      setFilePosition(fileRef, kSeekFromStart, static_cast<int32_t>(globals->bodyOffset));
  if (globals->result != 0) {
    memset(window, 0, wanted);
    return 0;
  }
  uint32_t asked = count;
  if (readBlock(fileRef, &asked, window) != 0) {
    // How much arrived, from where the file now stands.
    uint32_t end = 0xFFFFFFFF;
    getFilePosition(fileRef, &end);
    count = end != 0xFFFFFFFF && end >= globals->bodyOffset && end - globals->bodyOffset <= count
                ? end - globals->bodyOffset
                : 0;
    *fileEnded = true;
  }
  memset(window + count, 0, wanted - count);
  return count;
}

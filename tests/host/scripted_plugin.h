// A FilterMain-shaped stand-in for the plug-in, for testing the host alone:
// each test installs what the "plug-in" does on a call.
#ifndef AIFF_TESTS_HOST_SCRIPTED_PLUGIN_H
#define AIFF_TESTS_HOST_SCRIPTED_PLUGIN_H

#include <cstring>
#include <functional>

#include "host.h"

namespace scripted {

using Script = std::function<int16_t(int16_t selector, FormatParams& p, intptr_t& slot)>;

inline Script& script() {
  static Script s;
  return s;
}

extern "C" inline void scriptedFilterMain(int16_t selector, FormatParams* params, intptr_t* dataSlot,
                                          int16_t* resultOut) {
  *resultOut = script() ? script()(selector, *params, *dataSlot) : int16_t{0};
}

// Installs a script for the life of the object.
struct Install {
  explicit Install(Script s) { script() = std::move(s); }
  ~Install() { script() = nullptr; }
};

// The services as a plug-in reaches them.
inline int16_t allocate(FormatParams& p, intptr_t size, BufferId* id) {
  return p.bufferSuite->allocate(size, id);
}
inline uint8_t* lock(FormatParams& p, BufferId id) { return static_cast<uint8_t*>(p.bufferSuite->lock(id, 1)); }
inline void release(FormatParams& p, BufferId id) { p.bufferSuite->free(id); }

}  // namespace scripted

#endif  // AIFF_TESTS_HOST_SCRIPTED_PLUGIN_H

// Counts the reads a process makes of the system, from the kernel's own
// accounting of the process (Linux /proc/self/io), for tests that bound the
// reads of a whole operation.
#ifndef AIFF_TESTS_SUPPORT_READ_COUNTER_H
#define AIFF_TESTS_SUPPORT_READ_COUNTER_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testio {

// Reads of the system, from the process's own accounting; -1 where the
// kernel keeps none.
inline long readCallsSoFar() {
  std::FILE* io = std::fopen("/proc/self/io", "r");
  if (io == nullptr) return -1;
  long calls = -1;
  char name[32];
  long value;
  while (std::fscanf(io, "%31s %ld", name, &value) == 2)
    if (std::strcmp(name, "syscr:") == 0) calls = value;
  std::fclose(io);
  return calls;
}

// Under valgrind the process's reads include valgrind's own (of debugging
// information, on demand), so no count means anything there.
inline bool underValgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// Counts the system reads of what runs between start() and stop(), less
// those of the accounting itself. start() is false when there is nothing
// to count with.
struct ReadCounter {
  long overhead = 0, at = 0;
  bool start() {
    if (underValgrind()) return false;
    const long first = readCallsSoFar();
    overhead = readCallsSoFar() - first;
    at = readCallsSoFar();
    return first >= 0;
  }
  long stop() const { return readCallsSoFar() - at - overhead; }
};

}  // namespace testio

#endif  // AIFF_TESTS_SUPPORT_READ_COUNTER_H

// Removing temporary files on a signal (see cleanup_on_signal.h). The
// handler may only use what is safe in a signal handler: it reads fixed
// slots that are published with an atomic flag and calls unlink and _exit.
#include "cleanup_on_signal.h"

#include <atomic>
#include <cstring>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#else
#include <csignal>
#include <cstdio>
#include <cstdlib>
#endif

namespace iffhost {

namespace {

constexpr int kSlots = 256;       // more than any -j a machine runs
constexpr size_t kPathBytes = 4096;

struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
  char path[kPathBytes];
};
Slot slots[kSlots];

void removeAll() {
  for (Slot& s : slots)
    if (s.state.load(std::memory_order_acquire) == 2) {
#ifndef _WIN32
      unlink(s.path);
#else
      std::remove(s.path);
#endif
    }
}

extern "C" void onSignal(int signal) {
  removeAll();
#ifndef _WIN32
  _exit(128 + signal);
#else
  std::_Exit(128 + signal);
#endif
}

}  // namespace

void removeTemporariesOnSignal() {
#ifndef _WIN32
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);  // one handler at a time
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
#else
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
#endif
}

int registerTemporary(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!slots[i].state.compare_exchange_strong(free, 1, std::memory_order_acquire)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(2, std::memory_order_release);
    return i;
  }
  return -1;
}

void unregisterTemporary(int slot) {
  if (slot >= 0 && slot < kSlots) slots[slot].state.store(0, std::memory_order_release);
}

}  // namespace iffhost

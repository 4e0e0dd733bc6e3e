// A host that watches the plug-in: the host library's Host with every
// callback and service entry wrapped, so that each call the plug-in makes
// can be checked, counted and, on request, answered with a failure.
//
// What it holds the plug-in to, call by call:
//   - once the host has answered a call with a failure (a buffer not
//     allocated or not locked, no handle, "stop" from abortCheck, a nonzero
//     exchangePixels), the plug-in makes no further host call in that
//     FilterMain call except giving memory back (free, dispose);
//   - the selector then reports the failure with its code: errUserCancelled
//     for a stop, errOutOfMemory for memory, the host's own code for a
//     refused read exchange, errWriteFailed for a refused write exchange.
//     Only selOptionsStart reports 0 whatever happened, by design;
//   - every result is a code of the table (or the exchange code the host
//     itself returned);
//   - pixelData is null after the steps that must leave it null;
//   - no buffer request exceeds `memoryBound`, and the host's peak stays
//     within it;
//   - nothing is held after a finish selector; the host library's ledger
//     records no misuse (double free, unknown id, blocks outside buffers).
//
// Violations go into a Verdict; the fuzz harnesses abort on any, the replay
// test reports them.
#ifndef AIFF_FUZZ_HARNESS_CHECKED_HOST_H
#define AIFF_FUZZ_HARNESS_CHECKED_HOST_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"

namespace fuzzcheck {

struct Verdict {
  std::vector<std::string> violations;
  void fail(std::string what) { violations.push_back(std::move(what)); }
  bool ok() const { return violations.empty(); }
  std::string text() const {
    std::string all;
    for (const std::string& v : violations) all += v + "\n";
    return all;
  }
};

// Aborts (for the fuzzer) with the violations on stderr.
inline void abortOnViolation(const Verdict& verdict) {
  if (verdict.ok()) return;
  std::fprintf(stderr, "broken invariant:\n%s", verdict.text().c_str());
  std::abort();
}

// Host calls the plug-in can make; the first six can be answered with a
// failure.
enum class HostCall { abortCheck, exchange, allocHandle, allocate, lock, newHandle, progress, free, dispose, unused };

inline const char* hostCallName(HostCall c) {
  switch (c) {
    case HostCall::abortCheck: return "abortCheck";
    case HostCall::exchange: return "exchangePixels";
    case HostCall::allocHandle: return "allocHandle";
    case HostCall::allocate: return "buffer allocate";
    case HostCall::lock: return "buffer lock";
    case HostCall::newHandle: return "handle new";
    case HostCall::progress: return "progressReport";
    case HostCall::free: return "buffer free";
    case HostCall::dispose: return "handle dispose";
    case HostCall::unused: return "an unused buffer entry";
  }
  return "?";
}

inline bool releasesMemory(HostCall c) { return c == HostCall::free || c == HostCall::dispose; }

inline bool isTableCode(int16_t code) {
  switch (code) {
    case 0: case 1: case -19: case -20: case -34: case -36: case -40: case -44: case -45:
    case -46: case -51: case -54: case -108: case -128: case -30500: case -30501:
      return true;
    default:
      return false;
  }
}

class CheckedHost {
 public:
  // Drives `entry` (the plug-in's FilterMain unless a test passes a stand-in).
  explicit CheckedHost(Verdict& verdict, FilterMainProc entry = &FilterMain);
  ~CheckedHost();
  CheckedHost(const CheckedHost&) = delete;
  CheckedHost& operator=(const CheckedHost&) = delete;

  aiffhost::Host host;

  // Fail the k-th failable host call (counted from 1 over the host's life,
  // all kinds together); 0 fails none.
  int failCallAt = 0;
  // What a failed exchangePixels returns (also the host's own faults).
  int16_t exchangeFailCode = -36;
  // Largest buffer the plug-in may ask for, and the host's peak.
  size_t memoryBound = size_t(64) << 20;

  // FilterMain through the host, with the checks of the header comment.
  int16_t call(int16_t selector);

  int failableCalls() const { return failableCalls_; }
  bool injected() const { return injectedKind_ != HostCall::unused; }
  HostCall injectedKind() const { return injectedKind_; }
  int16_t injectedSelector() const { return injectedSelector_; }

  // After an operation: nothing held, no misuse in the ledger, the peak
  // within the bound.
  void checkOperationEnd(const char* operation);

 private:
  struct Wrappers;
  // One call the plug-in made: checks order, counts it, and says whether
  // to answer it with a failure.
  bool enter(HostCall kind);
  void noteFailure(HostCall kind);

  Verdict& verdict_;
  AbortCheckProc abortCheck_;
  ProgressReportProc progressReport_;
  ExchangePixelsProc exchange_;
  AllocHandleProc allocHandle_;
  BufferSuite hostBuffers_{};
  HandleSuite hostHandles_{};
  BufferSuite buffers_{};
  HandleSuite handles_{};
  CheckedHost* previous_ = nullptr;

  int16_t selector_ = -1;
  bool inCall_ = false;
  HostCall failedKind_ = HostCall::unused;  // failure answered in this call
  int failableCalls_ = 0;
  HostCall injectedKind_ = HostCall::unused;
  int16_t injectedSelector_ = -1;
  size_t problemsSeen_ = 0;
};

// --- implementation ----------------------------------------------------

namespace detail {
inline thread_local CheckedHost* current = nullptr;
}

struct CheckedHost::Wrappers {
  static CheckedHost& self() { return *detail::current; }

  static uint8_t abortCheck() {
    CheckedHost& h = self();
    if (h.enter(HostCall::abortCheck)) return 1;
    const uint8_t stop = h.abortCheck_();
    if (stop != 0) h.noteFailure(HostCall::abortCheck);
    return stop;
  }
  static void progressReport(int32_t done, int32_t total) {
    CheckedHost& h = self();
    h.enter(HostCall::progress);
    h.progressReport_(done, total);
  }
  static int16_t exchangePixels() {
    CheckedHost& h = self();
    if (h.enter(HostCall::exchange)) return h.exchangeFailCode;
    const int16_t code = h.exchange_();
    if (code != 0) h.noteFailure(HostCall::exchange);
    return code;
  }
  static HostHandle allocHandle(int32_t size) {
    CheckedHost& h = self();
    if (h.enter(HostCall::allocHandle)) return nullptr;
    HostHandle handle = h.allocHandle_(size);
    if (handle == nullptr) h.noteFailure(HostCall::allocHandle);
    return handle;
  }
  static int16_t allocate(intptr_t size, BufferId* idOut) {
    CheckedHost& h = self();
    if (size < 0 || static_cast<size_t>(size) > h.memoryBound)
      h.verdict_.fail("selector " + std::to_string(h.selector_) + " asked for a buffer of " +
                      std::to_string(size) + " bytes, above the bound of " +
                      std::to_string(h.memoryBound));
    if (h.enter(HostCall::allocate)) return -108;
    const int16_t code = h.hostBuffers_.allocate(size, idOut);
    if (code != 0) h.noteFailure(HostCall::allocate);
    return code;
  }
  static void* lock(BufferId id, int32_t flag) {
    CheckedHost& h = self();
    if (h.enter(HostCall::lock)) return nullptr;
    void* address = h.hostBuffers_.lock(id, flag);
    if (address == nullptr) h.noteFailure(HostCall::lock);
    return address;
  }
  static void release(BufferId id) {
    CheckedHost& h = self();
    h.enter(HostCall::free);
    h.hostBuffers_.free(id);
  }
  static void unused() {
    CheckedHost& h = self();
    h.verdict_.fail("selector " + std::to_string(h.selector_) + " called " + hostCallName(HostCall::unused));
  }
  static HostHandle newHandle(int32_t size) {
    CheckedHost& h = self();
    if (h.enter(HostCall::newHandle)) return nullptr;
    HostHandle handle = h.hostHandles_.newHandle(size);
    if (handle == nullptr) h.noteFailure(HostCall::newHandle);
    return handle;
  }
  static void dispose(HostHandle handle) {
    CheckedHost& h = self();
    h.enter(HostCall::dispose);
    h.hostHandles_.dispose(handle);
  }
};

inline CheckedHost::CheckedHost(Verdict& verdict, FilterMainProc entry) : host(entry), verdict_(verdict) {
  FormatParams& p = host.params();
  abortCheck_ = p.abortCheck;
  progressReport_ = p.progressReport;
  exchange_ = p.exchangePixels;
  allocHandle_ = p.allocHandle;
  hostBuffers_ = *p.bufferSuite;
  hostHandles_ = *p.handleSuite;

  buffers_ = hostBuffers_;
  buffers_.entry0 = &Wrappers::unused;
  buffers_.lock = &Wrappers::lock;
  buffers_.entry2 = &Wrappers::unused;
  buffers_.free = &Wrappers::release;
  buffers_.entry4 = &Wrappers::unused;
  buffers_.entry5 = &Wrappers::unused;
  buffers_.allocate = &Wrappers::allocate;
  buffers_.entry7 = &Wrappers::unused;
  handles_ = hostHandles_;
  handles_.newHandle = &Wrappers::newHandle;
  handles_.dispose = &Wrappers::dispose;

  p.abortCheck = &Wrappers::abortCheck;
  p.progressReport = &Wrappers::progressReport;
  p.exchangePixels = &Wrappers::exchangePixels;
  p.allocHandle = &Wrappers::allocHandle;
  p.bufferSuite = &buffers_;
  p.handleSuite = &handles_;
}

inline CheckedHost::~CheckedHost() = default;

inline bool CheckedHost::enter(HostCall kind) {
  if (!inCall_) {
    verdict_.fail(std::string(hostCallName(kind)) + " called outside FilterMain");
    return false;
  }
  if (failedKind_ != HostCall::unused && !releasesMemory(kind))
    verdict_.fail("selector " + std::to_string(selector_) + " called " + hostCallName(kind) +
                  " after the host answered " + hostCallName(failedKind_) + " with a failure");
  if (kind == HostCall::progress || releasesMemory(kind) || kind == HostCall::unused) return false;
  ++failableCalls_;
  if (failableCalls_ != failCallAt) return false;
  injectedKind_ = kind;
  injectedSelector_ = selector_;
  noteFailure(kind);
  return true;
}

inline void CheckedHost::noteFailure(HostCall kind) {
  if (failedKind_ == HostCall::unused) failedKind_ = kind;
}

inline int16_t CheckedHost::call(int16_t selector) {
  host.faults.exchangeFailCode = exchangeFailCode;
  previous_ = detail::current;
  detail::current = this;
  selector_ = selector;
  failedKind_ = HostCall::unused;
  inCall_ = true;
  const int16_t result = host.call(selector);
  inCall_ = false;
  detail::current = previous_;

  const std::string at = "selector " + std::to_string(selector);
  const bool exchangeFailed = failedKind_ == HostCall::exchange;
  if (!isTableCode(result) && !(exchangeFailed && result == exchangeFailCode))
    verdict_.fail(at + " reported " + std::to_string(result) + ", a code outside the table");

  if (failedKind_ != HostCall::unused && selector != 6) {
    int16_t expected = -108;
    if (failedKind_ == HostCall::abortCheck) expected = -128;
    if (failedKind_ == HostCall::exchange) expected = selector == 15 ? -20 : exchangeFailCode;
    if (result != expected)
      verdict_.fail(at + " reported " + std::to_string(result) + " after the host answered " +
                    hostCallName(failedKind_) + " with a failure; expected " + std::to_string(expected));
  }

  const FormatParams& p = host.params();
  const bool mustClear = selector == 1 || selector == 4 || selector == 5 || selector == 6 || selector == 9 ||
                         selector == 10 || selector == 13 || selector == 16 ||
                         ((selector == 2 || selector == 14) && result != 0);
  if (mustClear && p.pixelData != nullptr) verdict_.fail(at + " left pixelData set");

  if (selector == 4 || selector == 16) {
    if (!host.checkNothingHeld(selector == 4 ? "ReadFinish" : "WriteFinish"))
      verdict_.fail(at + ": memory still held after the finish");
  }
  for (; problemsSeen_ < host.ledger.problems.size(); ++problemsSeen_)
    verdict_.fail(at + ": host saw: " + host.ledger.problems[problemsSeen_]);
  return result;
}

inline void CheckedHost::checkOperationEnd(const char* operation) {
  for (; problemsSeen_ < host.ledger.problems.size(); ++problemsSeen_)
    verdict_.fail(std::string(operation) + ": host saw: " + host.ledger.problems[problemsSeen_]);
  if (host.ledger.peakBytes > memoryBound)
    verdict_.fail(std::string(operation) + ": the host held " + std::to_string(host.ledger.peakBytes) +
                  " bytes at its peak, above the bound of " + std::to_string(memoryBound));
}

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_CHECKED_HOST_H

// The host's selector sequences, run through a CheckedHost (the order is
// drawn in host/host.h and at the top of the plug-in's entry.cpp):
//
//   read      1 -> 2 -> 3 ... (while pixelData) -> 4
//   options   5 -> 6 -> 7 -> 8
//   estimate  9 -> 10 -> 11 -> 12
//   write     13 -> 14 -> 15 ... (while pixelData) -> 16
//
// An operation stops at its first nonzero result and still runs its finish.
// These drivers are the host library's drivers spelled out, so that the
// checked host's callbacks are the ones the plug-in sees.
#ifndef AIFF_FUZZ_HARNESS_OPERATIONS_H
#define AIFF_FUZZ_HARNESS_OPERATIONS_H

#include <cstdint>
#include <string>

#include "checked_host.h"

namespace fuzzcheck {

struct OperationResult {
  int16_t result = 0;           // the first nonzero result
  int16_t failedSelector = -1;
  bool hostStopped = false;     // the host ended it (image too large, bad block)
  bool success() const { return result == 0 && !hostStopped; }
};

namespace detail {

struct Steps {
  CheckedHost& checked;
  OperationResult& out;
  bool operator()(int16_t selector) {
    const int16_t code = checked.call(selector);
    if (code != 0 && out.result == 0) {
      out.result = code;
      out.failedSelector = selector;
    }
    return code == 0;
  }
};

// A continue loop may take one call per row and the call that ends it.
inline int32_t continueBudget(CheckedHost& checked) {
  return static_cast<int32_t>(static_cast<uint16_t>(checked.host.params().imageRows)) + 2;
}

}  // namespace detail

// Reads the file at `fileRef` into checked.host.image. A successful read
// must have set every sample of the image.
inline OperationResult runRead(CheckedHost& checked, int32_t fileRef, int16_t hostModes,
                               int32_t alphaChannel, Verdict& verdict) {
  aiffhost::Host& host = checked.host;
  OperationResult out;
  detail::Steps step{checked, out};
  host.setFileRef(fileRef);
  host.prepareRead(hostModes, alphaChannel);
  if (step(1) && step(2)) {
    std::string error;
    if (host.takeImageDescription(true, error) != 0) {
      out.hostStopped = true;
    } else {
      const int32_t budget = detail::continueBudget(checked);
      int32_t calls = 0;
      while (host.params().pixelData != nullptr) {
        if (calls++ >= budget) {
          verdict.fail("the read's continue loop did not end after " + std::to_string(budget) + " calls");
          out.hostStopped = true;
          break;
        }
        if (!step(3)) break;
        if (host.params().pixelData != nullptr && host.applyBlock() != 0) {
          out.hostStopped = true;  // the host recorded why
          break;
        }
      }
    }
  }
  step(4);
  checked.checkOperationEnd("read");
  if (out.success() && host.unsetSamples() != 0)
    verdict.fail("a successful read left " + std::to_string(host.unsetSamples()) + " samples of a " +
                 std::to_string(host.image.width) + " x " + std::to_string(host.image.height) +
                 " image unset");
  return out;
}

struct WriteResult : OperationResult {
  int32_t estimateLow = 0, estimateHigh = 0;
  bool wrote = false;  // the write operation itself ran (the passes before it succeeded)
};

// Saves checked.host.image to `fileRef` as an application does: the option
// pass, the estimate pass, then the write.
inline WriteResult runWrite(CheckedHost& checked, int32_t fileRef, Verdict& verdict) {
  aiffhost::Host& host = checked.host;
  WriteResult out;
  detail::Steps step{checked, out};
  host.setFileRef(fileRef);

  auto pass = [&](int16_t prepare) {
    host.prepareWrite();
    if (step(prepare)) {
      host.prepareWrite();
      const bool started = step(static_cast<int16_t>(prepare + 1));
      if (prepare == 9) {
        out.estimateLow = host.params().estimateLow;
        out.estimateHigh = host.params().estimateHigh;
      }
      if (started) step(static_cast<int16_t>(prepare + 2));
    }
    step(static_cast<int16_t>(prepare + 3));
    return out.result == 0;
  };

  if (pass(5) && pass(9)) {
    out.wrote = true;
    host.prepareWrite();
    if (step(13)) {
      host.prepareWrite();
      if (step(14)) {
        const int32_t budget = detail::continueBudget(checked);
        int32_t calls = 0;
        while (host.params().pixelData != nullptr) {
          if (calls++ >= budget) {
            verdict.fail("the write's continue loop did not end after " + std::to_string(budget) + " calls");
            out.hostStopped = true;
            break;
          }
          // The host fills the rows the plug-in described before it asks
          // for them to be written.
          if (host.fillBlock() != 0) {
            out.hostStopped = true;
            break;
          }
          if (!step(15)) break;
        }
      }
    }
    step(16);
  } else {
    // The header record that the passes leave for a write is the host's to
    // drop when no write follows.
    host.disposeAllHandles();
  }
  checked.checkOperationEnd("write");
  return out;
}

}  // namespace fuzzcheck

#endif  // AIFF_FUZZ_HARNESS_OPERATIONS_H

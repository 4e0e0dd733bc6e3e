// libFuzzer entry: the two run-length decoders against plain references
// (layout of the input in harness/runs_case.h). Aborts on a broken invariant.
#include "harness/runs_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Verdict verdict;
  fuzzcheck::runRunsInput(data, size, verdict);
  fuzzcheck::abortOnViolation(verdict);
  return 0;
}

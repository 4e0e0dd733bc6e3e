// libFuzzer entry: a read or a write with the host call the input picks failing
// (layout of the input in harness/fault_case.h). Aborts on a broken invariant.
#include "harness/fault_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Verdict verdict;
  fuzzcheck::runFaultInput(data, size, verdict);
  fuzzcheck::abortOnViolation(verdict);
  return 0;
}

// libFuzzer entry: any file, with host options from the input's trailer
// (layout of the input in harness/read_case.h). Aborts on a broken invariant.
#include "harness/read_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Verdict verdict;
  fuzzcheck::runReadInput(data, size, verdict);
  fuzzcheck::abortOnViolation(verdict);
  return 0;
}

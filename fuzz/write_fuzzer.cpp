// libFuzzer entry: a small document saved, read back and compared
// (layout of the input in harness/write_case.h). Aborts on a broken invariant.
#include "harness/write_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzcheck::Verdict verdict;
  fuzzcheck::runWriteInput(data, size, verdict);
  fuzzcheck::abortOnViolation(verdict);
  return 0;
}

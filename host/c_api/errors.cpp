// Result codes in words for C callers (see c_api_internal.h).
#include <cstdio>

#include "c_api_internal.h"
#include "failure_words.h"

namespace aiffcapi {

int fail(aiff_error* err, int code, const std::string& words) {
  if (err != nullptr) {
    err->code = code;
    std::snprintf(err->message, sizeof err->message, "%s", words.c_str());
  }
  return code;
}

int succeed(aiff_error* err) {
  if (err != nullptr) {
    err->code = 0;
    err->message[0] = '\0';
  }
  return 0;
}

std::string wordsOf(const aiffhost::Outcome& out) { return aiffhost::failureWords(out); }

}  // namespace aiffcapi

extern "C" const char* aiff_result_text(int code) {
  if (code < INT16_MIN || code > INT16_MAX) return aiffhost::resultText(INT16_MIN);
  return aiffhost::resultText(static_cast<int16_t>(code));
}

extern "C" const char* aiff_version(void) { return AIFF_VERSION_STRING; }

// The result table in words, for the host and its tools.
#include "host.h"

namespace aiffhost {

namespace {

struct ResultWords {
  int16_t code;
  const char* name;
  const char* text;
};

constexpr ResultWords kResults[] = {
    {0, "errNone", "success"},
    {1, "errSeekFailed", "the file position could not be moved or measured"},
    {-19, "errReadFailed", "the file ends early or could not be read"},
    {-20, "errWriteFailed", "writing the file failed"},
    {-34, "errDiskFull", "the disk is full"},
    {-36, "errIO", "input/output error"},
    {-40, "errPosition", "bad file position"},
    {-44, "errWriteProtected", "the medium is write-protected"},
    {-45, "errFileLocked", "access to the file is denied"},
    {-46, "errVolumeLocked", "the volume is locked"},
    {-51, "errBadFileRef", "bad file reference"},
    {-54, "errPermission", "permission denied"},
    {-108, "errOutOfMemory", "out of memory"},
    {-128, "errUserCancelled", "cancelled"},
    {-30500, "errBadParameters", "colour mode or request not supported"},
    {-30501, "errCannotRead", "not a readable IFF image"},
};

const ResultWords* find(int16_t code) {
  for (const ResultWords& r : kResults)
    if (r.code == code) return &r;
  return nullptr;
}

}  // namespace

const char* resultText(int16_t code) {
  const ResultWords* r = find(code);
  return r ? r->text : "unknown result code";
}

const char* resultName(int16_t code) {
  const ResultWords* r = find(code);
  return r ? r->name : "unknown";
}

bool isKnownResult(int16_t code) { return find(code) != nullptr; }

}  // namespace aiffhost

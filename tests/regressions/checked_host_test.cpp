// The fuzz harnesses' checked host must catch each kind of misbehaviour it
// is there for; stand-in plug-ins commit one each.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/harness/mem_file.h"
#include "../../fuzz/harness/operations.h"
#include "host/scripted_plugin.h"

namespace {

using fuzzcheck::CheckedHost;
using fuzzcheck::Verdict;

// A read that describes a 2 x 2 RGB image and hands over nothing itself.
int16_t describeImage(FormatParams& p, BufferId* id) {
  p.colorMode = kModeRgb;
  p.sampleBits = 8;
  p.channelCount = 3;
  p.imageRows = 2;
  p.imageColumns = 2;
  if (int16_t code = scripted::allocate(p, 12, id)) return code;
  p.pixelData = scripted::lock(p, *id);
  return 0;
}

struct Misbehaviour {
  const char* name;
  scripted::Script script;
  aiffhost::Faults faults;
  const char* caught;  // words of the violation expected ("" for none)
};

aiffhost::Faults with(void (*set)(aiffhost::Faults&)) {
  aiffhost::Faults f;
  set(f);
  return f;
}

TEST(CheckedHost, CatchesEachMisbehaviour) {
  static BufferId held = 0;
  const Misbehaviour cases[] = {
      {"a plug-in that keeps every rule",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         if (s == 2) return describeImage(p, &held);
         if (s == 3) {
           p.areaTop = 0, p.areaBottom = 2, p.areaLeft = 0, p.areaRight = 2;
           p.firstChannel = 0, p.lastChannel = 2, p.sampleStride = 3, p.rowStride = 6, p.channelStride = 1;
           p.progressReport(1, 1);
           if (p.exchangePixels() != 0) return -30500;
           p.pixelData = nullptr;
         }
         if (s == 4) scripted::release(p, held);
         return 0;
       },
       {}, ""},
      {"progress reported after abortCheck said stop",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         if (s != 1) return 0;
         if (p.abortCheck()) p.progressReport(0, 1);
         return -128;
       },
       with([](aiffhost::Faults& f) { f.stopAtAbortCheck = 1; }), "after the host answered abortCheck"},
      {"success after a failed allocation",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         BufferId id = 0;
         if (s == 1) scripted::allocate(p, 16, &id);
         return 0;
       },
       with([](aiffhost::Faults& f) { f.failAllocateAt = 1; }), "expected -108"},
      {"a code outside the table",
       [](int16_t s, FormatParams&, intptr_t&) -> int16_t { return s == 1 ? 1234 : 0; }, {},
       "a code outside the table"},
      {"a buffer still held after the finish",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         BufferId id = 0;
         return s == 1 ? scripted::allocate(p, 16, &id) : int16_t{0};
       },
       {}, "still held"},
      {"a buffer larger than the bound",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         BufferId id = 0;
         if (s == 1 && scripted::allocate(p, intptr_t(65) << 20, &id) == 0) scripted::release(p, id);
         return 0;
       },
       {}, "above the bound"},
      {"pixelData left set by the finish",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         if (s == 4) p.pixelData = &p;
         return 0;
       },
       {}, "left pixelData set"},
      {"success with samples never handed over",
       [](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
         if (s == 2) return describeImage(p, &held);
         if (s == 3) p.pixelData = nullptr;
         if (s == 4) scripted::release(p, held);
         return 0;
       },
       {}, "samples of a 2 x 2 image unset"},
  };
  for (const Misbehaviour& c : cases) {
    SCOPED_TRACE(c.name);
    scripted::Install install(c.script);
    fuzzcheck::MemFile file;
    Verdict verdict;
    CheckedHost checked(verdict, &scripted::scriptedFilterMain);
    checked.host.faults = c.faults;
    fuzzcheck::runRead(checked, file.fd(), 0x0F | (1 << 11), -1, verdict);
    if (std::string(c.caught).empty())
      EXPECT_TRUE(verdict.ok()) << verdict.text();
    else
      EXPECT_NE(verdict.text().find(c.caught), std::string::npos) << verdict.text();
  }
}

// The k-th failable call of any kind is the one answered with a failure, and
// the host's own faults count as failures too.
TEST(CheckedHost, FailsTheCallTheInputPicks) {
  scripted::Install install([](int16_t s, FormatParams& p, intptr_t&) -> int16_t {
    if (s != 1) return 0;
    BufferId a = 0, b = 0;
    if (scripted::allocate(p, 8, &a) != 0) return -108;
    if (p.abortCheck()) {
      scripted::release(p, a);
      return -128;
    }
    if (scripted::allocate(p, 8, &b) != 0) {
      scripted::release(p, a);
      return -108;
    }
    scripted::release(p, a);
    scripted::release(p, b);
    return 0;
  });
  const struct {
    int failAt;
    fuzzcheck::HostCall kind;
    int16_t result;
  } rows[] = {{1, fuzzcheck::HostCall::allocate, -108},
              {2, fuzzcheck::HostCall::abortCheck, -128},
              {3, fuzzcheck::HostCall::allocate, -108}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.failAt);
    fuzzcheck::MemFile file;
    Verdict verdict;
    CheckedHost checked(verdict, &scripted::scriptedFilterMain);
    checked.failCallAt = row.failAt;
    const fuzzcheck::OperationResult r = fuzzcheck::runRead(checked, file.fd(), 0x0F, -1, verdict);
    EXPECT_TRUE(verdict.ok()) << verdict.text();
    EXPECT_EQ(r.result, row.result);
    EXPECT_TRUE(checked.injected());
    EXPECT_EQ(checked.injectedKind(), row.kind);
  }
}

}  // namespace

#endif

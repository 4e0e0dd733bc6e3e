// Failing hosts: for every read and write path, the k-th buffer allocation,
// lock, handle creation (the header record's and the state record's), the
// k-th abortCheck answering stop and the k-th exchangePixels failing, for
// every k the operation reaches. At every point the checked host of the
// fuzz harnesses holds the plug-in to its rules (the right code, no host
// call after the failure, nothing held after the finish, no misuse), and the
// sweep checks the code and the ledger itself: a read that fails gives the
// failure's code, a write never succeeds with a file that does not read back
// as the document.
#if !defined(_WIN32)

#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/harness/mem_file.h"
#include "../../fuzz/harness/operations.h"
#include "../../fuzz/harness/read_case.h"
#include "../../fuzz/harness/write_case.h"
#include "faults/fault_fixtures.h"

namespace faulttest {
namespace {

using fuzzcheck::CheckedHost;
using fuzzcheck::Verdict;

enum class Fault { allocate, lock, newHandle, allocHandle, abortCheck, exchange };

struct FaultKind {
  const char* name;  // also the test's name
  Fault fault;
  int16_t readCode, writeCode;  // what the operation must report
};

const FaultKind kFaults[] = {
    {"BufferAllocation", Fault::allocate, -108, -108},
    {"BufferLock", Fault::lock, -108, -108},
    {"HeaderRecordHandle", Fault::newHandle, -108, -108},
    {"StateRecordHandle", Fault::allocHandle, -108, -108},
    {"AbortCheckAnswersStop", Fault::abortCheck, -128, -128},
    {"ExchangePixelsFails", Fault::exchange, -36, -20},
};

void arm(aiffhost::Faults& faults, Fault fault, int k) {
  switch (fault) {
    case Fault::allocate: faults.failAllocateAt = k; break;
    case Fault::lock: faults.failLockAt = k; break;
    case Fault::newHandle: faults.failNewHandleAt = k; break;
    case Fault::allocHandle: faults.failAllocHandleAt = k; break;
    case Fault::abortCheck: faults.stopAtAbortCheck = k; break;
    case Fault::exchange: faults.failExchangeAt = k; break;
  }
}

// How often a clean operation made the call the fault aims at.
int callsMade(const aiffhost::Host& host, Fault fault) {
  switch (fault) {
    case Fault::allocate: return host.ledger.allocations;
    case Fault::lock: return host.ledger.locks;
    case Fault::newHandle: return host.ledger.handleNews;
    case Fault::allocHandle: return 1;
    case Fault::abortCheck: return host.log.abortChecks;
    case Fault::exchange: {
      int n = 0;
      for (const aiffhost::ExchangeRecord& e : host.log.exchanges) n += e.hostDriven ? 0 : 1;
      return n;
    }
  }
  return 0;
}

void expectNothingHeld(const aiffhost::Host& host) {
  EXPECT_EQ(host.ledger.buffersHeld, 0u);
  EXPECT_EQ(host.ledger.handlesHeld, 0u);
  EXPECT_TRUE(host.ledger.problems.empty());
}

struct ReadRun {
  fuzzcheck::OperationResult result;
  aiffhost::Image image;
  int calls = 0;
};

ReadRun readWith(const Bytes& file, Fault fault, int k, Verdict& verdict) {
  fuzzcheck::MemFile memFile(file.data(), file.size());
  CheckedHost checked(verdict);
  checked.memoryBound = fuzzcheck::readMemoryBound(file.size());
  arm(checked.host.faults, fault, k);
  ReadRun run;
  run.result = fuzzcheck::runRead(checked, memFile.fd(), fuzzcheck::hostModesOf(fuzzcheck::kAllModesBits), -1,
                                  verdict);
  run.image = checked.host.image;
  run.calls = callsMade(checked.host, fault);
  expectNothingHeld(checked.host);
  return run;
}

class ReadSweep : public testing::TestWithParam<FaultKind> {};

TEST_P(ReadSweep, EveryPointFailsCleanlyWithItsCode) {
  const FaultKind& kind = GetParam();
  for (const ReadFixture& fixture : readFixtures()) {
    SCOPED_TRACE(fixture.name);
    Verdict cleanVerdict;
    const ReadRun clean = readWith(fixture.file, kind.fault, 0, cleanVerdict);
    ASSERT_TRUE(clean.result.success() && cleanVerdict.ok()) << clean.result.result << cleanVerdict.text();
    ASSERT_GT(clean.calls + (kind.fault == Fault::exchange), 0);
    for (int k = 1; k <= clean.calls; ++k) {
      SCOPED_TRACE("failing call " + std::to_string(k) + " of " + std::to_string(clean.calls));
      Verdict verdict;
      const ReadRun run = readWith(fixture.file, kind.fault, k, verdict);
      EXPECT_TRUE(verdict.ok()) << verdict.text();
      EXPECT_EQ(run.result.result, kind.readCode);
    }
    // One past the last call: the fault never fires and the image is whole.
    Verdict verdict;
    const ReadRun past = readWith(fixture.file, kind.fault, clean.calls + 1, verdict);
    EXPECT_TRUE(past.result.success() && verdict.ok()) << verdict.text();
    EXPECT_EQ(past.image.pixels, clean.image.pixels);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ReadSweep, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteRun {
  fuzzcheck::WriteResult result;
  int calls = 0;
};

WriteRun writeWith(const aiffhost::Image& doc, Fault fault, int k, Verdict& verdict) {
  CheckedHost checked(verdict);
  arm(checked.host.faults, fault, k);
  WriteRun run;
  run.result = fuzzcheck::writeAndCheck(checked, doc, verdict);  // a success must read back as doc
  run.calls = callsMade(checked.host, fault);
  expectNothingHeld(checked.host);
  return run;
}

class WriteSweep : public testing::TestWithParam<FaultKind> {};

TEST_P(WriteSweep, EveryPointFailsCleanlyWithItsCode) {
  const FaultKind& kind = GetParam();
  for (const WriteFixture& fixture : writeFixtures()) {
    SCOPED_TRACE(fixture.name);
    Verdict cleanVerdict;
    const WriteRun clean = writeWith(fixture.document, kind.fault, 0, cleanVerdict);
    ASSERT_TRUE(clean.result.success() && cleanVerdict.ok()) << clean.result.result << cleanVerdict.text();
    ASSERT_GT(clean.calls, 0);
    for (int k = 1; k <= clean.calls + 1; ++k) {
      SCOPED_TRACE("failing call " + std::to_string(k) + " of " + std::to_string(clean.calls));
      Verdict verdict;
      const WriteRun run = writeWith(fixture.document, kind.fault, k, verdict);
      EXPECT_TRUE(verdict.ok()) << verdict.text();
      if (k > clean.calls) {
        EXPECT_TRUE(run.result.success());
      } else if (kind.fault == Fault::newHandle && k == 1) {
        // The option pass makes the first header record and, by design,
        // reports 0 when it cannot; the estimate pass makes it again.
        EXPECT_TRUE(run.result.success());
      } else {
        EXPECT_EQ(run.result.result, kind.writeCode);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteSweep, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Hosts without services: no buffer services fails every read and write
// with errOutOfMemory; no handle services is no failure at all (the
// plug-in's own handles serve), and nothing is left behind either way.
TEST(MissingServices, ReadsAndWritesEndCleanly) {
  for (bool noBuffers : {true, false}) {
    SCOPED_TRACE(noBuffers ? "no buffer services" : "no handle services");
    for (const ReadFixture& fixture : readFixtures()) {
      SCOPED_TRACE(fixture.name);
      fuzzcheck::MemFile file(fixture.file.data(), fixture.file.size());
      Verdict verdict;
      CheckedHost checked(verdict);
      checked.memoryBound = fuzzcheck::readMemoryBound(fixture.file.size());
      (noBuffers ? checked.host.faults.noBufferSuite : checked.host.faults.noHandleSuite) = true;
      const fuzzcheck::OperationResult r =
          fuzzcheck::runRead(checked, file.fd(), fuzzcheck::hostModesOf(fuzzcheck::kAllModesBits), -1, verdict);
      EXPECT_TRUE(verdict.ok()) << verdict.text();
      EXPECT_EQ(r.result, noBuffers ? -108 : 0);
      expectNothingHeld(checked.host);
    }
    for (const WriteFixture& fixture : writeFixtures()) {
      SCOPED_TRACE(fixture.name);
      Verdict verdict;
      CheckedHost checked(verdict);
      (noBuffers ? checked.host.faults.noBufferSuite : checked.host.faults.noHandleSuite) = true;
      const fuzzcheck::WriteResult r = fuzzcheck::writeAndCheck(checked, fixture.document, verdict);
      EXPECT_TRUE(verdict.ok()) << verdict.text();
      EXPECT_EQ(r.result, noBuffers ? -108 : 0);
      expectNothingHeld(checked.host);
    }
  }
}

}  // namespace
}  // namespace faulttest

#endif

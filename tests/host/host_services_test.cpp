// The host's services as a plug-in meets them: fault injection, the ledger,
// moved handles, abort, and the checks on the result word.
#include <gtest/gtest.h>

#include <cstring>

#include "host.h"
#include "scripted_plugin.h"

namespace {

using aiffhost::Host;
using scripted::Install;

// Three allocations and three locks in one call; the k-th of either fails.
TEST(HostBuffers, FailTheKthAllocationOrLock) {
  for (int k = 1; k <= 3; ++k) {
    for (bool failLock : {false, true}) {
      SCOPED_TRACE(testing::Message() << (failLock ? "lock " : "allocation ") << k);
      std::vector<int16_t> results;
      std::vector<bool> locked;
      Install script([&](int16_t, FormatParams& p, intptr_t&) {
        for (int i = 0; i < 3; ++i) {
          BufferId id = 0;
          results.push_back(scripted::allocate(p, 16, &id));
          locked.push_back(id != 0 && scripted::lock(p, id) != nullptr);
          if (id) scripted::release(p, id);
        }
        return int16_t{0};
      });
      Host host(scripted::scriptedFilterMain);
      (failLock ? host.faults.failLockAt : host.faults.failAllocateAt) = k;
      host.call(1);
      for (int i = 0; i < 3; ++i) {
        const bool failing = i + 1 == k;
        EXPECT_EQ(results[i], !failLock && failing ? -108 : 0) << i;
        EXPECT_EQ(locked[i], !failing) << i;
      }
      EXPECT_TRUE(host.ledger.clean());
    }
  }
}

TEST(HostBuffers, LedgerCountsBytesAndPeak) {
  Install script([](int16_t selector, FormatParams& p, intptr_t& slot) {
    BufferId a = 0, b = 0;
    if (selector == 1) {
      scripted::allocate(p, 100, &a);
      scripted::allocate(p, 50, &b);
      scripted::release(p, a);
      slot = b;  // keep the second across calls
    } else {
      scripted::release(p, slot);
    }
    return int16_t{0};
  });
  Host host(scripted::scriptedFilterMain);
  host.call(1);
  EXPECT_EQ(host.ledger.buffersHeld, 1u);
  EXPECT_EQ(host.ledger.bytesHeld, 50u);
  EXPECT_EQ(host.ledger.peakBytes, 150u);
  EXPECT_FALSE(host.checkNothingHeld("the first call"));  // a leak if the operation ended here
  host.call(4);
  EXPECT_EQ(host.ledger.buffersHeld, 0u);
  EXPECT_EQ(host.ledger.allocations, 2);
  EXPECT_EQ(host.ledger.frees, 2);
  EXPECT_EQ(host.ledger.problems.size(), 1u);
  EXPECT_NE(host.ledger.problems[0].find("1 buffers (50 bytes)"), std::string::npos) << host.ledger.problems[0];
}

// Misuse of the buffer services is recorded, never acted on.
TEST(HostBuffers, RecordMisuse) {
  struct Row {
    const char* name;
    std::function<void(FormatParams&)> misuse;
    const char* words;
  };
  const Row rows[] = {
      {"double free", [](FormatParams& p) { BufferId id = 0; scripted::allocate(p, 8, &id);
                                             scripted::release(p, id); scripted::release(p, id); },
       "double free"},
      {"free of an unknown id", [](FormatParams& p) { scripted::release(p, 12345); }, "free of unknown"},
      {"lock of an unknown id", [](FormatParams& p) { EXPECT_EQ(scripted::lock(p, 12345), nullptr); },
       "lock of unknown"},
      {"lock after free", [](FormatParams& p) { BufferId id = 0; scripted::allocate(p, 8, &id);
                                                 scripted::release(p, id); scripted::lock(p, id); },
       "lock of freed"},
      {"negative size", [](FormatParams& p) { BufferId id = 0; EXPECT_EQ(scripted::allocate(p, -1, &id), -108); },
       "negative size"},
      {"an entry the plug-in never calls", [](FormatParams& p) { p.bufferSuite->entry2(); }, "entry 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Install script([&](int16_t, FormatParams& p, intptr_t&) { row.misuse(p); return int16_t{0}; });
    Host host(scripted::scriptedFilterMain);
    host.call(1);
    ASSERT_EQ(host.ledger.problems.size(), 1u);
    EXPECT_NE(host.ledger.problems[0].find(row.words), std::string::npos) << host.ledger.problems[0];
  }
}

TEST(HostBuffers, RefuseMoreThanTheBufferLimit) {
  int16_t result = 0;
  Install script([&](int16_t, FormatParams& p, intptr_t&) {
    BufferId id = 0;
    result = scripted::allocate(p, 1 << 20, &id);
    return int16_t{0};
  });
  Host host(scripted::scriptedFilterMain);
  host.bufferLimit = 1 << 19;
  host.call(1);
  EXPECT_EQ(result, -108);
  EXPECT_TRUE(host.ledger.clean());
}

TEST(HostBuffers, OfferAFullTable) {
  Host host(scripted::scriptedFilterMain);
  const BufferSuite* t = host.params().bufferSuite;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->version, 2);
  EXPECT_EQ(t->entryCount, 8);
  for (auto entry : {t->entry0, t->entry2, t->entry4, t->entry5, t->entry7}) EXPECT_NE(entry, nullptr);
  EXPECT_NE(t->lock, nullptr);
  EXPECT_NE(t->free, nullptr);
  EXPECT_NE(t->allocate, nullptr);
}

// A plug-in that reads its records afresh finds them after every move; the
// handle's data does not stay where it was.
TEST(HostHandles, MoveBetweenCallsAndKeepTheirContents) {
  std::vector<void*> stateAt, infoAt;
  Install script([&](int16_t selector, FormatParams& p, intptr_t& slot) {
    if (slot == 0) {
      HostHandle h = p.allocHandle(120);
      std::memset(*h, 0, 120);
      slot = reinterpret_cast<intptr_t>(h);
    }
    HostHandle state = reinterpret_cast<HostHandle>(slot);
    uint8_t* record = static_cast<uint8_t*>(*state);
    if (selector == 1) {
      p.persistentInfo = p.handleSuite->newHandle(48);
      std::memset(*p.persistentInfo, 7, 48);
      record[0] = 42;
    }
    stateAt.push_back(*state);
    infoAt.push_back(*p.persistentInfo);
    const bool intact = record[0] == 42 && static_cast<uint8_t*>(*p.persistentInfo)[47] == 7;
    if (selector == 4) p.handleSuite->dispose(p.persistentInfo);
    return intact ? int16_t{0} : int16_t{-30501};
  });
  Host host(scripted::scriptedFilterMain);
  for (int16_t s : {1, 2, 3, 4}) EXPECT_EQ(host.call(s), 0) << s;
  for (size_t i = 1; i < stateAt.size(); ++i) {
    EXPECT_NE(stateAt[i], stateAt[i - 1]);
    EXPECT_NE(infoAt[i], infoAt[i - 1]);
  }
  EXPECT_TRUE(host.ledger.clean());
  EXPECT_EQ(host.ledger.handleNews, 1);
  EXPECT_EQ(host.ledger.handleDisposes, 1);
}

TEST(HostHandles, FailOnRequestAndRecordMisuse) {
  {
    SCOPED_TRACE("allocHandle failing");
    Install script([](int16_t, FormatParams& p, intptr_t& slot) {
      slot = reinterpret_cast<intptr_t>(p.allocHandle(120));
      return int16_t{0};
    });
    Host host(scripted::scriptedFilterMain);
    host.faults.failAllocHandleAt = 1;
    host.call(1);
    EXPECT_EQ(host.dataSlot(), 0);
    host.call(1);
    EXPECT_NE(host.dataSlot(), 0);  // the second request is served
  }
  {
    SCOPED_TRACE("new failing, dispose twice, dispose of null");
    Install script([](int16_t, FormatParams& p, intptr_t&) {
      EXPECT_EQ(p.handleSuite->newHandle(48), nullptr);
      HostHandle h = p.handleSuite->newHandle(48);
      p.handleSuite->dispose(h);
      p.handleSuite->dispose(h);
      p.handleSuite->dispose(nullptr);  // what a finish passes when there is no header
      return int16_t{0};
    });
    Host host(scripted::scriptedFilterMain);
    host.faults.failNewHandleAt = 1;
    host.call(4);
    ASSERT_EQ(host.ledger.problems.size(), 1u);
    EXPECT_NE(host.ledger.problems[0].find("twice"), std::string::npos);
    EXPECT_EQ(host.ledger.handlesHeld, 0u);
  }
  {
    SCOPED_TRACE("new data is not zeroed");
    Install script([](int16_t, FormatParams& p, intptr_t&) {
      HostHandle h = p.handleSuite->newHandle(4);
      const bool zero = static_cast<uint8_t*>(*h)[0] == 0;
      p.handleSuite->dispose(h);
      return zero ? int16_t{-30501} : int16_t{0};
    });
    Host host(scripted::scriptedFilterMain);
    EXPECT_EQ(host.call(1), 0);
  }
}

TEST(HostAbort, AnswersStopFromTheKthCallOn) {
  std::vector<uint8_t> answers;
  Install script([&](int16_t, FormatParams& p, intptr_t&) {
    for (int i = 0; i < 5; ++i) answers.push_back(p.abortCheck());
    p.progressReport(1, 5);
    return int16_t{0};
  });
  Host host(scripted::scriptedFilterMain);
  host.faults.stopAtAbortCheck = 3;
  std::vector<std::pair<int32_t, int32_t>> seen;
  host.onProgress = [&](int32_t done, int32_t total) { seen.emplace_back(done, total); };
  host.call(3);
  EXPECT_EQ(answers, (std::vector<uint8_t>{0, 0, 1, 1, 1}));
  EXPECT_EQ(host.log.abortChecks, 5);
  EXPECT_EQ(host.log.progress, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}}));
  EXPECT_EQ(seen, host.log.progress);
}

// The result word must be written, and with a code of the table.
TEST(HostCall, RecordsResultWordsOutsideTheTable) {
  struct Row {
    int16_t result;
    bool problem;
  };
  for (Row row : {Row{0, false}, Row{-30501, false}, Row{1, false}, Row{-7, true}, Row{0x5AA5, true}}) {
    SCOPED_TRACE(row.result);
    Install script([&](int16_t, FormatParams&, intptr_t&) { return row.result; });
    Host host(scripted::scriptedFilterMain);
    EXPECT_EQ(host.call(0), row.result);
    EXPECT_EQ(host.ledger.problems.size(), row.problem ? 1u : 0u);
    EXPECT_EQ(host.log.selectors, std::vector<int16_t>{0});
  }
}

TEST(HostResults, EveryCodeHasWordsAndItsName) {
  const std::pair<int16_t, const char*> table[] = {
      {0, "errNone"}, {1, "errSeekFailed"}, {-19, "errReadFailed"}, {-20, "errWriteFailed"},
      {-34, "errDiskFull"}, {-36, "errIO"}, {-40, "errPosition"}, {-44, "errWriteProtected"},
      {-45, "errFileLocked"}, {-46, "errVolumeLocked"}, {-51, "errBadFileRef"}, {-54, "errPermission"},
      {-108, "errOutOfMemory"}, {-128, "errUserCancelled"}, {-30500, "errBadParameters"},
      {-30501, "errCannotRead"}};
  for (auto [code, name] : table) {
    SCOPED_TRACE(code);
    EXPECT_STREQ(aiffhost::resultName(code), name);
    EXPECT_STRNE(aiffhost::resultText(code), "unknown result code");
  }
  EXPECT_STREQ(aiffhost::resultText(-30501), "not a readable IFF image");
  EXPECT_STREQ(aiffhost::resultText(-2), "unknown result code");
}

}  // namespace

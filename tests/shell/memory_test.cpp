// Buffers through the host's buffer services, handles through its handle
// services, and our own handles when it offers none.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/memory.h"
#include "shell/platform.h"
#include "support/logged_host.h"

namespace {

using testsupport::HostCall;
using testsupport::LoggedHost;
using testsupport::describe;

// Variations of a good table, each naming the one thing changed.
struct TableCase {
  const char* name;
  void (*change)(BufferSuite&);
  bool acceptable;
};

const TableCase kTableCases[] = {
    {"as offered", [](BufferSuite&) {}, true},
    {"version 1", [](BufferSuite& t) { t.version = 1; }, false},
    {"version 3", [](BufferSuite& t) { t.version = 3; }, false},
    {"version -2", [](BufferSuite& t) { t.version = -2; }, false},
    {"7 entries", [](BufferSuite& t) { t.entryCount = 7; }, false},
    {"0 entries", [](BufferSuite& t) { t.entryCount = 0; }, false},
    {"9 entries", [](BufferSuite& t) { t.entryCount = 9; }, true},
    {"65535 entries", [](BufferSuite& t) { t.entryCount = 65535; }, true},
    {"entry 0 null", [](BufferSuite& t) { t.entry0 = nullptr; }, false},
    {"entry 1 null", [](BufferSuite& t) { t.lock = nullptr; }, false},
    {"entry 2 null", [](BufferSuite& t) { t.entry2 = nullptr; }, false},
    {"entry 3 null", [](BufferSuite& t) { t.free = nullptr; }, false},
    {"entry 4 null", [](BufferSuite& t) { t.entry4 = nullptr; }, false},
    {"entry 5 null", [](BufferSuite& t) { t.entry5 = nullptr; }, true},
    {"entry 6 null", [](BufferSuite& t) { t.allocate = nullptr; }, false},
    {"entry 7 null", [](BufferSuite& t) { t.entry7 = nullptr; }, false},
};

// Every buffer operation tests the whole table, whichever entry it calls;
// a refused table is never called at all.
TEST(BufferServices, AcceptOnlyACompleteVersion2Table) {
  for (const TableCase& c : kTableCases) {
    SCOPED_TRACE(c.name);
    LoggedHost host;
    BufferSuite table = host.bufferSuite;
    c.change(table);
    EXPECT_EQ(isBufferSuiteAcceptable(&table), c.acceptable);

    BufferId id = 999;
    int16_t allocated = allocBuffer(&table, 64, &id);
    uint8_t* address = lockBuffer(&table, c.acceptable ? id : 1001, 1);
    freeBuffer(&table, c.acceptable ? id : 1001);

    if (c.acceptable) {
      EXPECT_EQ(allocated, 0);
      EXPECT_NE(id, 0);
      EXPECT_NE(address, nullptr);
      EXPECT_EQ(host.calls,
                (std::vector<HostCall>{{"allocate", 64, 0}, {"lock", id, 1}, {"free", id, 0}}))
          << describe(host.calls);
      EXPECT_EQ(host.host.ledger.buffersHeld, 0u);
    } else {
      EXPECT_EQ(allocated, errOutOfMemory);
      EXPECT_EQ(id, 0);
      EXPECT_EQ(address, nullptr);
      EXPECT_TRUE(host.calls.empty()) << describe(host.calls);
    }
  }
}

TEST(BufferServices, RefuseAMissingTable) {
  LoggedHost host;
  BufferId id = 999;
  EXPECT_FALSE(isBufferSuiteAcceptable(nullptr));
  EXPECT_EQ(allocBuffer(nullptr, 64, &id), errOutOfMemory);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(lockBuffer(nullptr, 1001, 0), nullptr);
  freeBuffer(nullptr, 1001);
  EXPECT_TRUE(host.calls.empty()) << describe(host.calls);
}

// The host's own failure passes through unchanged; the identifier is 0
// unless the host wrote one.
TEST(BufferServices, PassTheHostsAllocationFailureThrough) {
  for (int16_t code : {int16_t{errOutOfMemory}, int16_t{errDiskFull}, int16_t{7}}) {
    SCOPED_TRACE(code);
    LoggedHost host;
    host.allocateResult = code;
    host.allocateWritesId = false;
    BufferId id = 999;
    EXPECT_EQ(allocBuffer(&host.bufferSuite, 32, &id), code);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(host.calls, (std::vector<HostCall>{{"allocate", 32, 0}}));
  }
}

// The flag and the identifier reach the host as given; a failed lock is null.
TEST(BufferServices, LockPassesIdAndFlag) {
  LoggedHost host;
  BufferId id = host.newBuffer(8);
  EXPECT_EQ(lockBuffer(&host.bufferSuite, id, 0), host.bufferAddress(id));
  EXPECT_EQ(lockBuffer(&host.bufferSuite, id, 1), host.bufferAddress(id));
  host.failLock = true;
  EXPECT_EQ(lockBuffer(&host.bufferSuite, id, 1), nullptr);
  EXPECT_EQ(host.calls,
            (std::vector<HostCall>{{"lock", id, 0}, {"lock", id, 1}, {"lock", id, 1}}));
}

// A held buffer is freed and both fields cleared; an empty one is passed over.
TEST(BufferServices, ReleaseHostBufferFreesOnlyWhatIsHeld) {
  LoggedHost host;
  HostBuffer held{nullptr, host.newBuffer(8)};
  held.address = host.bufferAddress(held.id);
  const BufferId id = held.id;
  HostBuffer empty{nullptr, 0};

  releaseHostBuffer(&host.bufferSuite, &empty);
  releaseHostBuffer(&host.bufferSuite, &held);

  EXPECT_EQ(host.calls, (std::vector<HostCall>{{"free", id, 0}}));
  EXPECT_EQ(held.id, 0);
  EXPECT_EQ(held.address, nullptr);
}

// With an entry present the host makes and disposes of the handle, a null
// one included.
TEST(HandleServices, UseTheHostsEntries) {
  LoggedHost host;
  HostHandle handle = newHandle(&host.handleSuite, 48);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(host.handleNumber(handle), 1);
  disposeHandle(&host.handleSuite, handle);
  disposeHandle(&host.handleSuite, nullptr);
  EXPECT_EQ(host.calls,
            (std::vector<HostCall>{{"new", 48, 0}, {"dispose", 1, 0}, {"dispose", 0, 0}}));
  EXPECT_EQ(host.host.ledger.handlesHeld, 0u);
}

TEST(HandleServices, HostFailureGivesNull) {
  LoggedHost host;
  host.failNewHandle = true;
  EXPECT_EQ(newHandle(&host.handleSuite, 48), nullptr);
}

// The master block of our own handle: data address, then "OTOF".
void expectOwnHandle(HostHandle handle, size_t size) {
  ASSERT_NE(handle, nullptr);
  const uint8_t* master = reinterpret_cast<const uint8_t*>(handle);
  void* data = nullptr;
  std::memcpy(&data, master, sizeof data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data, *handle);
  EXPECT_EQ(std::memcmp(master + sizeof data, "OTOF", 4), 0);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), std::vector<uint8_t>(size, 0));
}

TEST(OwnHandles, AreZeroFilledAndTagged) {
  for (int32_t size : {1, 48, 4096}) {
    SCOPED_TRACE(size);
    HostHandle handle = newOwnHandle(size);
    expectOwnHandle(handle, static_cast<size_t>(size));
    disposeOwnHandle(handle);
  }
}

// Without a table, or without the entry, newHandle and disposeHandle fall
// back to our own handles, each choosing for itself.
TEST(OwnHandles, StandInForMissingHandleServices) {
  HandleSuite noEntries{};
  for (const HandleSuite* table : {static_cast<const HandleSuite*>(nullptr),
                                   static_cast<const HandleSuite*>(&noEntries)}) {
    SCOPED_TRACE(table ? "null entries" : "no table");
    HostHandle handle = newHandle(table, 48);
    expectOwnHandle(handle, 48);
    disposeHandle(table, handle);
  }
}

// A moveable block of no bytes cannot be locked, so a handle of size 0 is
// refused, as global memory does on every platform.
TEST(OwnHandles, RefuseSizeZero) { EXPECT_EQ(newOwnHandle(0), nullptr); }

// A negative size is sign-extended into a request no machine grants; the
// master block made first is given back (a leak shows in sanitizer builds).
TEST(OwnHandles, RefuseASizeThatCannotBeHad) {
  EXPECT_EQ(newOwnHandle(-1), nullptr);
  EXPECT_EQ(newOwnHandle(-8), nullptr);
}

TEST(OwnHandles, DisposingOfNullDoesNothing) {
  disposeOwnHandle(nullptr);
  disposeHandle(nullptr, nullptr);
  HandleSuite noEntries{};
  disposeHandle(&noEntries, nullptr);
}

// A master whose data pointer is null: only the master block is freed (a
// sanitizer build sees a double free or a leak otherwise).
TEST(OwnHandles, DisposeAMasterWithoutData) {
  HostHandle handle = newOwnHandle(48);
  ASSERT_NE(handle, nullptr);
  void* data = *handle;
  void* global = osGlobalHandle(data);
  osGlobalUnlock(global);
  osGlobalFree(global);
  *handle = nullptr;

  disposeOwnHandle(handle);
}

}  // namespace

// The plug-in's own handles in real Windows global memory: both blocks are
// moveable, zero-filled, locked once and kept locked until disposal.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/memory.h"

namespace {

// The global block behind a locked address, with its lock count.
struct GlobalBlock {
  HGLOBAL handle;
  SIZE_T size;
  UINT locks;
};
GlobalBlock blockOf(const void* address) {
  HGLOBAL handle = GlobalHandle(address);
  if (handle == nullptr) return {nullptr, 0, 0};
  return {handle, GlobalSize(handle), GlobalFlags(handle) & GMEM_LOCKCOUNT};
}

TEST(Win32OwnHandles, AreLockedMoveableGlobalBlocks) {
  for (int32_t size : {1, 48, 4096}) {
    SCOPED_TRACE(size);
    HostHandle handle = newOwnHandle(size);
    ASSERT_NE(handle, nullptr);
    const uint8_t* master = reinterpret_cast<const uint8_t*>(handle);
    void* data = *handle;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(master + sizeof data, "OTOF", 4), 0);

    for (const void* block : {static_cast<const void*>(master), static_cast<const void*>(data)}) {
      const GlobalBlock b = blockOf(block);
      ASSERT_NE(b.handle, nullptr) << "not global memory";
      EXPECT_NE(static_cast<const void*>(b.handle), block) << "a fixed block, not a moveable one";
      EXPECT_EQ(b.locks, 1u);
    }
    EXPECT_GE(blockOf(master).size, 12u);
    EXPECT_GE(blockOf(data).size, static_cast<SIZE_T>(size));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), std::vector<uint8_t>(size, 0));
    disposeOwnHandle(handle);
  }
}

// Windows never locks a zero-byte moveable block, so a handle of no bytes
// cannot be made: the request fails like any other (the record the plug-in
// makes is 48 bytes; nothing asks for 0).
TEST(Win32OwnHandles, ZeroBytesCannotBeHad) {
  EXPECT_EQ(newOwnHandle(0), nullptr);
}

}  // namespace

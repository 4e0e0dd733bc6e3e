// A bare host for the shell's tests: a parameter block, the data slot, and
// handle and buffer services that log every call and fail on request. It
// hands out memory filled with 0xCD so that missing zero-fills show, and can
// move a handle's data so that stale addresses show.
//
// Host functions take no context, so the fake in charge is a thread-local
// pointer set by the constructor (one fake at a time per thread).
#ifndef AIFF_TESTS_SHELL_FAKE_HOST_H
#define AIFF_TESTS_SHELL_FAKE_HOST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/globals.h"

namespace shelltest {

constexpr uint8_t kHostFill = 0xCD;   // fresh host memory
constexpr uint8_t kStaleFill = 0xEE;  // data left behind by a move

// One call into the host's services.
struct HostCall {
  std::string what;  // "allocHandle", "new", "dispose", "allocate", "lock", "free", "entryN"
  intptr_t value;    // size, id, or the handle's number (0 for a null handle)
  int32_t flag;      // lock flag; 0 otherwise

  bool operator==(const HostCall&) const = default;
};

std::string describe(const std::vector<HostCall>& calls);

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  FormatParams* params() { return reinterpret_cast<FormatParams*>(block_.data()); }
  std::vector<uint8_t>& block() { return block_; }
  intptr_t& slot() { return slot_; }

  // Fields of the packed block copied out, so that no check binds a
  // reference to a misaligned field.
  void* pixelData() { return params()->pixelData; }
  HostHandle persistentInfo() { return params()->persistentInfo; }
  int32_t memoryReserve() { return params()->memoryReserve; }

  // FilterMain with this host's block and slot; returns the result word.
  int16_t call(int16_t selector);

  // The record behind the slot, read afresh; null before the first call.
  PluginGlobals* globals();

  // A host handle of `size` bytes of kHostFill, as the handle services make.
  HostHandle newHostHandle(int32_t size);
  // Copies the data elsewhere and points the master at the copy; the old
  // data stays readable, filled with kStaleFill, until the host goes.
  void moveHandleData(HostHandle handle);
  bool isStale(const uint8_t* address, size_t size) const;
  // The number the log uses for a handle made here (1, 2, ...); 0 for null.
  intptr_t handleNumber(HostHandle handle) const;
  size_t handlesHeld() const;

  // Gives a handle made here back; false when it is not one of ours.
  bool releaseHostHandle(HostHandle handle);

  // A buffer as the buffer services make it, its memory (null when not
  // held), giving it back, and whether it is still held.
  BufferId newBuffer(intptr_t size);
  uint8_t* bufferAddress(BufferId id);
  bool releaseBuffer(BufferId id);
  bool bufferHeld(BufferId id) const;
  size_t buffersHeld() const;

  BufferSuite bufferSuite{};  // version 2, 8 entries, all present
  HandleSuite handleSuite{};

  // Faults.
  bool failAllocHandle = false;
  bool failNewHandle = false;
  int16_t allocateResult = 0;     // nonzero: allocation fails with it
  bool allocateWritesId = true;   // on failure, whether an id is written
  bool failLock = false;

  std::vector<HostCall> calls;

  static FakeHost* current();

 private:
  struct Memory;
  std::vector<uint8_t> block_;
  intptr_t slot_ = 0;
  std::unique_ptr<Memory> memory_;
};

}  // namespace shelltest

#endif  // AIFF_TESTS_SHELL_FAKE_HOST_H

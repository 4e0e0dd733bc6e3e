#include "shell/fake_host.h"

#include <algorithm>
#include <map>
#include <sstream>

namespace shelltest {

namespace {

thread_local FakeHost* currentHost = nullptr;

constexpr size_t kBlockBytes = 1536;  // the host's block is larger than what we name

void log(const char* what, intptr_t value, int32_t flag = 0) {
  currentHost->calls.push_back({what, value, flag});
}

HostHandle allocHandleEntry(int32_t size) {
  log("allocHandle", size);
  if (currentHost->failAllocHandle) return nullptr;
  return currentHost->newHostHandle(size);
}

HostHandle newEntry(int32_t size) {
  log("new", size);
  if (currentHost->failNewHandle) return nullptr;
  return currentHost->newHostHandle(size);
}

void disposeEntry(HostHandle handle) {
  log("dispose", currentHost->handleNumber(handle));
  currentHost->releaseHostHandle(handle);
}

int16_t allocateEntry(intptr_t size, BufferId* idOut) {
  log("allocate", size);
  if (currentHost->allocateResult != 0) {
    if (currentHost->allocateWritesId) *idOut = 4242;
    return currentHost->allocateResult;
  }
  *idOut = currentHost->newBuffer(size);
  return 0;
}

void* lockEntry(BufferId id, int32_t flag) {
  log("lock", id, flag);
  if (currentHost->failLock) return nullptr;
  return currentHost->bufferAddress(id);
}

void freeEntry(BufferId id) {
  log("free", id);
  currentHost->releaseBuffer(id);
}

void entry0() { log("entry0", 0); }
void entry2() { log("entry2", 0); }
void entry4() { log("entry4", 0); }
void entry5() { log("entry5", 0); }
void entry7() { log("entry7", 0); }

struct OwnedHandle {
  std::unique_ptr<void*> master;
  std::vector<uint8_t> data;
  intptr_t number;
};

}  // namespace

struct FakeHost::Memory {
  std::vector<OwnedHandle> handles;
  std::vector<std::vector<uint8_t>> stale;
  std::map<BufferId, std::vector<uint8_t>> buffers;
  intptr_t nextHandleNumber = 1;
  BufferId nextBufferId = 1001;
};

std::string describe(const std::vector<HostCall>& calls) {
  std::ostringstream out;
  for (const HostCall& c : calls) out << c.what << "(" << c.value << "," << c.flag << ") ";
  return out.str();
}

FakeHost::FakeHost() : block_(kBlockBytes, 0), memory_(std::make_unique<Memory>()) {
  currentHost = this;
  bufferSuite.version = 2;
  bufferSuite.entryCount = 8;
  bufferSuite.entry0 = entry0;
  bufferSuite.lock = lockEntry;
  bufferSuite.entry2 = entry2;
  bufferSuite.free = freeEntry;
  bufferSuite.entry4 = entry4;
  bufferSuite.entry5 = entry5;
  bufferSuite.allocate = allocateEntry;
  bufferSuite.entry7 = entry7;
  handleSuite.newHandle = newEntry;
  handleSuite.dispose = disposeEntry;

  FormatParams* p = params();
  p->allocHandle = allocHandleEntry;
  p->bufferSuite = &bufferSuite;
  p->handleSuite = &handleSuite;
  p->fileRef = -1;
  p->alphaChannel = -1;
}

FakeHost::~FakeHost() {
  if (currentHost == this) currentHost = nullptr;
}

FakeHost* FakeHost::current() { return currentHost; }

int16_t FakeHost::call(int16_t selector) {
  currentHost = this;
  int16_t result = 12345;  // shows whether the word was written
  FilterMain(selector, params(), &slot_, &result);
  return result;
}

PluginGlobals* FakeHost::globals() {
  if (slot_ == 0) return nullptr;
  return static_cast<PluginGlobals*>(*reinterpret_cast<HostHandle>(slot_));
}

HostHandle FakeHost::newHostHandle(int32_t size) {
  OwnedHandle owned;
  owned.master = std::make_unique<void*>();
  owned.data.assign(static_cast<size_t>(size), kHostFill);
  owned.number = memory_->nextHandleNumber++;
  *owned.master = owned.data.data();
  HostHandle handle = owned.master.get();
  memory_->handles.push_back(std::move(owned));
  return handle;
}

bool FakeHost::releaseHostHandle(HostHandle handle) {
  auto& handles = memory_->handles;
  auto it = std::find_if(handles.begin(), handles.end(),
                         [&](const OwnedHandle& h) { return h.master.get() == handle; });
  if (it == handles.end()) return false;
  handles.erase(it);
  return true;
}

void FakeHost::moveHandleData(HostHandle handle) {
  for (OwnedHandle& owned : memory_->handles) {
    if (owned.master.get() != handle) continue;
    std::vector<uint8_t> moved = owned.data;  // a new allocation
    std::fill(owned.data.begin(), owned.data.end(), kStaleFill);
    memory_->stale.push_back(std::move(owned.data));
    owned.data = std::move(moved);
    *owned.master = owned.data.data();
    return;
  }
}

bool FakeHost::isStale(const uint8_t* address, size_t size) const {
  return std::all_of(address, address + size, [](uint8_t b) { return b == kStaleFill; });
}

intptr_t FakeHost::handleNumber(HostHandle handle) const {
  if (handle == nullptr) return 0;
  for (const OwnedHandle& owned : memory_->handles)
    if (owned.master.get() == handle) return owned.number;
  return -1;
}

size_t FakeHost::handlesHeld() const { return memory_->handles.size(); }

BufferId FakeHost::newBuffer(intptr_t size) {
  BufferId id = memory_->nextBufferId++;
  memory_->buffers[id].assign(static_cast<size_t>(size), kHostFill);
  return id;
}

uint8_t* FakeHost::bufferAddress(BufferId id) {
  auto it = memory_->buffers.find(id);
  return it == memory_->buffers.end() ? nullptr : it->second.data();
}

bool FakeHost::releaseBuffer(BufferId id) { return memory_->buffers.erase(id) != 0; }

bool FakeHost::bufferHeld(BufferId id) const { return memory_->buffers.count(id) != 0; }

size_t FakeHost::buffersHeld() const { return memory_->buffers.size(); }

}  // namespace shelltest

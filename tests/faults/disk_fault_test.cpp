// Failing disks under a write: /dev/full, a 1 MiB tmpfs (mounted here when
// the test runs as root), and a file-size limit (RLIMIT_FSIZE with SIGXFSZ
// ignored: the write that crosses the limit is cut short, the next one
// fails) at every offset of the frame and around every chunk. The write must
// fail with the code of where it stopped (the frame's sticky writes report
// the system's error, a tile errWriteFailed), give everything back, and
// never report success for a file shorter than the whole.
#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/harness/checked_host.h"
#include "../../fuzz/harness/mem_file.h"
#include "../../fuzz/harness/operations.h"
#include "faults/fault_fixtures.h"
#include "support/temp_files.h"

namespace faulttest {
namespace {

using fuzzcheck::CheckedHost;
using fuzzcheck::Verdict;

constexpr int16_t kFrameSelector = 14, kTileSelector = 15;
constexpr size_t kFrameBytes = 64;

// What a write gave, in a form without padding bytes: it crosses a pipe
// from the child that wrote under a file-size limit.
struct Written {
  int32_t result = 0, failedSelector = -1, hostStopped = 0;
  int32_t verdictOk = 0, nothingHeld = 0;
  char firstViolation[200] = {};
  bool success() const { return result == 0 && !hostStopped; }
};

Written writeTo(int fd, const aiffhost::Image& doc) {
  Written w;
  Verdict verdict;
  CheckedHost checked(verdict);
  checked.host.image = doc;
  const fuzzcheck::WriteResult r = fuzzcheck::runWrite(checked, fd, verdict);
  w.result = r.result;
  w.failedSelector = r.failedSelector;
  w.hostStopped = r.hostStopped;
  w.verdictOk = verdict.ok();
  if (!verdict.ok()) std::strncpy(w.firstViolation, verdict.violations[0].c_str(), sizeof w.firstViolation - 1);
  w.nothingHeld = checked.host.ledger.buffersHeld == 0 && checked.host.ledger.handlesHeld == 0;
  return w;
}

std::vector<uint8_t> contentOf(int fd) {
  std::vector<uint8_t> out(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
  if (!out.empty() && pread(fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) out.clear();
  return out;
}

void expectFailedAt(const Written& w, int16_t selector, int16_t code) {
  EXPECT_TRUE(w.verdictOk) << w.firstViolation;
  EXPECT_TRUE(w.nothingHeld);
  EXPECT_EQ(w.failedSelector, selector);
  EXPECT_EQ(w.result, code);
}

// The reference: the document written where nothing fails.
std::vector<uint8_t> referenceFile(const aiffhost::Image& doc) {
  fuzzcheck::MemFile file;
  const Written w = writeTo(file.fd(), doc);
  EXPECT_TRUE(w.success() && w.verdictOk) << w.firstViolation;
  return file.bytes();
}

// Offsets where a chunk of the tile group starts.
std::vector<size_t> chunkStarts(const std::vector<uint8_t>& file) {
  std::vector<size_t> starts;
  for (size_t at = kFrameBytes; at + 8 <= file.size();) {
    starts.push_back(at);
    const uint32_t size = (uint32_t(file[at + 4]) << 24) | (uint32_t(file[at + 5]) << 16) |
                          (uint32_t(file[at + 6]) << 8) | file[at + 7];
    at += 8 + ((size + 3) & ~3u);
  }
  return starts;
}

TEST(DiskFaults, DevFullFailsTheFrameWithDiskFull) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  for (const WriteFixture& fixture : writeFixtures()) {
    SCOPED_TRACE(fixture.name);
    expectFailedAt(writeTo(fd, fixture.document), kFrameSelector, -34);
  }
  close(fd);
}

// One write in a child process whose file size is limited to `limit` bytes.
Written writeUnderLimit(const std::string& path, const aiffhost::Image& doc, size_t limit) {
  int channel[2];
  Written w;
  if (pipe(channel) != 0) return w;
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit r;
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &r);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    const Written result = writeTo(fd, doc);
    close(fd);
    ssize_t ignored = write(channel[1], &result, sizeof result);
    (void)ignored;
    _exit(0);
  }
  close(channel[1]);
  const bool got = read(channel[0], &w, sizeof w) == static_cast<ssize_t>(sizeof w);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that valgrind found fault with exits with its error code.
  EXPECT_TRUE(got && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writing child ended with " << status;
  return w;
}

TEST(DiskFaults, FileSizeLimitAtEveryPointOfTheFile) {
  const std::string path = testing::TempDir() + "aiff_fsize_" + std::to_string(getpid()) + ".iff";
  for (const WriteFixture& fixture : writeFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::vector<uint8_t> whole = referenceFile(fixture.document);
    // Every byte of the frame and the first chunk header, and around the
    // start, header end and data of every chunk.
    std::vector<size_t> limits;
    for (size_t at = 0; at <= kFrameBytes + 20; ++at) limits.push_back(at);
    for (size_t start : chunkStarts(whole))
      for (size_t at : {start - 1, start + 1, start + 15, start + 16, start + 17, start + 100})
        if (at < whole.size()) limits.push_back(at);
    limits.push_back(whole.size() - 1);
    limits.push_back(whole.size());
    for (size_t limit : limits) {
      SCOPED_TRACE("file size limit " + std::to_string(limit) + " of " + std::to_string(whole.size()));
      const Written w = writeUnderLimit(path, fixture.document, limit);
      if (limit >= whole.size()) {
        EXPECT_TRUE(w.success() && w.verdictOk) << w.result << w.firstViolation;
        const int fd = open(path.c_str(), O_RDONLY);
        EXPECT_EQ(contentOf(fd), whole);
        close(fd);
      } else {
        // The frame's writes are sticky and report the system's error (a
        // file too large is errIO); a tile's failure is errWriteFailed.
        expectFailedAt(w, limit < kFrameBytes ? kFrameSelector : kTileSelector, limit < kFrameBytes ? -36 : -20);
      }
    }
  }
  std::remove(path.c_str());
}

// A 1 MiB tmpfs, mounted for the test: a document whose file is larger
// than the disk, and the same with the disk already filled so that the
// write stops in the frame or in an early tile.
TEST(DiskFaults, SmallTmpfsFillsUp) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const testsupport::ScratchDir mountPoint;
  ASSERT_TRUE(mountPoint.ok());
  const std::string& dir = mountPoint.path();
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  // 700 x 600 RGB, mostly noise in raw tiles: about 1.15 MB in all.
  const aiffhost::Image doc = document(kModeRgb, 700, 600, 3);
  const size_t page = 4096, disk = size_t(1) << 20;
  for (size_t free : {size_t(0), page, 3 * page, 40 * page, disk}) {
    SCOPED_TRACE("free bytes " + std::to_string(free));
    const std::string filler = dir + "/filler", target = dir + "/out.iff";
    const int fillFd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fillFd, 0);
    const std::vector<uint8_t> zeros(disk - free, 0);
    size_t put = 0;
    while (put < zeros.size()) {
      const ssize_t n = write(fillFd, zeros.data() + put, zeros.size() - put);
      if (n <= 0) break;
      put += static_cast<size_t>(n);
    }
    close(fillFd);
    const int fd = open(target.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const Written w = writeTo(fd, doc);
    const size_t left = contentOf(fd).size();
    close(fd);
    if (left < kFrameBytes)
      expectFailedAt(w, kFrameSelector, -34);
    else
      expectFailedAt(w, kTileSelector, -20);
    unlink(target.c_str());
    unlink(filler.c_str());
  }
  umount2(dir.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace faulttest

#endif

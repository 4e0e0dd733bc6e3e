// A large read's PAM file, written while the read goes on. Writing tens of
// megabytes costs as much as decoding them, so rows are made and written on
// a thread of their own as soon as every sample of them has arrived, each at
// its place in the file (tiled pictures finish their rows in any order).
//
// The file always ends as the finished image's PAM, byte for byte: a row
// the read changes after it was written is written once more at the end,
// and so is every row that never filled (samples the plug-in did not hand
// over).
//
// Pictures below kLargeBytes of PAM are not worth a thread, and where the
// system offers no positioned writes the stream stays idle: the caller then
// saves the finished image as before.
#ifndef AIFF_TOOLS_IFFHOST_PAM_STREAM_H
#define AIFF_TOOLS_IFFHOST_PAM_STREAM_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host.h"
#include "image_files.h"

namespace iffhost {

class PamStream {
 public:
  static constexpr uint64_t kLargeBytes = uint64_t{4} << 20;
  // Finished rows go to the writer in bands of about this many file bytes:
  // few calls, and the first band leaves early.
  static constexpr uint64_t kBandBytes = uint64_t{1} << 20;

  // Other sizes are for tests, to see many bands in a small picture.
  explicit PamStream(uint64_t largeBytes = kLargeBytes, uint64_t bandBytes = kBandBytes)
      : largeBytes_(largeBytes), bandBytes_(bandBytes) {}
  // Stops the writer, dropping what was not written: the read failed. The
  // file is the caller's to remove.
  ~PamStream();
  PamStream(const PamStream&) = delete;
  PamStream& operator=(const PamStream&) = delete;

  // The read's watch: the file `path` (created or emptied) is written once
  // a large image is allocated.
  aiffhost::ReadWatch watchFor(const std::string& path);
  bool active() const { return fd_ >= 0; }
  // After a successful read of `image` (the allocated image, moved into the
  // outcome): writes what is left, waits for the writer and closes the file.
  bool finish(const aiffhost::Image& image, FileError& error);

 private:
  struct Band {
    int32_t top, bottom;
  };
  // filling: samples still to come; given: in a band for the writer (or
  // about to be); again: changed after it was given, written at the end.
  enum class RowState : uint8_t { filling, given, again };

  void begin(const aiffhost::Image& image, const std::string& path);
  void before(const aiffhost::TakenArea& area);
  void after(const aiffhost::TakenArea& area);
  void give(Band band);
  void waitUntilIdle();
  void writeBands();
  bool writeRows(Band band, std::vector<uint8_t>& scratch);
  void stopWriter();

  const uint64_t largeBytes_, bandBytes_;
  int fd_ = -1;
  aiffhost::Image form_;  // the image's mode, geometry and palette, without pixels
  const uint8_t* pixels_ = nullptr;  // the read's image, and then the outcome's
  uint64_t headerBytes_ = 0;
  size_t fileRowBytes_ = 0;  // a row's bytes in the file
  uint64_t samplesPerRow_ = 0;
  std::vector<uint64_t> arrived_;  // samples taken in, per row
  std::vector<RowState> rows_;
  Band pending_{0, 0};             // finished rows not yet given

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::deque<Band> bands_;
  bool busy_ = false, closing_ = false;
  int writeError_ = 0;  // errno of the first failed write
  std::thread writer_;
};

}  // namespace iffhost

#endif  // AIFF_TOOLS_IFFHOST_PAM_STREAM_H

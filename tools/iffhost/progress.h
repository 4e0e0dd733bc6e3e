// A progress bar on stderr while a read or a write runs: drawn only when
// stderr is a terminal and not silenced, and cleared when the work ends.
#ifndef AIFF_TOOLS_IFFHOST_PROGRESS_H
#define AIFF_TOOLS_IFFHOST_PROGRESS_H

#include <cstdint>

namespace iffhost {

class ProgressBar {
 public:
  explicit ProgressBar(bool quiet);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // What the plug-in's progressReport says: `done` out of `total`.
  void update(int32_t done, int32_t total);
  // Removes the bar from the line.
  void clear();

 private:
  bool enabled_;
  bool drawn_ = false;
  int shownPercent_ = -1;
};

}  // namespace iffhost

#endif  // AIFF_TOOLS_IFFHOST_PROGRESS_H

// The progress bar (see progress.h).
#include "progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace iffhost {

namespace {
constexpr int kBarWidth = 40;
}

ProgressBar::ProgressBar(bool quiet) : enabled_(!quiet && isatty(2)) {}

ProgressBar::~ProgressBar() { clear(); }

void ProgressBar::update(int32_t done, int32_t total) {
  if (!enabled_ || total <= 0) return;
  const int64_t clamped = done < 0 ? 0 : done > total ? total : done;
  const int percent = static_cast<int>(clamped * 100 / total);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  char bar[kBarWidth + 1];
  const int filled = percent * kBarWidth / 100;
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%%", bar, percent);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::clear() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
  std::fflush(stderr);
  drawn_ = false;
  shownPercent_ = -1;
}

}  // namespace iffhost

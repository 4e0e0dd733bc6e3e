// What the in-process benchmark and the memory check share: the plug-in
// loaded at run time, a clock on the plug-in's own share of each call, PAM
// documents, and hosts that keep no pixels (a sink for reads, a source that
// synthesises pixels for writes) so that an image far larger than memory can
// pass through the plug-in while the host library's ledger watches what the
// plug-in holds.
#ifndef AIFF_BENCH_INPROCESS_SUPPORT_H
#define AIFF_BENCH_INPROCESS_SUPPORT_H

#include <cstdint>
#include <string>

#include "host.h"

namespace aiffbench {

// The plug-in's entry point, loaded once: $AIFF_PLUGIN if set, else the
// library this program was built with. Null with `error` in words.
FilterMainProc pluginEntry(std::string& error);

// Time spent inside FilterMain, and the part of it spent back in the host's
// exchangePixels; the difference is the plug-in's own share. A planar read
// leaves its rows in the block for the host to take after the call: those
// takes are the host's exchange too (takeNanos, outside FilterMain).
struct PluginClock {
  uint64_t callNanos = 0;
  uint64_t exchangeNanos = 0;
  uint64_t takeNanos = 0;
  uint64_t calls = 0;
  uint64_t exchanges = 0;
  double pluginSeconds() const { return static_cast<double>(callNanos - exchangeNanos) * 1e-9; }
  double hostExchangeSeconds() const { return static_cast<double>(exchangeNanos + takeNanos) * 1e-9; }
};

// A read's watch that times the host's takes made outside the plug-in's
// calls into `clock` (those inside are timed as exchanges already).
aiffhost::ReadWatch timedTakes(PluginClock& clock);

// An entry point to hand to the host library instead of the plug-in's: it
// forwards every call to `real` and accumulates into `clock`, routing the
// plug-in's exchangePixels calls through a timer on the way. One clock at a
// time per process (host functions carry no context).
FilterMainProc timedEntry(FilterMainProc real, PluginClock& clock);

// A PAM file (P7, DEPTH 3 or 4, MAXVAL 255 or 65535) as a host document:
// rgb or rgb16 with host samples (s * 32768 + 32767) / 65535, alpha channel
// 3 with four channels. False with `error`.
bool readPam(const std::string& path, aiffhost::Image& out, std::string& error);

// What a run through a pixel-less host saw.
struct StreamOutcome {
  int16_t result = 0;
  int16_t failedSelector = -1;
  std::string hostError;     // the host stopped the operation itself
  aiffhost::Ledger ledger;   // peakBytes: the most the plug-in ever held
  int16_t mode = 0;
  int32_t width = 0, height = 0, channels = 0;
  uint64_t samplesMoved = 0;  // samples handed over by exchanges and steps
  uint64_t exchanges = 0;
  int32_t continueCalls = 0;
};

// Reads `path` through the plug-in with a host that takes the description
// but stores no pixels: every block the plug-in hands over is checked (its
// area inside the image, every byte its layout reaches inside one buffer
// the plug-in holds), counted and dropped. The ledger is that of the host
// library's services.
StreamOutcome readToSink(FilterMainProc entry, const std::string& path);

// Saves a document of `geometry` (mode, size, channels, alpha; no pixels)
// to `path` through options, estimate and write, synthesising every block
// the plug-in asks for (after the same checks): sample (x, y, host
// channel) of a pattern that is flat over 32 x 32 squares, so the tiles
// code small.
StreamOutcome writeFromSource(FilterMainProc entry, const aiffhost::Image& geometry,
                              const std::string& path);

// Writes a 24-plane ByteRun1 "FORM" "ILBM" of width x height (each at most
// 32767) without holding it in memory: bands of flat plane rows, so that the
// body codes small. False with `error`.
bool writeLargePlanarIlbm(const std::string& path, uint16_t width, uint16_t height,
                          std::string& error);

// Seconds a plain memcpy of `bytes` takes on this machine now (median of
// several copies between two touched buffers); measured at each call, so
// that a ratio compares figures taken under the same load.
double memcpySeconds(size_t bytes);

// The same copy into memory taken fresh the way the host takes a new
// image (pages the system zeroes as they are first written), timed with the
// taking: what a read's exchange pays at the least, since its image is new.
double freshMemcpySeconds(size_t bytes);

// A scratch directory for output files: under /dev/shm when there is one
// (tmpfs), else the system's temporary directory. Created on first use.
std::string scratchDirectory();

}  // namespace aiffbench

#endif  // AIFF_BENCH_INPROCESS_SUPPORT_H

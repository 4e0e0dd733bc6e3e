// Running peer tools in a temporary directory and reading the Netpbm files
// they and iffhost write, as plain RGB for comparison.
#ifndef AIFF_TESTS_PEERS_PLANAR_PEER_SUPPORT_H
#define AIFF_TESTS_PEERS_PLANAR_PEER_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace planarpeers {

using testsupport::ScratchDir;

// True when `program` is on the PATH.
inline bool haveProgram(const std::string& program) {
  std::string cmd = "command -v " + program + " > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command line; true when it exits with 0.
inline bool run(const std::string& commandLine) {
  return std::system((commandLine + " 2> /dev/null").c_str()) == 0;
}

inline std::string shellQuoted(const std::string& path) { return "'" + path + "'"; }

// A decoded Netpbm picture (P4, P5, P6 or P7) as 8-bit RGB, or RGBA for a
// four-channel PAM.
struct Rgb {
  int width = 0, height = 0;
  int channels = 3;
  std::vector<uint8_t> pixels;  // r, g, b (, a) per pixel
  std::string error;            // why it could not be read
  std::string tupleType;        // PAM only
  int depth = 0, maxval = 0;
};

namespace detail {

inline std::string token(std::istream& in) {
  std::string t;
  while (in && t.empty()) {
    int c = in.peek();
    if (c == '#') {
      std::string line;
      std::getline(in, line);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      while (in && !std::isspace(in.peek()) && in.peek() != EOF) t += char(in.get());
    }
  }
  return t;
}

}  // namespace detail

// A binary Netpbm header (P4 to P7), read up to the raster's first byte;
// an empty magic for anything else.
struct NetpbmHeader {
  std::string magic, tupleType;
  int width = 0, height = 0, depth = 0, maxval = 0;
};

inline NetpbmHeader readNetpbmHeader(std::istream& in) {
  NetpbmHeader h;
  h.magic = detail::token(in);
  if (h.magic == "P7") {
    for (std::string key = detail::token(in); in && key != "ENDHDR"; key = detail::token(in)) {
      if (key == "WIDTH") h.width = std::stoi(detail::token(in));
      else if (key == "HEIGHT") h.height = std::stoi(detail::token(in));
      else if (key == "DEPTH") h.depth = std::stoi(detail::token(in));
      else if (key == "MAXVAL") h.maxval = std::stoi(detail::token(in));
      else if (key == "TUPLTYPE") h.tupleType = detail::token(in);
    }
  } else if (h.magic == "P4" || h.magic == "P5" || h.magic == "P6") {
    h.width = std::stoi(detail::token(in));
    h.height = std::stoi(detail::token(in));
    h.maxval = h.magic == "P4" ? 1 : std::stoi(detail::token(in));
    h.depth = h.magic == "P6" ? 3 : 1;
  } else {
    h.magic.clear();
    return h;
  }
  in.get();  // the single white-space byte before the raster
  return h;
}

inline Rgb readNetpbm(const std::string& path) {
  Rgb out;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.error = "cannot open " + path;
    return out;
  }
  const NetpbmHeader h = readNetpbmHeader(in);
  if (h.magic.empty()) {
    out.error = "not a Netpbm file: " + path;
    return out;
  }
  const std::string& magic = h.magic;
  out.width = h.width, out.height = h.height, out.depth = h.depth, out.maxval = h.maxval;
  out.tupleType = h.tupleType;
  std::vector<uint8_t> raster((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t n = size_t(out.width) * size_t(out.height);
  out.pixels.resize(n * 3);
  if (magic == "P4") {
    size_t rowBytes = (size_t(out.width) + 7) / 8;
    if (raster.size() < rowBytes * out.height) {
      out.error = "short raster";
      return out;
    }
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        bool black = (raster[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
        for (int k = 0; k < 3; ++k) out.pixels[(size_t(y) * out.width + x) * 3 + k] = black ? 0 : 255;
      }
    return out;
  }
  if (out.maxval > 255 || (out.depth != 1 && out.depth != 3 && out.depth != 4)) {
    out.error = "unsupported depth or maxval";
    return out;
  }
  if (raster.size() < n * size_t(out.depth)) {
    out.error = "short raster";
    return out;
  }
  out.channels = out.depth == 4 ? 4 : 3;
  out.pixels.resize(n * out.channels);
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < out.channels; ++k) {
      uint32_t v = raster[i * out.depth + (out.depth == 1 ? 0 : k)];
      // A bitmap PAM has 0 black and 1 white.
      if (out.maxval == 1) v *= 255;
      out.pixels[i * out.channels + k] = uint8_t(v);
    }
  return out;
}

// Where two RGB pictures first differ, in words; empty when they are equal.
inline std::string firstDifference(const Rgb& ours, const Rgb& theirs) {
  if (!ours.error.empty()) return "ours: " + ours.error;
  if (!theirs.error.empty()) return "peer: " + theirs.error;
  if (ours.width != theirs.width || ours.height != theirs.height || ours.channels != theirs.channels) {
    std::ostringstream s;
    s << "size " << ours.width << "x" << ours.height << "x" << ours.channels << " against "
      << theirs.width << "x" << theirs.height << "x" << theirs.channels;
    return s.str();
  }
  for (size_t i = 0; i < ours.pixels.size(); ++i)
    if (ours.pixels[i] != theirs.pixels[i]) {
      size_t p = i / size_t(ours.channels);
      std::ostringstream s;
      s << "pixel (" << p % ours.width << ", " << p / ours.width << ") channel " << i % ours.channels << ": "
        << int(ours.pixels[i]) << " against " << int(theirs.pixels[i]);
      return s.str();
    }
  return "";
}

}  // namespace planarpeers

#endif  // AIFF_TESTS_PEERS_PLANAR_PEER_SUPPORT_H

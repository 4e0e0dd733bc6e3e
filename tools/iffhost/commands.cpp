// iffhost's commands: each loads the plug-in, runs one operation through the
// host library and reports in words.
#include "commands.h"

#include <cstdio>

#include "host.h"
#include "image_files.h"
#include "plugin_loader.h"
#include "progress.h"
#include "temp_file.h"

namespace iffhost {

namespace {

constexpr int kFailure = 1, kUsage = 2;

// One line on stderr: the file, the problem in words, the code.
int report(const std::string& file, const std::string& words, int16_t code) {
  std::fprintf(stderr, "iffhost: %s: %s (%d)\n", file.c_str(), words.c_str(), code);
  return kFailure;
}

// Words for a failed operation: the host's own reason when it stopped the
// operation, else the words of the plug-in's result.
std::string wordsOf(const aiffhost::Outcome& out) {
  if (out.hostError.empty()) return aiffhost::resultText(out.result);
  if (out.result == aiffhost::kResultOutOfMemory) return out.hostError + "; raise it with --max-image-bytes";
  return out.hostError;
}

// What the host saw the plug-in do wrong during a successful operation.
void warn(const aiffhost::Outcome& out) {
  for (const std::string& p : out.ledger.problems) std::fprintf(stderr, "iffhost: warning: %s\n", p.c_str());
  if (out.unsetSamples)
    std::fprintf(stderr, "iffhost: warning: %llu samples of the image were never handed over\n",
                 static_cast<unsigned long long>(out.unsetSamples));
}

std::string pluginPathOf(const Arguments& args) {
  return args.pluginPath.empty() ? aiffhost::defaultPluginPath() : args.pluginPath;
}

bool load(const Arguments& args, aiffhost::LoadedPlugin& plugin) {
  std::string error;
  if (aiffhost::loadPlugin(pluginPathOf(args), plugin, error)) return true;
  std::fprintf(stderr, "iffhost: %s\n", error.c_str());
  return false;
}

const char* modeName(int16_t mode) {
  switch (mode) {
    case kModeBitmap: return "bitmap";
    case kModeGrayscale: return "grayscale";
    case kModeIndexed: return "indexed";
    case kModeRgb16: return "rgb16";
    default: return "rgb";
  }
}

// The document limits the plug-in registers: its colour modes and its
// largest rows and columns.
bool pluginAccepts(const aiffhost::Pipl& pipl, const aiffhost::Image& image, std::string& why) {
  for (const aiffhost::PiplProperty& p : pipl.properties) {
    if (p.key == "mode" && p.data.size() >= 2) {
      const int mask = p.data[0] << 8 | p.data[1];
      if (image.mode < 0 || image.mode > 15 || !(mask & (1 << (15 - image.mode)))) {
        why = std::string("the plug-in does not save ") + modeName(image.mode) + " documents";
        return false;
      }
    }
    if (p.key == "mxsz" && p.data.size() == 4) {
      const int rows = p.data[0] | p.data[1] << 8, columns = p.data[2] | p.data[3] << 8;
      if (image.height > rows || image.width > columns) {
        why = "a document of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " pixels is larger than the plug-in's largest, " + std::to_string(columns) + " x " +
              std::to_string(rows);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

int runPipl(const Arguments& args) {
  const std::string path = args.operands.empty() ? pluginPathOf(args) : args.operands[0];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!aiffhost::readPiplBytes(path, bytes, error)) {
    std::fprintf(stderr, "iffhost: %s\n", error.c_str());
    return kFailure;
  }
  aiffhost::Pipl pipl;
  if (!aiffhost::parsePipl(bytes, pipl, error)) {
    std::fprintf(stderr, "iffhost: %s: malformed registration resource: %s\n", path.c_str(), error.c_str());
    return kFailure;
  }
  std::printf("%s\n", path.c_str());
  for (const std::string& line : aiffhost::describePipl(pipl)) std::printf("%s\n", line.c_str());
  std::string entry;
  if (!aiffhost::checkPipl(pipl, entry, error)) {
    std::fflush(stdout);
    std::fprintf(stderr, "iffhost: %s: %s\n", path.c_str(), error.c_str());
    return kFailure;
  }
  return 0;
}

int runInfo(const Arguments& args) {
  aiffhost::LoadedPlugin plugin;
  if (!load(args, plugin)) return kFailure;
  const std::string& file = args.operands[0];
  aiffhost::ReadOptions options;
  options.headerOnly = true;
  const aiffhost::Outcome out = aiffhost::readPath(plugin.entry, file, options);
  if (out.result != 0) return report(file, wordsOf(out), out.result);
  const aiffhost::Image& im = out.image;
  std::printf("width: %d\nheight: %d\nmode: %s\nchannels: %d\nbits: %d\n", im.width, im.height, modeName(im.mode),
              im.channels, im.bitsPerSample());
  if (im.alphaChannel < 0)
    std::printf("alpha: none\n");
  else
    std::printf("alpha: %d\n", im.alphaChannel);
  std::printf("resolution: %.4f %.4f\n", im.resolutionX / 65536.0, im.resolutionY / 65536.0);
  return 0;
}

int runRead(const Arguments& args) {
  const std::string& file = args.operands[0];
  const std::string& outPath = args.operands[1];
  const ImageFormat format = formatOfPath(outPath);
  if (format == ImageFormat::unknown) {
    std::fprintf(stderr, "iffhost: %s: cannot save this type; use .png .pam .ppm .pgm or .pbm\n", outPath.c_str());
    return kUsage;
  }
  aiffhost::LoadedPlugin plugin;
  if (!load(args, plugin)) return kFailure;

  ProgressBar bar(args.quiet);
  aiffhost::ReadOptions options;
  options.imageLimit = static_cast<size_t>(args.maxImageBytes);
  options.onProgress = [&bar](int32_t done, int32_t total) { bar.update(done, total); };
  const aiffhost::Outcome out = aiffhost::readPath(plugin.entry, file, options);
  bar.clear();
  if (out.result != 0) return report(file, wordsOf(out), out.result);

  std::string error;
  TempFile temp(outPath, error);
  if (temp.path().empty()) return report(outPath, error, aiffhost::kResultIO);
  FileError saveError;
  if (!saveImage(out.image, temp.path(), format, saveError)) return report(outPath, saveError.words, saveError.code);
  if (!temp.commit(error)) return report(outPath, error, aiffhost::kResultIO);
  warn(out);
  return 0;
}

int runWrite(const Arguments& args) {
  const std::string& in = args.operands[0];
  const std::string& outPath = args.operands[1];
  aiffhost::Image document;
  FileError loadError;
  if (!loadImage(in, args.maxImageBytes, document, loadError)) return report(in, loadError.words, loadError.code);
  aiffhost::LoadedPlugin plugin;
  if (!load(args, plugin)) return kFailure;
  std::string why;
  if (!pluginAccepts(plugin.pipl, document, why)) return report(in, why, aiffhost::kResultBadParameters);

  std::string error;
  TempFile temp(outPath, error);
  if (temp.path().empty()) return report(outPath, error, aiffhost::kResultIO);
  ProgressBar bar(args.quiet);
  aiffhost::WriteOptions options;
  options.onProgress = [&bar](int32_t done, int32_t total) { bar.update(done, total); };
  const aiffhost::WriteOutcome out = aiffhost::writePath(plugin.entry, document, temp.path(), options);
  bar.clear();
  if (out.result != 0) return report(outPath, wordsOf(out), out.result);
  if (!temp.commit(error)) return report(outPath, error, aiffhost::kResultIO);
  warn(out);
  return 0;
}

int runEstimate(const Arguments& args) {
  const std::string& in = args.operands[0];
  aiffhost::Image document;
  FileError loadError;
  if (!loadImage(in, args.maxImageBytes, document, loadError)) return report(in, loadError.words, loadError.code);
  aiffhost::LoadedPlugin plugin;
  if (!load(args, plugin)) return kFailure;
  const aiffhost::WriteOutcome out = aiffhost::estimateOnly(plugin.entry, document, aiffhost::WriteOptions{});
  if (out.result != 0) return report(in, wordsOf(out), out.result);
  std::printf("low: %d\nhigh: %d\n", out.estimateLow, out.estimateHigh);
  return 0;
}

}  // namespace iffhost

// iffhost's commands: each loads the plug-in, runs one operation through the
// host library and reports in words.
#include "commands.h"

#include <cstdio>

#include "host.h"
#include "image_files.h"
#include "plugin_loader.h"
#include "plugin_search.h"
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

// --plugin PATH, else the search of plugin_search.h from iffhost's own
// folder; empty with `error` when nothing is found.
std::string pluginPathOf(const Arguments& args, std::string& error) {
  if (!args.pluginPath.empty()) return args.pluginPath;
  return aiffhost::findPlugin(aiffhost::programDirectory(), AIFF_PLUGIN_FOLDER_FROM_PROGRAM, error);
}

bool load(const Arguments& args, aiffhost::LoadedPlugin& plugin) {
  std::string error;
  const std::string path = pluginPathOf(args, error);
  if (!path.empty() && aiffhost::loadPlugin(path, plugin, error)) return true;
  std::fprintf(stderr, "iffhost: %s\n", error.c_str());
  return false;
}

// Unloads the plug-in when a command ends.
struct PluginScope {
  aiffhost::LoadedPlugin plugin;
  ~PluginScope() { aiffhost::unloadPlugin(plugin); }
};

}  // namespace

int runPipl(const Arguments& args) {
  std::string error;
  const std::string path = args.operands.empty() ? pluginPathOf(args, error) : args.operands[0];
  if (path.empty()) {
    std::fprintf(stderr, "iffhost: %s\n", error.c_str());
    return kFailure;
  }
  std::vector<uint8_t> bytes;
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
  PluginScope scope;
  if (!load(args, scope.plugin)) return kFailure;
  const std::string& file = args.operands[0];
  aiffhost::ReadOptions options;
  options.headerOnly = true;
  const aiffhost::Outcome out = aiffhost::readPath(scope.plugin.entry, file, options);
  if (out.result != 0) return report(file, wordsOf(out), out.result);
  const aiffhost::Image& im = out.image;
  std::printf("width: %d\nheight: %d\nmode: %s\nchannels: %d\nbits: %d\n", im.width, im.height, aiffhost::modeName(im.mode),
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
  PluginScope scope;
  if (!load(args, scope.plugin)) return kFailure;

  ProgressBar bar(args.quiet);
  aiffhost::ReadOptions options;
  options.imageLimit = static_cast<size_t>(args.maxImageBytes);
  options.onProgress = [&bar](int32_t done, int32_t total) { bar.update(done, total); };
  const aiffhost::Outcome out = aiffhost::readPath(scope.plugin.entry, file, options);
  bar.clear();
  if (out.result != 0) return report(file, wordsOf(out), out.result);

  std::string error;
  aiffhost::TempFile temp(outPath, error);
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
  PluginScope scope;
  if (!load(args, scope.plugin)) return kFailure;
  std::string why;
  if (!aiffhost::pluginAccepts(scope.plugin.pipl, document, why)) return report(in, why, aiffhost::kResultBadParameters);

  std::string error;
  aiffhost::TempFile temp(outPath, error);
  if (temp.path().empty()) return report(outPath, error, aiffhost::kResultIO);
  ProgressBar bar(args.quiet);
  aiffhost::WriteOptions options;
  options.onProgress = [&bar](int32_t done, int32_t total) { bar.update(done, total); };
  const aiffhost::WriteOutcome out = aiffhost::writePath(scope.plugin.entry, document, temp.path(), options);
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
  PluginScope scope;
  if (!load(args, scope.plugin)) return kFailure;
  const aiffhost::WriteOutcome out = aiffhost::estimateOnly(scope.plugin.entry, document, aiffhost::WriteOptions{});
  if (out.result != 0) return report(in, wordsOf(out), out.result);
  std::printf("low: %d\nhigh: %d\n", out.estimateLow, out.estimateHigh);
  return 0;
}

}  // namespace iffhost

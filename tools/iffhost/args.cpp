// Parsing iffhost's command line (see args.h).
#include "args.h"

#include <cctype>

namespace iffhost {

namespace {

struct CommandShape {
  const char* name;
  size_t least, most;
  const char* operands;
};

constexpr CommandShape kCommands[] = {
    {"pipl", 0, 1, "[PLUGIN]"},
    {"info", 1, 1, "FILE"},
    {"read", 2, 2, "FILE OUT"},
    {"write", 2, 2, "IN OUT.iff"},
    {"estimate", 1, 1, "IN"},
};

// A byte count: digits with an optional K, M or G (powers of 1024).
bool parseBytes(const std::string& text, uint64_t& out) {
  if (text.empty()) return false;
  uint64_t v = 0;
  size_t i = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return false;
  int shift = 0;
  if (i < text.size()) {
    switch (std::toupper(static_cast<unsigned char>(text[i]))) {
      case 'K': shift = 10; break;
      case 'M': shift = 20; break;
      case 'G': shift = 30; break;
      default: return false;
    }
    if (++i != text.size()) return false;
  }
  if (shift && v > (UINT64_MAX >> shift)) return false;
  out = v << shift;
  return true;
}

}  // namespace

const char* usageText() {
  return "usage: iffhost [OPTIONS] COMMAND ...\n"
         "\n"
         "Opens and saves IFF images through the AIFF plug-in, loaded at run time.\n"
         "\n"
         "commands:\n"
         "  pipl [PLUGIN]         print the plug-in's registration properties\n"
         "  info FILE             print the image's size, mode, channels, bits, alpha\n"
         "                        and resolution\n"
         "  read FILE OUT         open FILE and save it as OUT (.png .pam .ppm .pgm .pbm)\n"
         "  write IN OUT.iff      save IN (.png .pam .ppm .pgm .pbm) as a tiled IFF file\n"
         "  estimate IN           print the plug-in's size estimates for saving IN\n"
         "\n"
         "options:\n"
         "  --plugin PATH         the plug-in library (default: $AIFF_PLUGIN, else\n"
         "                        aiff.so beside iffhost, else the installed one)\n"
         "  --quiet               no progress bar\n"
         "  --max-image-bytes N   largest image held in memory (default 1G; K, M, G\n"
         "                        suffixes are powers of 1024)\n"
         "  --help                this text\n"
         "\n"
         "Exit status: 0 on success, 1 on failure, 2 for a bad command line.\n";
}

bool parseArguments(int argc, char** argv, Arguments& out, std::string& error) {
  out = Arguments{};
  std::vector<std::string> words;
  bool optionsDone = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (optionsDone || a.size() < 2 || a[0] != '-' || a[1] != '-') {
      words.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsDone = true;
    } else if (a == "--help") {
      out.help = true;
    } else if (a == "--quiet") {
      out.quiet = true;
    } else if (a == "--plugin" || a == "--max-image-bytes") {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      const std::string value = argv[++i];
      if (a == "--plugin") {
        out.pluginPath = value;
      } else if (!parseBytes(value, out.maxImageBytes)) {
        error = "--max-image-bytes: not a byte count: " + value;
        return false;
      }
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (out.help) return true;
  if (words.empty()) {
    error = "no command";
    return false;
  }
  out.command = words[0];
  out.operands.assign(words.begin() + 1, words.end());
  for (const CommandShape& c : kCommands) {
    if (out.command != c.name) continue;
    if (out.operands.size() < c.least || out.operands.size() > c.most) {
      error = std::string("usage: iffhost ") + c.name + " " + c.operands;
      return false;
    }
    return true;
  }
  error = "unknown command " + out.command;
  return false;
}

}  // namespace iffhost

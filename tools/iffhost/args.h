// iffhost's command line.
//
//   iffhost [--plugin PATH] [--quiet] [--max-image-bytes N] COMMAND OPERAND...
//
// Options may stand anywhere; "--" ends them.
#ifndef AIFF_TOOLS_IFFHOST_ARGS_H
#define AIFF_TOOLS_IFFHOST_ARGS_H

#include <cstdint>
#include <string>
#include <vector>

namespace iffhost {

struct Arguments {
  std::string command;                // pipl, info, read, write, estimate; empty with --help
  std::vector<std::string> operands;  // after the command
  std::string pluginPath;             // empty: beside the program
  bool quiet = false;
  bool help = false;
  uint64_t maxImageBytes = uint64_t{1} << 30;
};

// Parses argv; false with `error` for an unknown option or command, a bad
// number or the wrong count of operands.
bool parseArguments(int argc, char** argv, Arguments& out, std::string& error);

// The --help text.
const char* usageText();

}  // namespace iffhost

#endif  // AIFF_TOOLS_IFFHOST_ARGS_H

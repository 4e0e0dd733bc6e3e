// iffhost: a command-line host for the AIFF file-format plug-in. It loads
// the plug-in library at run time and drives it as an image application
// does; see `iffhost --help`.
#include <cstdio>

#include "args.h"
#include "cleanup_on_signal.h"
#include "commands.h"

int main(int argc, char** argv) {
  iffhost::Arguments args;
  std::string error;
  if (!iffhost::parseArguments(argc, argv, args, error)) {
    std::fprintf(stderr, "iffhost: %s\ntry 'iffhost --help'\n", error.c_str());
    return 2;
  }
  if (args.help) {
    std::fputs(iffhost::usageText(), stdout);
    return 0;
  }
  if (args.version) return iffhost::runVersion(args);
  iffhost::removeTemporariesOnSignal();
  if (args.command == "pipl") return iffhost::runPipl(args);
  if (args.command == "info") return iffhost::runInfo(args);
  if (args.command == "read") return iffhost::runRead(args);
  if (args.command == "write") return iffhost::runWrite(args);
  return iffhost::runEstimate(args);
}

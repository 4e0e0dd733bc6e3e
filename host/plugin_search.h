// Where a program or library finds the plug-in when it is not given a path:
//
//   1. $AIFF_PLUGIN, a file (used alone when set: a wrong setting is an
//      error, not a reason to load some other plug-in);
//   2. aiff.so (aiff.dll) beside the program or library itself;
//   3. the installed plug-in folder, found relative to the program or
//      library (../lib/aiff/ from bin/, aiff/ from lib/), so that a prefix
//      moved elsewhere still works.
#ifndef AIFF_HOST_PLUGIN_SEARCH_H
#define AIFF_HOST_PLUGIN_SEARCH_H

#include <string>

namespace aiffhost {

// The plug-in library's file name on this system.
const char* pluginFileName();

// The folder of the running program, or of the loaded module (shared
// library or executable) that holds `address`; empty when unknown.
std::string programDirectory();
std::string moduleDirectory(const void* address);

#ifndef _WIN32
// The running program's file, its links resolved, as found by
// programDirectory(); and the same asked of /proc/self/exe, the slower
// reference.
std::string programFile();
std::string programFileByProc();
#endif

// Searches in the order above from `ownDirectory`; `installedFolder` is the
// plug-in folder relative to it ("../lib/aiff"). The path found, or empty
// with `error` naming the places tried.
std::string findPlugin(const std::string& ownDirectory, const std::string& installedFolder,
                       std::string& error);

}  // namespace aiffhost

#endif  // AIFF_HOST_PLUGIN_SEARCH_H

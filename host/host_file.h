// The file the host opens for the plug-in, as the 32-bit number that goes
// into fileRef: a POSIX descriptor here, a Windows HANDLE on Windows. The one
// place that knows which.
#ifndef AIFF_HOST_HOST_FILE_H
#define AIFF_HOST_HOST_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace aiffhost {

constexpr int32_t kNoFile = -1;

// Opens an existing file for reading; kNoFile with `error` in words.
int32_t openFileForRead(const std::string& path, std::string& error);
// Creates or truncates a file for reading and writing; kNoFile with `error`.
int32_t openFileForWrite(const std::string& path, std::string& error);
// An anonymous file holding a copy of `size` bytes, positioned at its
// start, for a plug-in that reads files: a memory file (memfd) on Linux, a
// temporary file deleted on close on Windows. kNoFile with `error`.
int32_t openMemoryFile(const void* data, size_t size, std::string& error);
void closeFile(int32_t fileRef);

// The file's size in bytes, -1 when it cannot be told (a pipe).
int64_t fileSize(int32_t fileRef);
// Whether the file system holding `path` (a file or folder) has next to no
// room left for this user: the cause of a failed write, whatever code the
// writer gave it.
bool fileSystemIsFull(const std::string& path);
// Reads `count` bytes at `offset` without moving the file position; false
// unless all of them were read.
bool readAt(int32_t fileRef, uint64_t offset, void* bytes, size_t count);

}  // namespace aiffhost

#endif  // AIFF_HOST_HOST_FILE_H

// Finding a named section in an ELF64 little-endian file, held in memory or
// read piece by piece, without loading or running it.
#ifndef AIFF_HOST_ELF_SECTION_H
#define AIFF_HOST_ELF_SECTION_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace aiffhost {

// Copies the contents of section `name` into `out`. False with `error` when
// the file is not ELF64 little-endian, its headers reach outside the file,
// or it has no such section. Every offset is checked against the file size.
bool findElfSection(std::span<const uint8_t> file, const std::string& name,
                    std::vector<uint8_t>& out, std::string& error);
// The same on a file's `size` bytes at `file` (a mapped file, say).
bool findElfSection(const uint8_t* file, size_t size, const std::string& name, std::vector<uint8_t>& out,
                    std::string& error);

// Puts the `size` bytes at `offset` of the file into `out`; false when they
// cannot all be read. Asked only for bytes inside the file's size.
using ElfFileRead = std::function<bool(uint64_t offset, size_t size, std::vector<uint8_t>& out)>;
// The same on a file of `fileSize` bytes that `read` fetches from: it asks
// for the file header, the section headers, the name table and the section,
// nothing else.
bool findElfSection(uint64_t fileSize, const ElfFileRead& read, const std::string& name,
                    std::vector<uint8_t>& out, std::string& error);

}  // namespace aiffhost

#endif  // AIFF_HOST_ELF_SECTION_H

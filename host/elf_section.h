// Finding a named section in an ELF64 little-endian file held in memory,
// without loading or running it.
#ifndef AIFF_HOST_ELF_SECTION_H
#define AIFF_HOST_ELF_SECTION_H

#include <cstdint>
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

}  // namespace aiffhost

#endif  // AIFF_HOST_ELF_SECTION_H

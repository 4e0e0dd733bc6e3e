// Just enough of an ELF64 little-endian reader for the library's tests: a
// section's bytes by name, and the names the dynamic symbol table defines.
// Every read is checked against the file's size; a malformed file gives
// false with a reason.
#ifndef AIFF_TESTS_RESOURCES_ELF_FILE_H
#define AIFF_TESTS_RESOURCES_ELF_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace elftest {

struct DynamicSymbol {
  std::string name;
  uint8_t type;     // STT_*
  uint8_t binding;  // STB_*
};

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

bool sectionBytes(const std::vector<uint8_t>& file, const std::string& name,
                  std::vector<uint8_t>& out, std::string& error);

// Symbols of .dynsym with a section of their own (not undefined), global or
// weak: what the library exports.
bool definedDynamicSymbols(const std::vector<uint8_t>& file, std::vector<DynamicSymbol>& out,
                           std::string& error);

}  // namespace elftest

#endif  // AIFF_TESTS_RESOURCES_ELF_FILE_H

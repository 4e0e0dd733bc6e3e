// The names the built library's dynamic symbol table defines, read with the
// host's own ELF section reader.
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

// Symbols of .dynsym with a section of their own (not undefined), global or
// weak: what the library exports. Names come from .dynstr.
bool definedDynamicSymbols(const std::vector<uint8_t>& file, std::vector<DynamicSymbol>& out,
                           std::string& error);

}  // namespace elftest

#endif  // AIFF_TESTS_RESOURCES_ELF_FILE_H

#include "resources/elf_file.h"

#if defined(__ELF__)

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "elf_section.h"

namespace elftest {

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool definedDynamicSymbols(const std::vector<uint8_t>& file, std::vector<DynamicSymbol>& out,
                           std::string& error) {
  std::vector<uint8_t> symbols, names;
  if (!aiffhost::findElfSection(file, ".dynsym", symbols, error) ||
      !aiffhost::findElfSection(file, ".dynstr", names, error))
    return false;
  for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
    Elf64_Sym symbol;
    std::memcpy(&symbol, symbols.data() + at, sizeof symbol);
    const uint8_t binding = ELF64_ST_BIND(symbol.st_info);
    if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK)) continue;
    if (symbol.st_name >= names.size()) {
      error = "symbol name past its table";
      return false;
    }
    std::string name;
    for (size_t n = symbol.st_name; n < names.size() && names[n] != 0; ++n)
      name.push_back(static_cast<char>(names[n]));
    out.push_back({name, static_cast<uint8_t>(ELF64_ST_TYPE(symbol.st_info)), binding});
  }
  return true;
}

}  // namespace elftest

#endif  // __ELF__

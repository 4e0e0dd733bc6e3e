#include "resources/elf_file.h"

#if defined(__ELF__)

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace elftest {

namespace {

template <typename T>
bool readAt(const std::vector<uint8_t>& file, uint64_t offset, T& out) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, file.data() + offset, sizeof(T));
  return true;
}

struct Sections {
  std::vector<Elf64_Shdr> headers;
  std::vector<std::string> names;
};

bool readSections(const std::vector<uint8_t>& file, Sections& out, std::string& error) {
  Elf64_Ehdr header;
  if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    error = "not a 64-bit little-endian ELF file";
    return false;
  }
  if (header.e_shentsize != sizeof(Elf64_Shdr)) {
    error = "unexpected section header size";
    return false;
  }
  for (uint16_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr section;
    if (!readAt(file, header.e_shoff + uint64_t{i} * sizeof(Elf64_Shdr), section)) {
      error = "section header past the end of the file";
      return false;
    }
    out.headers.push_back(section);
  }
  if (header.e_shstrndx >= out.headers.size()) {
    error = "no section name table";
    return false;
  }
  const Elf64_Shdr& names = out.headers[header.e_shstrndx];
  for (const Elf64_Shdr& section : out.headers) {
    std::string name;
    for (uint64_t at = names.sh_offset + section.sh_name;; ++at) {
      if (at >= file.size() || at >= names.sh_offset + names.sh_size) {
        error = "section name runs past its table";
        return false;
      }
      if (file[at] == 0) break;
      name.push_back(static_cast<char>(file[at]));
    }
    out.names.push_back(name);
  }
  return true;
}

bool contentsOf(const std::vector<uint8_t>& file, const Elf64_Shdr& section,
                std::vector<uint8_t>& out, std::string& error) {
  if (section.sh_type == SHT_NOBITS || section.sh_offset > file.size() ||
      file.size() - section.sh_offset < section.sh_size) {
    error = "section contents past the end of the file";
    return false;
  }
  out.assign(file.begin() + static_cast<std::ptrdiff_t>(section.sh_offset),
             file.begin() + static_cast<std::ptrdiff_t>(section.sh_offset + section.sh_size));
  return true;
}

}  // namespace

bool readFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool sectionBytes(const std::vector<uint8_t>& file, const std::string& name,
                  std::vector<uint8_t>& out, std::string& error) {
  Sections sections;
  if (!readSections(file, sections, error)) return false;
  for (size_t i = 0; i < sections.headers.size(); ++i)
    if (sections.names[i] == name) return contentsOf(file, sections.headers[i], out, error);
  error = "no section " + name;
  return false;
}

bool definedDynamicSymbols(const std::vector<uint8_t>& file, std::vector<DynamicSymbol>& out,
                           std::string& error) {
  Sections sections;
  if (!readSections(file, sections, error)) return false;
  for (const Elf64_Shdr& section : sections.headers) {
    if (section.sh_type != SHT_DYNSYM) continue;
    if (section.sh_link >= sections.headers.size() || section.sh_entsize != sizeof(Elf64_Sym)) {
      error = "malformed dynamic symbol table";
      return false;
    }
    std::vector<uint8_t> symbols, names;
    if (!contentsOf(file, section, symbols, error) ||
        !contentsOf(file, sections.headers[section.sh_link], names, error))
      return false;
    for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.size(); at += sizeof(Elf64_Sym)) {
      Elf64_Sym symbol;
      std::memcpy(&symbol, symbols.data() + at, sizeof symbol);
      const uint8_t binding = ELF64_ST_BIND(symbol.st_info);
      if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK))
        continue;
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
  error = "no dynamic symbol table";
  return false;
}

}  // namespace elftest

#endif  // __ELF__

// ELF64 section lookup.
//
//   file header (64 bytes)            section header (64 bytes each)
//     +0   "\x7fELF"                    +0   sh_name    (offset in the name table)
//     +4   class 2 (64-bit)             +4   sh_type    (8 = NOBITS: no bytes in the file)
//     +5   data 1 (little-endian)       +24  sh_offset
//     +40  e_shoff                      +32  sh_size
//     +58  e_shentsize
//     +60  e_shnum
//     +62  e_shstrndx  (the section holding section names)
#include "elf_section.h"

#include <cstring>

namespace aiffhost {

namespace {

uint64_t le(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

struct Section {
  uint32_t nameOffset, type;
  uint64_t offset, size;
};

constexpr uint32_t kNoBits = 8;
constexpr uint64_t kFileHeaderBytes = 64, kSectionHeaderBytes = 64;

// True when [offset, offset + size) lies inside a file of `fileSize` bytes.
bool inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

}  // namespace

bool findElfSection(std::span<const uint8_t> file, const std::string& name,
                    std::vector<uint8_t>& out, std::string& error) {
  return findElfSection(file.data(), file.size(), name, out, error);
}

bool findElfSection(const uint8_t* f, size_t fileSize, const std::string& name, std::vector<uint8_t>& out,
                    std::string& error) {
  const ElfFileRead fromMemory = [f](uint64_t offset, size_t size, std::vector<uint8_t>& bytes) {
    bytes.assign(f + offset, f + offset + size);
    return true;
  };
  return findElfSection(fileSize, fromMemory, name, out, error);
}

bool findElfSection(uint64_t fileSize, const ElfFileRead& read, const std::string& name,
                    std::vector<uint8_t>& out, std::string& error) {
  std::vector<uint8_t> header;
  if (fileSize < kFileHeaderBytes || !read(0, kFileHeaderBytes, header) ||
      std::memcmp(header.data(), "\x7f" "ELF", 4) != 0) {
    error = "not an ELF file";
    return false;
  }
  const uint8_t* f = header.data();
  if (f[4] != 2 || f[5] != 1) {
    error = "not a 64-bit little-endian ELF file";
    return false;
  }
  const uint64_t shoff = le(f + 40, 8);
  const uint64_t entrySize = le(f + 58, 2), count = le(f + 60, 2), namesIndex = le(f + 62, 2);
  std::vector<uint8_t> headers;
  if (count == 0 || entrySize < kSectionHeaderBytes || namesIndex >= count ||
      !inside(shoff, count * entrySize, fileSize) || !read(shoff, static_cast<size_t>(count * entrySize), headers)) {
    error = "the ELF section headers are missing or reach outside the file";
    return false;
  }
  auto section = [&](uint64_t i) {
    const uint8_t* h = headers.data() + i * entrySize;
    return Section{static_cast<uint32_t>(le(h, 4)), static_cast<uint32_t>(le(h + 4, 4)), le(h + 24, 8),
                   le(h + 32, 8)};
  };
  const Section names = section(namesIndex);
  std::vector<uint8_t> nameTable;
  if (names.type == kNoBits || !inside(names.offset, names.size, fileSize) ||
      !read(names.offset, static_cast<size_t>(names.size), nameTable)) {
    error = "the ELF section name table reaches outside the file";
    return false;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const Section s = section(i);
    if (s.nameOffset >= names.size) continue;
    const char* start = reinterpret_cast<const char*>(nameTable.data() + s.nameOffset);
    const size_t room = static_cast<size_t>(names.size - s.nameOffset);
    if (strnlen(start, room) != name.size() || std::memcmp(start, name.data(), name.size()) != 0) continue;
    if (s.type == kNoBits || !inside(s.offset, s.size, fileSize) || !read(s.offset, static_cast<size_t>(s.size), out)) {
      error = "section " + name + " reaches outside the file";
      return false;
    }
    return true;
  }
  error = "no section " + name;
  return false;
}

}  // namespace aiffhost

// The plug-in's registration property list ("PIPL"), decoded and described.
//
// All integers little-endian:
//
//   +0  int16  1
//   +2  int32  0
//   +6  int32  property count
//   +10 properties, one after another:
//         vendor  4 bytes  \  four-character codes stored as a little-endian
//         key     4 bytes  /  32-bit number: characters in reverse ("dnik")
//         id      int32    0
//         length  int32    bytes of data proper
//         data    length bytes, then zero bytes up to a multiple of 4
//
// Codes inside the data (kinds, file types, creators) are stored reversed
// the same way; extension codes ("iff ") are stored in reading order.
#include <cstdio>

#include "host.h"
#include "plugin_loader.h"

namespace aiffhost {

namespace {

uint32_t le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A code stored reversed, in reading order.
std::string reversedCode(const uint8_t* p) { return {char(p[3]), char(p[2]), char(p[1]), char(p[0])}; }
std::string plainCode(const uint8_t* p) { return {char(p[0]), char(p[1]), char(p[2]), char(p[3])}; }

constexpr size_t kHeaderBytes = 10;
constexpr size_t kPropertyHeadBytes = 16;

}  // namespace

bool parsePipl(std::span<const uint8_t> bytes, Pipl& out, std::string& error) {
  out = Pipl{};
  if (bytes.size() < kHeaderBytes) {
    error = "truncated: " + std::to_string(bytes.size()) + " bytes, shorter than the 10-byte header";
    return false;
  }
  out.version = le16(bytes.data());
  out.reserved = le32(bytes.data() + 2);
  const uint32_t count = le32(bytes.data() + 6);
  if (out.version != 1) {
    error = "version " + std::to_string(out.version) + " (expected 1)";
    return false;
  }
  size_t at = kHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    const std::string which = "property " + std::to_string(i + 1) + " of " + std::to_string(count);
    if (bytes.size() - at < kPropertyHeadBytes) {
      error = "truncated: " + which + " is cut short";
      return false;
    }
    PiplProperty prop;
    prop.vendor = reversedCode(&bytes[at]);
    prop.key = reversedCode(&bytes[at + 4]);
    prop.id = le32(&bytes[at + 8]);
    const uint32_t length = le32(&bytes[at + 12]);
    at += kPropertyHeadBytes;
    const uint64_t padded = (uint64_t{length} + 3) & ~uint64_t{3};
    if (padded > bytes.size() - at) {
      error = "truncated: " + which + " ('" + prop.key + "') has " + std::to_string(length) +
              " bytes of data, more than remain";
      return false;
    }
    prop.data.assign(bytes.begin() + static_cast<ptrdiff_t>(at),
                     bytes.begin() + static_cast<ptrdiff_t>(at + length));
    for (size_t k = at + length; k < at + padded; ++k)
      if (bytes[k] != 0) {
        error = "bad padding: " + which + " ('" + prop.key + "') is padded with a nonzero byte";
        return false;
      }
    at += static_cast<size_t>(padded);
    out.properties.push_back(std::move(prop));
  }
  if (at != bytes.size()) {
    error = "count mismatch: " + std::to_string(bytes.size() - at) + " bytes follow the " +
            std::to_string(count) + " properties the header counts";
    return false;
  }
  return true;
}

namespace {

// A mode the property list names, or null for a number of no known mode.
const char* knownModeName(int mode) {
  switch (mode) {
    case 0: return "bitmap";
    case 1: return "grayscale";
    case 2: return "indexed";
    case 3: return "rgb";
    case 11: return "rgb16";
    default: return nullptr;
  }
}

std::string modeText(int mode) {
  const char* name = knownModeName(mode);
  return name ? name : "mode " + std::to_string(mode);
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::string extension(const uint8_t* p) {
  std::string e = plainCode(p);
  while (!e.empty() && e.back() == ' ') e.pop_back();
  return "." + e;
}

std::string hexBytes(std::span<const uint8_t> d) {
  std::string s;
  char two[4];
  for (uint8_t b : d) {
    std::snprintf(two, sizeof two, "%02x", b);
    if (!s.empty()) s += ' ';
    s += two;
  }
  return s.empty() ? "(empty)" : s;
}

// (file type, creator) pairs, 8 bytes each.
std::string typePairs(std::span<const uint8_t> d) {
  std::string s;
  for (size_t i = 0; i + 8 <= d.size(); i += 8) {
    if (!s.empty()) s += ", ";
    s += quoted(reversedCode(&d[i])) + " (creator " + quoted(reversedCode(&d[i + 4])) + ")";
  }
  return s;
}

std::string extensions(std::span<const uint8_t> d) {
  std::string s;
  for (size_t i = 0; i + 4 <= d.size(); i += 4) {
    if (!s.empty()) s += ", ";
    s += extension(&d[i]);
  }
  return s;
}

std::string u32(std::span<const uint8_t> d) { return std::to_string(le32(d.data())); }

// The words for one property, or an empty string when its data has not the
// shape its key calls for.
std::string describeData(const PiplProperty& p) {
  const std::vector<uint8_t>& d = p.data;
  const size_t n = d.size();
  const std::string& k = p.key;
  if (k == "kind" && n == 4) {
    const std::string kind = reversedCode(d.data());
    return "plug-in kind: " + quoted(kind) + (kind == "XQPR" ? " (file format)" : "");
  }
  if (k == "vers" && n == 4) {
    const uint32_t v = le32(d.data());
    return "version: " + std::to_string(v >> 16) + "." + std::to_string(v & 0xFFFF);
  }
  if (k == "prty" && n == 4) return "priority: " + u32(d);
  if (k == "host" && n == 4) return "host: " + quoted(reversedCode(d.data()));
  if (k == "name" && n >= 1 && size_t{d[0]} + 1 <= n)
    return "name: " + quoted(std::string(d.begin() + 1, d.begin() + 1 + d[0]));
  if (k == "mode" && n >= 2) {
    const int mask = d[0] << 8 | d[1];
    std::string s;
    for (int mode = 0; mode < 16; ++mode)
      if (mask & (1 << (15 - mode))) s += (s.empty() ? "" : ", ") + modeText(mode);
    return "colour modes: " + (s.empty() ? std::string("none") : s);
  }
  if ((k == "RdTy" || k == "WrTy" || k == "fmTC" || k == "fftT") && n > 0 && n % 8 == 0) {
    const char* what = k == "RdTy" ? "reads file types: " : k == "WrTy" ? "writes file types: "
                                                                        : "file type and creator: ";
    return what + typePairs(d);
  }
  if ((k == "RdEx" || k == "WrEx" || k == "fftE") && n > 0 && n % 4 == 0) {
    const char* what = k == "RdEx" ? "reads extensions: " : k == "WrEx" ? "writes extensions: "
                                                                        : "extension: ";
    return what + extensions(d);
  }
  if (k == "8664") {
    const std::string name(d.begin(), d.end());
    const size_t end = name.find('\0');
    if (end == std::string::npos || end == 0) return "";
    return "entry point (x86-64): " + name.substr(0, end);
  }
  if (k == "fmtf" && n == 4) {
    char text[32];
    std::snprintf(text, sizeof text, "format flags: 0x%08x", le32(d.data()));
    return text;
  }
  if (k == "mxch" && n >= 2 && n % 2 == 0) {
    std::string s;
    for (size_t mode = 0; mode < n / 2; ++mode) {
      const uint16_t limit = le16(&d[2 * mode]);
      if (limit) s += (s.empty() ? "" : ", ") + modeText(static_cast<int>(mode)) + " " + std::to_string(limit);
    }
    return "largest channel counts: " + (s.empty() ? std::string("none") : s) + " (0 for every other mode)";
  }
  if (k == "mxsz" && n == 4)
    return "largest image: " + std::to_string(le16(d.data())) + " rows x " + std::to_string(le16(&d[2])) +
           " columns";
  if (k == "fmip" && n == 4) return "value: " + u32(d);
  if (k == "FXMF" && n == 16)
    return "fields: " + std::to_string(le32(d.data())) + ", " + std::to_string(le32(&d[4])) + ", " +
           std::to_string(le32(&d[8])) + ", " + quoted(reversedCode(&d[12]));
  return "";
}

}  // namespace

std::vector<std::string> describePipl(const Pipl& pipl) {
  std::vector<std::string> lines;
  lines.push_back("property list version " + std::to_string(pipl.version) + ", " +
                  std::to_string(pipl.properties.size()) + " properties");
  for (const PiplProperty& p : pipl.properties) {
    std::string words = describeData(p);
    if (words.empty()) words = std::to_string(p.data.size()) + " bytes: " + hexBytes(p.data);
    std::string line = p.key + "  " + words;
    if (p.vendor != "XQPK") line += "  [vendor " + quoted(p.vendor) + "]";
    if (p.id != 0) line += "  [id " + std::to_string(p.id) + "]";
    lines.push_back(std::move(line));
  }
  return lines;
}

bool checkPipl(const Pipl& pipl, std::string& entryName, std::string& error) {
  const PiplProperty* kind = nullptr;
  const PiplProperty* entry = nullptr;
  for (const PiplProperty& p : pipl.properties) {
    if (p.key == "kind" && !kind) kind = &p;
    if (p.key == "8664" && !entry) entry = &p;
  }
  if (kind == nullptr || kind->data.size() != 4) {
    error = "the registration resource names no plug-in kind";
    return false;
  }
  const std::string code = reversedCode(kind->data.data());
  if (code != "XQPR") {
    error = "not a file-format plug-in (kind " + quoted(code) + ")";
    return false;
  }
  if (entry == nullptr) {
    error = "the registration resource names no x86-64 entry point";
    return false;
  }
  const std::string name(entry->data.begin(), entry->data.end());
  const size_t end = name.find('\0');
  if (end == std::string::npos || end == 0) {
    error = "the x86-64 entry point's name is empty or not terminated";
    return false;
  }
  entryName = name.substr(0, end);
  return true;
}

bool pluginAccepts(const Pipl& pipl, const Image& image, std::string& why) {
  for (const PiplProperty& p : pipl.properties) {
    if (p.key == "mode" && p.data.size() >= 2) {
      const int mask = p.data[0] << 8 | p.data[1];
      if (image.mode < 0 || image.mode > 15 || !(mask & (1 << (15 - image.mode)))) {
        why = std::string("the plug-in does not save ") + modeName(image.mode) + " documents";
        return false;
      }
    }
    if (p.key == "mxsz" && p.data.size() == 4) {
      const int rows = p.data[0] | p.data[1] << 8, columns = p.data[2] | p.data[3] << 8;
      if (image.height > rows || image.width > columns) {
        why = "a document of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
              " pixels is larger than the plug-in's largest, " + std::to_string(columns) + " x " +
              std::to_string(rows);
        return false;
      }
    }
  }
  return true;
}

}  // namespace aiffhost

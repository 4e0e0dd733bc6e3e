// The registration property list: the one place its bytes are written down.
//
// A host reads this list without running the plug-in, to learn what kind of
// plug-in it is, which files it reads and writes, the colour modes and sizes
// it takes and the name of its entry point. On Linux the bytes sit in the
// library's own section ".pipl"; for Windows the build copies the same
// section out of this object into resource "PIPL" 16000 (aiff.rc).
//
// Layout, every integer little-endian:
//
//   +0   u16 version = 1
//   +2   u32 reserved = 0
//   +6   u32 count = 19
//   +10  count properties, back to back:
//          +0   vendor   4-char code   "XQPK" for every property
//          +4   key      4-char code
//          +8   id       u32 = 0
//          +12  length   u32           bytes of data proper
//          +16  data     length bytes, then zeros to a multiple of 4
//
// A four-character code is a u32 whose big-endian reading is the code, so in
// the file its characters run backwards: key "kind" is stored "dnik". File
// name extensions are the exception and are stored as they read ("iff ").
// Every property's data here is a whole number of 4-byte words already, so
// no padding is ever needed and 490 bytes make the whole list.
#include <stdint.h>

namespace {

constexpr uint32_t fourCharCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

const uint32_t kVendor = fourCharCode("XQPK");
const uint32_t kFourSpaces = fourCharCode("    ");
const uint32_t kTypeIff = fourCharCode("IFF ");

#pragma pack(push, 1)

struct PropertyHead {
  uint32_t vendor;
  uint32_t key;
  uint32_t id;
  uint32_t length;
};

struct FileTypePair {
  uint32_t fileType;
  uint32_t creator;
};

struct PropertyList {
  uint16_t version;
  uint32_t reserved;
  uint32_t count;

  PropertyHead kindHead;
  uint32_t kind;  // a file-format plug-in
  PropertyHead versionHead;
  uint32_t interfaceVersion;
  PropertyHead priorityHead;
  uint32_t priority;
  PropertyHead hostHead;
  uint32_t host;  // any host
  PropertyHead nameHead;
  uint8_t nameLength;
  char name[27];  // the text and one zero byte
  PropertyHead modeHead;
  uint8_t modes[4];  // big-endian u16 mask, mode n at bit 15 - n; 2 zeros
  PropertyHead readTypesHead;
  FileTypePair readTypes[2];
  PropertyHead formatCreatorHead;
  FileTypePair formatCreator;
  PropertyHead entryPointHead;
  char entryPoint[12];  // zero-terminated, zero-padded
  PropertyHead readExtensionsHead;
  char readExtensions[2][4];
  PropertyHead writeExtensionsHead;
  char writeExtensions[1][4];
  PropertyHead writeTypesHead;
  FileTypePair writeTypes[1];
  PropertyHead fileTypeHead;
  FileTypePair fileType;
  PropertyHead fileExtensionHead;
  char fileExtension[4];
  PropertyHead formatFlagsHead;
  uint8_t formatFlags[4];
  PropertyHead maxChannelsHead;
  uint16_t maxChannels[16];  // by colour mode
  PropertyHead maxSizeHead;
  uint16_t maxRows;
  uint16_t maxColumns;
  PropertyHead formatInfoHead;
  uint32_t formatInfo;
  PropertyHead extensionHead;
  uint32_t extension[4];
};

#pragma pack(pop)

static_assert(sizeof(PropertyList) == 490, "the property list is 490 bytes");

constexpr PropertyHead property(const char (&key)[5], uint32_t length) {
  return PropertyHead{kVendor, fourCharCode(key), 0, length};
}

// `used`: nothing refers to the list, but it must stay in the library.
__attribute__((section(".pipl"), used)) const PropertyList kPropertyList = {
    1,
    0,
    19,

    property("kind", 4),
    fourCharCode("XQPR"),
    property("vers", 4),
    0x00010000,
    property("prty", 4),
    0,
    property("host", 4),
    kFourSpaces,
    property("name", 28),
    26,
    "$$$/QX/Format/Name/IFF=IFF",
    // Modes 0, 1, 2, 3 and 11: bitmap, grayscale, indexed, RGB, RGB 16-bit.
    property("mode", 4),
    {0xF0, 0x10, 0x00, 0x00},
    property("RdTy", 16),
    {{kTypeIff, kFourSpaces}, {fourCharCode("ILBM"), kFourSpaces}},
    property("fmTC", 8),
    {kTypeIff, kVendor},
    property("8664", 12),
    "FilterMain",
    property("RdEx", 8),
    {{'i', 'f', 'f', ' '}, {'t', 'd', 'i', ' '}},
    property("WrEx", 4),
    {{'i', 'f', 'f', ' '}},
    property("WrTy", 8),
    {{kTypeIff, kFourSpaces}},
    property("fftT", 8),
    {fourCharCode("AIFF"), kFourSpaces},
    property("fftE", 4),
    {'i', 'f', 'f', ' '},
    property("fmtf", 4),
    {0x30, 0x00, 0x00, 0x00},
    property("mxch", 32),
    {1, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0},
    // The same 30000 limit the header scan puts on a tiled image.
    property("mxsz", 4),
    30000,
    30000,
    property("fmip", 4),
    0,
    property("FXMF", 16),
    {1, 1071, 0, kTypeIff},
};

}  // namespace

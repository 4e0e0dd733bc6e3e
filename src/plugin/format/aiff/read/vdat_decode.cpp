// An ILBM "BODY" of compression 2: one "VDAT" chunk per plane, plane 0
// first (other chunks among them are passed over). Each fills its plane in
// columns two bytes (16 pixels) wide, top to bottom, then the next column to
// the right:
//
//   "VDAT" len | count:16 | count - 2 command bytes | data words ...
//
//   command 0      the next data word n, then n data words as they are
//   command 1      the next data word n, then the data word after it n times
//   command < 0    -command data words as they are
//   command > 1    the next data word `command` times
//
// A column runs top to bottom, so no row is complete before the last column
// is: the first step unpacks every plane of the picture into planeRowsBuf,
// and each step then moves its rows to the front of it for the planar
// conversion. A plane whose commands fill less or more than the plane, or
// run past their chunk, does not unpack (errBadParameters); bytes missing
// because the file ends give errReadFailed.
#include <string.h>

#include "../shell/file_io.h"
#include "body_variants.h"

namespace {

constexpr uint32_t kIdVdat = 0x56444154;  // "VDAT"

uint32_t be16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t* p) { return be16(p) << 16 | be16(p + 2); }

struct PlaneFill {
  uint8_t* planeRows;  // the picture's plane rows, ILBM layout
  uint32_t rowBytes;   // of one plane row
  uint32_t planes;     // plane rows an image row
  uint32_t plane;
  uint32_t height;
  uint32_t filled;     // words placed so far
  uint32_t total;      // words of the plane
};

bool putWord(PlaneFill* fill, uint32_t word) {
  if (fill->filled >= fill->total) return false;
  uint32_t column = fill->filled / fill->height, row = fill->filled % fill->height;
  uint8_t* at = fill->planeRows + (static_cast<uint64_t>(row) * fill->planes + fill->plane) * fill->rowBytes +
                2 * column;
  at[0] = static_cast<uint8_t>(word >> 8);
  at[1] = static_cast<uint8_t>(word);
  ++fill->filled;
  return true;
}

// One "VDAT" chunk's data (`length` bytes, all fetched) into its plane.
bool unpackVdat(const uint8_t* data, uint32_t length, PlaneFill* fill) {
  if (length < 2) return false;
  uint32_t commandEnd = be16(data);
  if (commandEnd < 2 || commandEnd > length) return false;
  uint32_t wordAt = commandEnd;
  auto nextWord = [&](uint32_t* word) {
    if (length - wordAt < 2) return false;
    *word = be16(data + wordAt);
    wordAt += 2;
    return true;
  };
  for (uint32_t c = 2; c < commandEnd; ++c) {
    int32_t command = static_cast<int8_t>(data[c]);
    uint32_t count = 0, word = 0;
    bool literal = command <= 0;
    if (command == 0 || command == 1) {
      if (!nextWord(&count)) return false;
    } else {
      count = static_cast<uint32_t>(command < 0 ? -command : command);
    }
    if (!literal && !nextWord(&word)) return false;
    for (uint32_t i = 0; i < count; ++i) {
      if (literal && !nextWord(&word)) return false;
      if (!putWord(fill, word)) return false;
    }
  }
  return fill->filled == fill->total;
}

void unpackPicture(PluginGlobals* globals, const HeaderInfo* header) {
  int32_t fileRef = globals->params->fileRef;
  uint32_t planes = static_cast<uint32_t>(globals->planesPerRow);
  uint64_t planeBytes = static_cast<uint64_t>(header->height) * planes * globals->planeRowBytes;
  memset(globals->planeRowsBuf.address, 0, planeBytes);
  // The body as far as the file holds it, as the set-up sized the buffer.
  uint32_t inFile = header->fileSize > header->dataOffset ? header->fileSize - header->dataOffset : 0;
  uint32_t length = header->dataSize < inFile ? header->dataSize : inFile;
  bool fileEnded = length < header->dataSize;
  uint8_t* body = globals->packedRowsBuf.address;
  globals->result = setFilePosition(fileRef, kSeekFromStart, static_cast<int32_t>(header->dataOffset));
  if (globals->result != 0) return;
  uint32_t got = length;
  if (readBlock(fileRef, &got, body) != 0) {
    uint32_t end = 0xFFFFFFFF;
    getFilePosition(fileRef, &end);
    got = end != 0xFFFFFFFF && end >= header->dataOffset && end - header->dataOffset <= length
              ? end - header->dataOffset
              : 0;
    fileEnded = true;
  }
  int16_t shortCode = fileEnded ? errReadFailed : errBadParameters;
  PlaneFill fill = {globals->planeRowsBuf.address, globals->planeRowBytes, planes, 0,
                    header->height, 0, header->height * (globals->planeRowBytes / 2)};
  uint32_t at = 0;
  for (uint32_t p = 0; p < header->planeCount;) {
    if (got - at < 8) {
      globals->result = shortCode;
      return;
    }
    uint32_t identifier = be32(body + at), chunkLength = be32(body + at + 4);
    at += 8;
    if (chunkLength > got - at) {
      globals->result = shortCode;
      return;
    }
    if (identifier == kIdVdat) {
      fill.plane = p++;
      fill.filled = 0;
      if (!unpackVdat(body + at, chunkLength, &fill)) {
        globals->result = errBadParameters;
        return;
      }
    }
    at += chunkLength;
    at += (chunkLength & 1) && at < got ? 1 : 0;
  }
}

}  // namespace

void fetchVerticalStep(PluginGlobals* globals, const HeaderInfo* header) {
  if (globals->rowsDone == 0) unpackPicture(globals, header);
  uint64_t rowPlaneBytes = static_cast<uint64_t>(globals->planesPerRow) * globals->planeRowBytes;
  // The rows moved over are ones earlier steps delivered, or these.
  uint8_t* rows = globals->planeRowsBuf.address;
  memmove(rows, rows + static_cast<uint64_t>(globals->rowsDone) * rowPlaneBytes,
          static_cast<uint64_t>(globals->chunkRows) * rowPlaneBytes);
}

// Hold-and-modify: each pixel's code either picks a palette entry or keeps
// the colour of the pixel to its left and changes one component.
//
//   HAM6 code:  - - c c d d d d     HAM8 code:  c c d d d d d d
//
//   control c   0 palette entry d   1 blue = d   2 red = d   3 green = d
//
// A modified component spreads the data bits over 0..255 by repeating them:
// d x 17 for 4 bits, (d << 2) | (d >> 4) for 6 bits. Every row starts from
// palette entry 0; nothing carries over from the row above.
#include "ham.h"

namespace {

struct Rgb {
  uint8_t red, green, blue;
};

template <int DataBits>
void expandRow(const uint8_t* codes, uint8_t* destination, int32_t width,
               const FormatParams* params) {
  constexpr uint32_t kDataMask = (1u << DataBits) - 1;
  Rgb colour = {params->paletteRed[0], params->paletteGreen[0], params->paletteBlue[0]};
  for (int32_t x = 0; x < width; ++x) {
    uint32_t code = codes[x];
    uint32_t data = code & kDataMask;
    uint32_t control = (code >> DataBits) & 3;
    uint8_t spread = DataBits == 4 ? static_cast<uint8_t>(data * 17)
                                   : static_cast<uint8_t>((data << 2) | (data >> 4));
    switch (control) {
      case 0:
        colour = {params->paletteRed[data], params->paletteGreen[data],
                  params->paletteBlue[data]};
        break;
      case 1: colour.blue = spread; break;
      case 2: colour.red = spread; break;
      default: colour.green = spread; break;
    }
    destination[3 * x] = colour.red;
    destination[3 * x + 1] = colour.green;
    destination[3 * x + 2] = colour.blue;
  }
}

}  // namespace

void expandHamRow(const uint8_t* codes, uint8_t* destination, int32_t width, HamKind kind,
                  const FormatParams* params) {
  if (kind == hamEight)
    expandRow<6>(codes, destination, width, params);
  else
    expandRow<4>(codes, destination, width, params);
}

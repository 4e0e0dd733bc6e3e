/* read_rgba: reads IFF pictures through the installed C interface and
 * prints, for each, a line "width height crc32" of its RGBA rows, then the
 * plug-in it loaded. Built by the install test both with pkg-config and
 * with find_package(aiff). */
#include <stdio.h>

#include <aiff/aiff.h>

static uint32_t crc32_of(const uint8_t* bytes, size_t n, uint32_t crc) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

int main(int argc, char** argv) {
  aiff_error err;
  aiff_plugin* plugin = aiff_plugin_open(NULL, &err);
  if (plugin == NULL) {
    fprintf(stderr, "read_rgba: %s (%d)\n", err.message, err.code);
    return 1;
  }
  aiff_options options = {0};
  options.rgba8 = 1;
  for (int i = 1; i < argc; ++i) {
    aiff_image image;
    if (aiff_read_file(plugin, argv[i], &options, &image, &err) != AIFF_OK) {
      fprintf(stderr, "read_rgba: %s: %s (%d)\n", argv[i], err.message, err.code);
      aiff_plugin_close(plugin);
      return 1;
    }
    uint32_t crc = 0;
    for (int32_t y = 0; y < image.height; ++y)
      crc = crc32_of(image.pixels + image.stride * (size_t)y, 4 * (size_t)image.width, crc);
    printf("%d %d %08x\n", image.width, image.height, crc);
    aiff_image_free(&image);
  }
  printf("plug-in: %s\nlibrary: %s\n", aiff_plugin_path(plugin), aiff_version());
  aiff_plugin_close(plugin);
  return 0;
}

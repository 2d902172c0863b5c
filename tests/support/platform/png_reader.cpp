/*
 * Decodes a PNG file through libpng's simplified API into 8-bit RGB; the result is filled in only
 * after the whole decode succeeds, so a failure returns the empty picture.
 */
#include "tests/support/platform/png_reader.h"

#include <png.h>

#include <cstring>

namespace host_fixture {

RgbPicture ReadPng(const std::string& hostPath) {
  RgbPicture out;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, hostPath.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // Stride 0 means rows packed without padding.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return out;
  }
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.rgb = std::move(rgb);
  return out;
}

}  // namespace host_fixture

#include "pf/png.h"

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <limits>

namespace pf::png {

namespace {

// libpng reports errors by longjmp: nothing with a destructor lives in here.
bool WriteStream(std::FILE* f, png_uint_32 w, png_uint_32 h, const uint8_t* rgb) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (png_uint_32 y = 0; y < h; ++y) png_write_row(png, rgb + static_cast<size_t>(y) * w * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteRgb(const std::string& hostPath, int32_t width, int32_t height, const uint8_t* rgb) {
  // PNG caps each side at 2^31 - 1; a row must also fit libpng's row size.
  if (hostPath.empty() || !rgb || width <= 0 || height <= 0 ||
      static_cast<uint64_t>(width) * 3 > std::numeric_limits<uint32_t>::max() / 2)
    return false;
  std::string temp = hostPath + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return false;
  }
  bool ok = WriteStream(f, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), rgb);
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // mkstemp makes the file private; a picture is for anyone to look at.
  ok = ok && chmod(temp.c_str(), 0644) == 0 && std::rename(temp.c_str(), hostPath.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace pf::png

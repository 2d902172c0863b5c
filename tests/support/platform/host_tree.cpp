/*
 * Writes and reads whole host files as raw bytes, without newline translation.
 */
#include "tests/support/platform/host_tree.h"

#include <fstream>
#include <iterator>

namespace host_fixture {

void Touch(const std::filesystem::path& p, const std::string& content) {
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream is flushed and closed when this statement ends.
  std::ofstream(p, std::ios::binary) << content;
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace host_fixture

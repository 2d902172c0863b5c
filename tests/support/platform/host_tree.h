// Host files of the headless drive, written and read straight, beside the
// layer, so that a test sees what the layer did.
#pragma once

#include <filesystem>
#include <string>

namespace host_fixture {

// Writes content to p, making its folders first.
void Touch(const std::filesystem::path& p, const std::string& content = "");
// The whole file, "" when it cannot be read.
std::string Read(const std::filesystem::path& p);

}  // namespace host_fixture

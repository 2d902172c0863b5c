// blimbles_builder --data <folder> --out <folder> --fonts <folder> [--sheets <folder>] [--quiet]
// Makes the game's data set from data/; exits 1 with a message naming the
// source and line when a source is bad, leaving the output folder as it was.
#include <cstring>
#include <iostream>

#include "tools/builder/builder.h"

int main(int argc, char** argv) {
  builder::Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "blimbles_builder: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (!std::strcmp(a, "--data"))
      o.data = value();
    else if (!std::strcmp(a, "--out"))
      o.out = value();
    else if (!std::strcmp(a, "--fonts"))
      o.fonts = value();
    else if (!std::strcmp(a, "--sheets"))
      o.sheets = value();
    else if (!std::strcmp(a, "--quiet"))
      o.quiet = true;
    else {
      std::cerr << "usage: blimbles_builder --data <folder> --out <folder> --fonts <folder> [--sheets <folder>] [--quiet]\n";
      return 2;
    }
  }
  if (o.data.empty() || o.out.empty()) {
    std::cerr << "usage: blimbles_builder --data <folder> --out <folder> --fonts <folder> [--sheets <folder>] [--quiet]\n";
    return 2;
  }
  try {
    builder::BuildDataSet(o);
  } catch (const builder::SourceError& e) {
    std::cerr << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "blimbles_builder: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

// velmora-zh-image TEXT IMAGE: writes the image of one of OpenCC's
// dictionaries in its text form (subtitle/zh_dictionary.h), which the
// programs read in place. Run by the build, never installed.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "subtitle/zh_dictionary.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora-zh-image TEXT IMAGE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "velmora-zh-image: cannot read %s\n", argv[1]);
    return 1;
  }
  const velmora::subtitle::ZhDictionary dictionary(text);
  // Written beside the image and renamed over it, so that a stopped build
  // never leaves half an image that the next one takes as made.
  const std::string part = std::string(argv[2]) + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(dictionary.image().data(), static_cast<std::streamsize>(dictionary.image().size()));
    if (!out.flush()) {
      std::fprintf(stderr, "velmora-zh-image: cannot write %s\n", part.c_str());
      return 1;
    }
  }
  std::remove(argv[2]);
  if (std::rename(part.c_str(), argv[2]) != 0) {
    std::fprintf(stderr, "velmora-zh-image: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

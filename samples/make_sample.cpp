// Writes the bundled sample picture to standard output:
//   c++ -std=c++20 -I tests samples/make_sample.cpp -o /tmp/make_sample
//   /tmp/make_sample > samples/sample.iff
#include <cstdio>

#include "sample_picture.h"

int main() {
  testiff::Bytes bytes = sample::file();
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

// The bundled sample picture: the committed file is what its generator
// makes, and it opens through the plug-in.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "../../samples/sample_picture.h"
#include "host.h"

namespace {

TEST(SamplePicture, CommittedFileIsWhatTheGeneratorMakes) {
  std::ifstream in(AIFF_SOURCE_DIR "/samples/sample.iff", std::ios::binary);
  ASSERT_TRUE(in) << "samples/sample.iff is missing";
  testiff::Bytes committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(committed, sample::file()) << "regenerate it with samples/make_sample.cpp";
}

TEST(SamplePicture, OpensAsTheIndexedPictureItWasMadeFrom) {
  aiffhost::Outcome out =
      aiffhost::readPath(&FilterMain, AIFF_SOURCE_DIR "/samples/sample.iff", aiffhost::ReadOptions{});
  ASSERT_EQ(out.result, 0) << out.hostError;
  ASSERT_EQ(out.image.mode, kModeIndexed);
  ASSERT_EQ(out.image.width, sample::kWidth);
  ASSERT_EQ(out.image.height, sample::kHeight);
  std::vector<uint32_t> want = sample::indexes();
  for (int y = 0; y < sample::kHeight; ++y)
    for (int x = 0; x < sample::kWidth; ++x)
      ASSERT_EQ(out.image.sample(x, y, 0), want[size_t(y) * sample::kWidth + x]) << x << "," << y;
  planartest::Colours c = sample::palette();
  for (size_t i = 0; i < c.size(); ++i) EXPECT_EQ(out.image.palette[0][i], c[i][0]) << i;
}

}  // namespace

// Failure words follow the result code and the phase it came from: the
// same code reads differently while a file's header is read and while its
// picture data is decoded.
#include "failure_words.h"

#include <gtest/gtest.h>

namespace {

using aiffhost::Phase;

TEST(FailureWords, DependOnTheCodeAndThePhase) {
  struct Row {
    int16_t code;
    Phase phase;
    aiffhost::FileFindings findings;
    const char* words;
  };
  const Row rows[] = {
      {-30500, Phase::readPixels, {}, "the picture data is damaged"},
      {-30501, Phase::readPixels, {}, "the picture data is damaged"},
      {-30500, Phase::readHeader, {}, "colour mode or request not supported"},
      {-30501, Phase::readHeader, {}, "not a readable IFF image"},
      // A cut tiled file fails as "not readable", a cut planar one as
      // "ends early": the same words for both.
      {-30501, Phase::readPixels, {true, false}, "the file is cut short: it ends before its picture does"},
      {-19, Phase::readPixels, {}, "the file is cut short: it ends before its picture does"},
      {-19, Phase::readHeader, {true, false}, "the file is cut short: it ends before its picture does"},
      {-34, Phase::writePixels, {}, "no space left on the device"},
      {-34, Phase::readPixels, {}, "no space left on the device"},
      {-36, Phase::writeFinish, {}, "writing the file failed"},
      {-20, Phase::writePixels, {}, "writing the file failed"},
      {-20, Phase::writePixels, {false, true}, "no space left on the device"},
      {-30500, Phase::writeHeader, {}, "the plug-in cannot save this document (colour mode or size not supported)"},
      {-108, Phase::readPixels, {true, false}, "out of memory"},
      {-128, Phase::readPixels, {}, "cancelled"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words);
    EXPECT_EQ(aiffhost::failureWords(row.code, row.phase, row.findings), row.words);
  }
}

TEST(FailureWords, TheHostsOwnReasonComesFirst) {
  aiffhost::Outcome out;
  out.result = -30500;
  out.failedSelector = 3;
  EXPECT_EQ(aiffhost::failureWords(out), "the picture data is damaged");
  out.hostError = "the host refused a block: outside the image";
  EXPECT_EQ(aiffhost::failureWords(out), out.hostError);
  EXPECT_EQ(aiffhost::phaseOf(2), Phase::readHeader);
  EXPECT_EQ(aiffhost::phaseOf(15), Phase::writePixels);
  EXPECT_EQ(aiffhost::phaseOf(-1), Phase::none);
}

}  // namespace

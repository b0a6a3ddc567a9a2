// The project loader's check of a scene's size against the installed limit: what the user is
// told and what the log says, for a side beyond the largest picture and for a frame whose
// pictures cannot be had.
#include "edit/scene_size_limit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace SceneSizeLimitTest {

using ::testing::HasSubstr;
using ::testing::Not;

// A device whose pictures are at most 4096 on a side, and whose memory holds frames of at
// most 4096 x 2048.
class SmallDevice : public Edit::SceneSizeLimit {
 public:
  int32_t maxSide() const override { return 4096; }
  bool holds(int32_t width, int32_t height) const override {
    return int64_t{width} * height <= int64_t{4096} * 2048;
  }
};

struct Installed {
  explicit Installed(const Edit::SceneSizeLimit& limit) { Edit::setSceneSizeLimit(&limit); }
  ~Installed() { Edit::setSceneSizeLimit(nullptr); }
};

TEST(SceneSizeLimit, ARefusalSaysWhyInTheBoxAndTheLog) {
  const SmallDevice device;
  const Installed installed(device);
  const struct {
    int32_t width, height;
    const char* box;  // part of the user's text; none: the scene is held
    const char* log;  // part of the log's text
    const char* notInLog;
  } cases[] = {
      {4096, 2048, nullptr, nullptr, nullptr},
      {5000, 100, "（最大 4096 x 4096）を超えています", "5000 x 100 (largest 4096 x 4096)", nullptr},
      {4096, 4096, "確保できる大きさを超えています", "4096 x 4096 (the pictures of a frame",
       "largest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    try {
      Edit::checkSceneSize("S", c.width, c.height, "Test::place");
      EXPECT_EQ(c.box, nullptr) << "held";
    } catch (const Edit::SceneTooLarge& refused) {
      ASSERT_NE(c.box, nullptr) << refused.what();
      EXPECT_THAT(refused.userText(), HasSubstr("シーン「S」"));
      EXPECT_THAT(refused.userText(), HasSubstr(c.box));
      EXPECT_THAT(refused.what(), HasSubstr(c.log));
      if (c.notInLog) EXPECT_THAT(refused.what(), Not(HasSubstr(c.notInLog)));
    }
  }
}

}  // namespace SceneSizeLimitTest

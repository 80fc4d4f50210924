// Atlas pages on a real GL context: a page started for a picture gets its
// white block (what every shape samples) white, whatever row length the
// picture's upload uses.
// Depends on window_test.h (a display such as Xvfb) and the atlas.
#include <vector>

#include "platform/backend/sdl_gl/atlas.h"
#include "window_test.h"

using namespace eng;

TEST(WindowShapes, APageStartedForAPictureHasAWhiteBlockOfWhite) {
  auto g = wt::game({});  // its window holds the current GL context
  Atlas atlas(64);
  // Two 40 x 40 pictures, the second read out of a wider buffer, do not fit
  // one 64 x 64 page: the second starts page 1.
  const int row = 56;
  const std::vector<std::uint8_t> red = [] {
    std::vector<std::uint8_t> v(std::size_t(row) * 40 * 4, 0);
    for (std::size_t k = 0; k < v.size(); k += 4) {
      v[k] = 255;
      v[k + 3] = 255;
    }
    return v;
  }();
  const Region first = atlas.add(40, 40, red.data());
  const Region second = atlas.add(40, 40, red.data(), row);
  ASSERT_EQ(first.page, 0);
  ASSERT_EQ(second.page, 1);

  GLuint fb = 0;
  gl::GenFramebuffers(1, &fb);
  gl::BindFramebuffer(GL_FRAMEBUFFER, fb);
  std::vector<std::uint8_t> px(16 * 4, 0), picture(4, 0);
  for (int page : {0, 1}) {
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlas.texture(page), 0);
    ASSERT_EQ(gl::CheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    for (std::size_t k = 0; k < px.size(); ++k) EXPECT_EQ(px[k], 255) << "page " << page << " byte " << k;
  }
  // The picture itself came through whole.
  gl::ReadPixels(int(second.u0 * 64) + 20, int(second.v0 * 64) + 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
  EXPECT_EQ(picture, (std::vector<std::uint8_t>{255, 0, 0, 255}));
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::DeleteFramebuffers(1, &fb);
}

// Pictures made on the worker thread: what a room asks for, what the worker hands back, and a window
// that never waits for a big picture after its first frame. Depends on window_test.h (fixture data, a display).
#include <algorithm>
#include <string>
#include <vector>

#include "platform/backend/sdl_gl/pictures.h"
#include "window_test.h"

using namespace eng;

namespace {

PictureKey key_of(int sprite, int frame, double density) {
  return picture_key(*fixture::data()->sprite(Sprite(sprite)), frame, density, density);
}

bool has_key(const std::vector<PictureKey>& keys, const PictureKey& k) {
  return std::find(keys.begin(), keys.end(), k) != keys.end();
}

}  // namespace

// rm_one (320 x 180) fills a 1280 x 720 window four times over; rm_two (640 x 360) twice.
TEST(WindowPictures, ARoomAsksForItsBackgroundsAndThePlacedSpritesAtTheirShownDensity) {
  const auto& d = *fixture::data();
  const std::vector<PictureKey> one = room_pictures(d, Room(0), 1280, 720);
  EXPECT_TRUE(has_key(one, key_of(6, 0, 4)));  // the backdrop
  EXPECT_TRUE(has_key(one, key_of(0, 0, 4)));  // the probes' square
  for (std::size_t k = 0; k < one.size(); ++k) {
    EXPECT_EQ(std::count(one.begin(), one.end(), one[k]), 1) << "sprite " << one[k].sprite;
  }
  const std::vector<PictureKey> two = room_pictures(d, Room(1), 1280, 720);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0], key_of(2, 0, 2));  // the placed probe's own disc
  EXPECT_TRUE(room_pictures(d, Room(7), 1280, 720).empty());
}

TEST(WindowPictures, TheWorkerHandsEachPictureOnceAndPremultiplied) {
  auto data = std::make_shared<DataFile>(*fixture::data());
  data->sprites[3]->frames[0].file = data->dir / "sprites" / "gone.svg";
  PictureWorker worker(data);
  const PictureKey square = key_of(0, 0, 2), strip = key_of(5, 2, 1), gone = key_of(3, 0, 1);
  EXPECT_EQ(strip.frame, 0) << "a strip is made whole";
  for (const PictureKey& k : {square, strip, gone, square}) worker.request(k);
  worker.wait_idle();
  EXPECT_FALSE(worker.pending(square));
  std::vector<Picture> done = worker.take_done();
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(done[0].key, square);
  EXPECT_EQ(done[1].key, strip);
  EXPECT_EQ(done[2].key, gone);
  EXPECT_EQ(done[0].w, 64);
  EXPECT_EQ(done[1].count, 3);
  EXPECT_EQ(done[1].image.width(), done[1].w * 3);
  EXPECT_NE(done[2].error.find("gone.svg"), std::string::npos) << done[2].error;
  for (const Picture& p : {std::cref(done[0]), std::cref(done[1])}) {
    for (int y = 0; y < p.image.height(); ++y) {
      const std::uint8_t* px = p.image.data() + y * p.image.pitch();
      for (int x = 0; x < p.image.width(); ++x, px += 4) {
        ASSERT_TRUE(px[0] <= px[3] && px[1] <= px[3] && px[2] <= px[3]) << x << ", " << y;
      }
    }
  }
  EXPECT_TRUE(worker.take_done().empty());

  // One that is needed now is taken: made, waited for, or taken off the queue.
  worker.request(square);
  std::optional<Picture> now = worker.take(square);
  if (now) {
    EXPECT_EQ(now->key, square);
  }
  EXPECT_FALSE(worker.pending(square));
  worker.wait_idle();
  EXPECT_TRUE(worker.take_done().empty());
}

// The first frame is drawn whole; after it a big picture drawn for the first
// time is left to the worker (the frame shows what lies under it) and shows
// once made, at full density.
TEST(WindowPictures, ABigPictureIsNotWaitedForAfterTheFirstFrame) {
  wt::Script s;
  // The whole room: 1280 x 720 window pixels of one 32 x 32 picture.
  s.draw = [] { draw_sprite_stretched(wt::spr_square, 0, 0, 0, 320, 180); };
  auto g = wt::game(s);
  wt::run(*g, 1);
  EXPECT_TRUE(wt::near(g->backend().last_frame(), 640, 600, wt::square, 0)) << "the first frame waits";

  // Twice as dense now (twice the room's size, a quarter of it shown).
  s.draw = [] { draw_sprite_stretched(wt::spr_square, 0, 0, 90, 640, 360); };
  wt::script() = s;
  const int before = g->backend().rasterised_pictures();
  wt::run(*g, 1);
  // A stand-in at the density already made is drawn at once.
  EXPECT_TRUE(wt::near(g->backend().last_frame(), 640, 600, wt::square, 1));
  EXPECT_EQ(g->backend().rasterised_pictures(), before);

  // A big sprite never drawn before: nothing of it in the frame that asks.
  s.draw = [] { draw_sprite_stretched(wt::spr_disc, 0, 0, 0, 320, 180); };
  wt::script() = s;
  wt::run(*g, 1);
  EXPECT_TRUE(wt::near(g->backend().last_frame(), 640, 360, wt::backdrop, 0));
  g->backend().wait_for_pictures();
  wt::run(*g, 1);
  EXPECT_FALSE(wt::near(g->backend().last_frame(), 640, 360, wt::backdrop, 8));
  EXPECT_GE(g->backend().rasterised_pictures(), before + 3);  // the rough one, the two full ones
}

// Pictures of rooms left behind go at a room change once they pass 64 MB;
// within a room they stay up to twice that.
TEST(WindowPictures, PicturesOfRoomsLeftBehindGoAtARoomChangeWhenTheyAreMany) {
  wt::Script s;
  // 4096 x 4096 pixels of one picture: 64 MB.
  s.draw = [] {
    if (room() == Room(0)) draw_sprite_ext(wt::spr_square, 0, 0, 0, 32, 32, 0, 0xFFFFFF, 1);
  };
  auto g = wt::game(s);
  wt::run(*g, 2);
  const std::size_t big = g->backend().texture_bytes();
  EXPECT_GT(big, std::size_t(64) << 20);
  room_restart();
  wt::run(*g, 1);
  EXPECT_LT(g->backend().texture_bytes(), big / 4);
  room_goto(Room(1));
  wt::run(*g, 2);
  g->backend().wait_for_pictures();  // what the room left behind asked for does not come
  wt::run(*g, 1);
  EXPECT_LT(g->backend().texture_bytes(), big / 4);
  EXPECT_FALSE(wt::near(g->backend().last_frame(), 640, 360, wt::black, 8)) << "the new room is drawn";
}

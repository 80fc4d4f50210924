// The data file loader: what it reads from the fixture, and the one-line
// error it gives for each kind of broken manifest. Depends on data.h, nlohmann-json.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "platform/data.h"

using namespace eng;
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// ---------------------------------------------------------------- the fixture

TEST(Data, SpritesByIndexWithGaps) {
  // Sprite indices are sparse: 4 is a gap and 7 is past the end, and both must return null, like
  // the empty handle, rather than fail.
  auto d = fixture::data();
  const SpriteAsset* sq = d->sprite(Sprite(0));
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->name, "spr_square");
  EXPECT_EQ(sq->width, 32);
  EXPECT_EQ(sq->xorigin, 16);
  EXPECT_EQ(sq->yorigin, 16);
  EXPECT_EQ(sq->frame_count(), 1);
  // Frame paths must come back from the loader as absolute paths.
  EXPECT_TRUE(sq->frames[0].file.is_absolute());
  EXPECT_EQ(sq->masks[0].kind, MaskKind::rect);
  // Mask bounds are inclusive pixel indices, so a full rectangle on the 32-wide sprite ends at 31.
  EXPECT_EQ(sq->masks[0].right, 31);
  EXPECT_EQ(d->sprite(Sprite(4)), nullptr);   // a gap
  EXPECT_EQ(d->sprite(Sprite(7)), nullptr);   // past the end
  EXPECT_EQ(d->sprite(Sprite()), nullptr);    // noone
  // Sprite 6 gives no origin or speed, and the loader must fill in a corner origin and a speed of
  // 1.
  EXPECT_EQ(d->sprite(Sprite(6))->xorigin, 0);  // origin defaults to the corner
  EXPECT_EQ(d->sprite(Sprite(6))->speed, 1);

  const SpriteAsset* anim = d->sprite(Sprite(1));
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(anim->frame_count(), 4);
  // An animated sprite gets one mask per frame; the ASSERT stops the test before masks[3] is read
  // if the count is wrong.
  ASSERT_EQ(anim->masks.size(), 4u);
  EXPECT_EQ(anim->masks[3].right, 15);
  // Sprite 2's mask comes through as ellipse, so kinds other than rect are read from the data.
  EXPECT_EQ(d->sprite(Sprite(2))->masks[0].kind, MaskKind::ellipse);
}

TEST(Data, StripFramesHaveTheirOwnPreciseMasks) {
  const SpriteAsset* s = fixture::data()->sprite(Sprite(5));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->name, "spr_strip");
  ASSERT_EQ(s->frame_count(), 3);
  ASSERT_EQ(s->masks.size(), 3u);
  // Each cell of a strip records its own position k and the strip's count, and gets its own
  // precise mask.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(s->frames[k].strip_index, k);
    EXPECT_EQ(s->frames[k].strip_count, 3);
    EXPECT_EQ(s->masks[k].kind, MaskKind::precise);
  }
  // Cell 0 a full square, cell 1 a 10x10 square in the middle, cell 2 a disc.
  const Mask &a = s->masks[0], &b = s->masks[1], &c = s->masks[2];
  // Cell 1's square spans 5..14 inclusive, ten pixels centred in the 20-pixel cell; cells 0 and 2
  // both span 0..19, so only their bits tell them apart, hence the corner-pixel and bits checks.
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.right, 19);
  EXPECT_TRUE(a.contains(0.5, 0.5));
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 5);
  EXPECT_EQ(b.right, 14);
  EXPECT_EQ(b.bottom, 14);
  EXPECT_EQ(c.left, 0);
  EXPECT_EQ(c.right, 19);
  EXPECT_FALSE(c.contains(0.5, 0.5));  // the disc leaves the corners clear
  EXPECT_TRUE(c.contains(10, 10));
  EXPECT_NE(a.bits, c.bits);
}

// Loading draws no picture: a sprite's masks are made the first time one is
// asked for, from any thread, and are exactly the frames' at their logical size.
TEST(Data, MasksAreMadeWhenFirstAskedForFromTheFramesAtLogicalSize) {
  // A fresh load rather than the shared fixture, whose masks other tests may already have built.
  const auto d = load_data(FIXTURE_DIR);
  for (const auto& s : d->sprites) {
    if (s) {
      // Right after loading, masks.ready() must be false for every sprite, because nothing has
      // asked for a mask yet.
      EXPECT_FALSE(s->masks.ready()) << s->name;
    }
  }
  // Two threads ask at once; both get the one set.
  const SpriteAsset* strip = d->sprite(Sprite(5));
  const Mask* seen[2] = {};
  // Both threads read masks[1] at once; equal addresses show that one set was built and shared,
  // not two built in a race.
  std::thread other([&] { seen[0] = &strip->masks[1]; });
  seen[1] = &strip->masks[1];
  other.join();
  EXPECT_EQ(seen[0], seen[1]);

  // The copy is taken after the first mask is built, so the check at the end shows that a copied
  // DataFile sees the same built masks.
  const DataFile copy = *d;
  for (const auto& s : d->sprites) {
    if (!s) continue;
    for (int f = 0; f < s->frame_count(); ++f) {
      SCOPED_TRACE(s->name + " frame " + std::to_string(f));
      const Mask& m = s->masks[std::size_t(f)];
      // Rebuilds each frame's expected mask from the rasterised alpha channel at the sprite's
      // logical size, taking every fourth byte of the RGBA buffer.
      const std::vector<std::uint8_t> rgba = rasterise_frame(s->frames[std::size_t(f)], s->width, s->height);
      std::vector<std::uint8_t> alpha(rgba.size() / 4);
      for (std::size_t k = 0; k < alpha.size(); ++k) alpha[k] = rgba[k * 4 + 3];
      // spr_anim is expected to have full masks of its kind and size, not masks made from its
      // pixels.
      const Mask want = s->name == "spr_anim" ? full_mask(m.kind, s->width, s->height)
                                               : make_mask(m.kind, alpha.data(), s->width, s->height);
      // Compares bounds, row width and bits as one tuple, so a mismatch prints all of them
      // together.
      EXPECT_EQ(std::tie(m.left, m.top, m.right, m.bottom, m.width, m.bits),
                std::tie(want.left, want.top, want.right, want.bottom, want.width, want.bits));
    }
    EXPECT_TRUE(copy.sprite(Sprite(s->index))->masks.ready()) << "a copy shares the masks";
  }
}

TEST(Data, RasterisedFramesAreRgbaCutFromTheirStrip) {
  const SpriteAsset* s = fixture::data()->sprite(Sprite(5));
  ASSERT_NE(s, nullptr);
  // Frame 1 rasterised at 20 x 20 gives 1600 bytes; pixel (10,10) starts at byte (10*20+10)*4 =
  // 840.
  auto px = rasterise_frame(s->frames[1], 20, 20);
  ASSERT_EQ(px.size(), 20u * 20u * 4u);
  const std::uint8_t* mid = &px[(10 * 20 + 10) * 4];
  EXPECT_EQ(mid[0], 0x2f);  // #2f6b3a, in RGBA byte order
  EXPECT_EQ(mid[1], 0x6b);
  EXPECT_EQ(mid[2], 0x3a);
  EXPECT_EQ(mid[3], 255);
  // Pixel (2,2) lies outside cell 1's 5..14 square, so its alpha is 0.
  EXPECT_EQ(px[(2 * 20 + 2) * 4 + 3], 0);

  // At twice the density the cell is cut at the same place.
  auto hi = rasterise_frame(s->frames[1], 40, 40);
  ASSERT_EQ(hi.size(), 40u * 40u * 4u);
  EXPECT_EQ(hi[(9 * 40 + 9) * 4 + 3], 0);
  EXPECT_EQ(hi[(10 * 40 + 10) * 4 + 3], 255);
  EXPECT_EQ(hi[(29 * 40 + 29) * 4 + 3], 255);
  EXPECT_EQ(hi[(30 * 40 + 30) * 4 + 3], 0);
}

TEST(Data, RasteriseSvgFillsTheAskedSizeAndNamesABadFile) {
  const fs::path strip = fs::path(FIXTURE_DIR) / "sprites" / "strip.svg";
  // A box of another shape than the picture: stretched to fill it.
  auto px = rasterise_svg(strip, 60, 40);
  ASSERT_EQ(px.size(), 60u * 40u * 4u);
  EXPECT_EQ(px[(39 * 60 + 10) * 4 + 3], 255);
  EXPECT_EQ(px[(0 * 60 + 10) * 4 + 3], 255);

  const fs::path missing = fs::path(FIXTURE_DIR) / "sprites" / "nope.svg";
  try {
    // A missing file must raise DataError, with the full path in its message.
    rasterise_svg(missing, 10, 10);
    FAIL() << "a missing file rasterised";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
}

TEST(Data, SoundsFontsShaders) {
  auto d = fixture::data();
  const SoundAsset* beep = d->sound(Sound(0));
  ASSERT_NE(beep, nullptr);
  ASSERT_NE(beep->pcm, nullptr);
  // Sounds are decoded at load: the PCM buffer exists and holds frames.
  EXPECT_GT(beep->pcm->frames(), 0u);
  // Index 1 is a gap among the sounds, as index 2 is among the fonts and index 1 among the
  // shaders.
  EXPECT_EQ(d->sound(Sound(1)), nullptr);
  EXPECT_EQ(d->sound(Sound(2))->name, "snd_loop");

  const FontAsset* small = d->font(Font(1));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(small->face, nullptr);
  EXPECT_EQ(small->size, 12);
  EXPECT_EQ(d->font(Font(2)), nullptr);

  const ShaderAsset* sh = d->shader(Shader(0));
  ASSERT_NE(sh, nullptr);
  EXPECT_NE(sh->fragment_source.find("frag_colour"), std::string::npos);
  // Uniform names are kept exactly as listed in the data.
  EXPECT_EQ(sh->uniforms, std::vector<std::string>{"u_amount"});
  EXPECT_EQ(d->shader(Shader(1)), nullptr);
}

TEST(Data, SoundsCanBeSkipped) {
  LoadOptions opt;
  // With sounds turned off the entry still exists at its index, but no PCM is decoded.
  opt.sounds = false;
  auto d = load_data(FIXTURE_DIR, opt);
  ASSERT_NE(d->sound(Sound(0)), nullptr);
  EXPECT_EQ(d->sound(Sound(0))->pcm, nullptr);
}

TEST(Data, ObjectsAndNames) {
  auto d = fixture::data();
  // Object 0 uses sprite 0; object 2 has no sprite yet is persistent and visible, while object 3
  // is neither, so the flags are read per object.
  EXPECT_EQ(d->object(Object(0))->sprite, Sprite(0));
  EXPECT_TRUE(d->object(Object(2))->sprite.none());
  EXPECT_TRUE(d->object(Object(2))->persistent);
  EXPECT_TRUE(d->object(Object(2))->visible);
  EXPECT_FALSE(d->object(Object(3))->visible);
  EXPECT_FALSE(d->object(Object(3))->persistent);
  EXPECT_EQ(d->object(Object(6)), nullptr);

  using P = std::pair<AssetKind, int>;
  // names maps each asset name to its kind and index, across all kinds.
  EXPECT_EQ(d->names.at("spr_strip"), P(AssetKind::sprite, 5));
  EXPECT_EQ(d->names.at("snd_loop"), P(AssetKind::sound, 2));
  EXPECT_EQ(d->names.at("fnt_small"), P(AssetKind::font, 1));
  EXPECT_EQ(d->names.at("sh_tint"), P(AssetKind::shader, 0));
  EXPECT_EQ(d->names.at("obj_setting"), P(AssetKind::object, 5));
  EXPECT_EQ(d->names.at("rm_two"), P(AssetKind::room, 1));
  // One name per asset: six sprites, two sounds, two fonts, one shader, six objects and two rooms,
  // 19 in all, with no layer names.
  EXPECT_EQ(d->names.size(), 6u + 2u + 2u + 1u + 6u + 2u);
  EXPECT_EQ(d->names.count("Instances"), 0u);  // layers are not assets
}

TEST(Data, RoomsLayersAndPlacedInstancesInOrder) {
  auto d = fixture::data();
  // first_room holds the index of rm_one, which is 0.
  ASSERT_EQ(d->rooms.size(), 2u);
  EXPECT_EQ(d->first_room, 0);
  EXPECT_EQ(d->room(Room(2)), nullptr);
  const RoomInfo& r = *d->room(Room(0));
  EXPECT_EQ(r.name, "rm_one");
  EXPECT_EQ(r.width, 320);
  EXPECT_EQ(r.speed, 60);
  // Each layer carries its kind's own fields: a depth for the effect layer and a background sprite
  // for the background layer.
  ASSERT_EQ(r.layers.size(), 4u);
  EXPECT_EQ(r.layers[0].kind, LayerKind::effect);
  EXPECT_EQ(r.layers[0].depth, -100);
  EXPECT_EQ(r.layers[1].kind, LayerKind::instances);
  EXPECT_EQ(r.layers[1].name, "UI");
  EXPECT_EQ(r.layers[3].kind, LayerKind::background);
  EXPECT_EQ(r.layers[3].background, Sprite(6));
  // A background layer may have no sprite and only a colour.
  const LayerInfo& plain = d->room(Room(1))->layers[1];
  EXPECT_EQ(plain.kind, LayerKind::background);
  EXPECT_TRUE(plain.background.none());
  EXPECT_EQ(plain.colour, 4210752);

  ASSERT_EQ(r.instances.size(), 4u);
  // Placed instances keep their manifest order, so their object indices read 2, 0, 0, 5.
  const std::vector<int> objects = {2, 0, 0, 5};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(r.instances[k].object, Object(objects[k])) << k;
  EXPECT_EQ(r.instances[2].layer, "UI");
  EXPECT_EQ(r.instances[1].x, 100);
  // An instance that gives no scale or angle reads as scale 1 and angle 0, with no settings.
  EXPECT_EQ(r.instances[1].xscale, 1);
  EXPECT_EQ(r.instances[1].angle, 0);
  EXPECT_TRUE(r.instances[1].settings.empty());
  const auto& s = r.instances[3].settings;
  ASSERT_EQ(s.size(), 3u);  // as written, not sorted
  EXPECT_EQ(s[0].first, "label");
  // Setting values keep their JSON types: a string, a number and a boolean.
  EXPECT_EQ(s[0].second, Value("Привет"));
  EXPECT_EQ(s[1].first, "amount");
  EXPECT_EQ(s[1].second, Value(2.5));
  EXPECT_EQ(s[2].first, "flag");
  EXPECT_EQ(s[2].second, Value(true));
}

// Each case checks one Value's truthiness, its numeric reading and its text form.
TEST(Value, ReadsAsTheGameReadsThem) {
  struct Case {
    const char* what;
    Value v;
    bool truthy;
    double real;
    const char* text;
  } cases[] = {
      {"undefined", Value(), false, 0, "undefined"},
      {"true", Value(true), true, 1, "true"},
      {"false", Value(false), false, 0, "false"},
      {"half is not true", Value(0.5), false, 0.5, "0.5"},
      {"just above half", Value(0.51), true, 0.51, "0.51"},
      {"negative", Value(-3), false, -3, "-3"},
      {"whole number", Value(2.0), true, 2, "2"},
      {"string", Value("1"), false, 0, "\"1\""},
  };
  // Numbers are truthy only above 0.5, so 0.5 and -3 are false and 0.51 is true; a string reads as
  // 0, is never truthy, and its text form is quoted.
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.truthy(), c.truthy) << c.what;
    EXPECT_DOUBLE_EQ(c.v.as_real().value(), c.real) << c.what;
    EXPECT_EQ(c.v.describe(), c.text) << c.what;
  }
  EXPECT_EQ(Value("Ёлка").as_string(), "Ёлка");
  // as_string of a number gives an empty string, not a conversion.
  EXPECT_EQ(Value(3).as_string(), "");
  EXPECT_EQ(Value(1.0), Value(1.000001));  // the game's tolerance
  EXPECT_NE(Value(1.0), Value(1.001));
  EXPECT_NE(Value(1.0), Value(true));      // kinds differ
  EXPECT_NE(Value("1"), Value(1));
  EXPECT_EQ(Value(), Value());
  // Undefined equals only undefined, not zero.
  EXPECT_NE(Value(), Value(0));
}

TEST(Value, StructFieldsKeepTheirOrder) {
  Struct s{{{"salt", Value(2)}, {"dill", Value("fresh")}, {"egg", Value(true)}}};
  // Field names come back in insertion order, not sorted.
  EXPECT_EQ(variable_struct_get_names(s), (std::vector<std::string>{"salt", "dill", "egg"}));
  EXPECT_EQ(variable_struct_get(s, "dill"), Value("fresh"));
  // Reading a missing field gives undefined rather than throwing.
  EXPECT_TRUE(variable_struct_get(s, "pepper").is_undefined());
  EXPECT_TRUE(variable_struct_get_names(Struct{}).empty());
}

// ---------------------------------------------------------------- broken data

namespace {

// A copy of the fixture in a temporary folder, plus a few bad asset files,
// where each case writes its own manifest.
class BrokenData : public ::testing::Test {
 protected:
  // Runs once for the whole suite; a random folder name keeps concurrent runs apart, and working
  // on a copy leaves the fixture untouched while the cases rewrite manifest.json.
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("data_test_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
    fs::copy(FIXTURE_DIR, dir_, fs::copy_options::recursive);
    // Adds files that exist but cannot be used: a sound that fails to decode, an SVG that is not a
    // picture, a TTF that is not a font, and a shader of only line breaks, which counts as empty.
    write(dir_ / "sounds" / "bad.wav", "RIFF\x10\0\0\0WAVEjunk\xff\xff\xff\x7f");
    write(dir_ / "sprites" / "junk.svg", "this is not a picture");
    write(dir_ / "fonts" / "junk.ttf", "this is not a font");
    write(dir_ / "shaders" / "blank.frag", "\n\n");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing during teardown.
    fs::remove_all(dir_, ec);
  }

  static void write(const fs::path& p, const std::string& text) {
    // Binary mode writes the bytes without any newline translation.
    std::ofstream(p, std::ios::binary) << text;
  }

  // Small but complete: every kind of entry once, so each case breaks one thing.
  static json base() {
    // One room with one instance on the Inst layer and one string setting; the Bg layer carries a
    // colour so that one case can remove it.
    return json::parse(R"({
      "first_room": "rm_a",
      "sprites": [
        {"index": 0, "name": "spr_a", "width": 32, "height": 32, "frames": ["sprites/square.svg"]},
        {"index": 1, "name": "spr_s", "width": 20, "height": 20, "mask": "precise",
         "frames": {"strip": "sprites/strip.svg", "count": 3}}
      ],
      "sounds": [{"index": 0, "name": "snd_a", "file": "sounds/beep.wav"}],
      "fonts": [{"index": 0, "name": "fnt_a", "file": "fonts/PTS55F.ttf", "size": 12}],
      "shaders": [{"index": 0, "name": "sh_a", "fragment": "shaders/tint.frag", "uniforms": ["u_amount"]}],
      "objects": [{"index": 0, "name": "obj_a", "sprite": "spr_a"}],
      "rooms": [
        {"index": 0, "name": "rm_a", "width": 100, "height": 100,
         "layers": [{"name": "Inst", "depth": 0, "kind": "instances"},
                    {"name": "Bg", "depth": 10, "kind": "background", "colour": 0}],
         "instances": [{"object": "obj_a", "layer": "Inst", "x": 1, "y": 2,
                        "settings": {"s": "text"}}]}
      ]
    })");
  }

  // The manifest's path, which every error message must begin with.
  static std::string manifest() { return (dir_ / "manifest.json").string(); }

  // The error loading `text` gives, or "" when it loads.
  static std::string error_for(const std::string& text) {
    // Each call overwrites manifest.json, so the cases run one after another against the same
    // folder.
    write(dir_ / "manifest.json", text);
    try {
      load_data(dir_);
    } catch (const DataError& e) {
      return e.what();
    }
    // An empty string means the data loaded; the result of load_data is thrown away.
    return "";
  }

  static void expect_error(const std::string& text, const std::string& expect, const std::string& what) {
    std::string msg = error_for(text);
    ASSERT_FALSE(msg.empty()) << what << ": loaded";
    // rfind at position 0 tests that the message starts with the manifest path followed by ': '.
    EXPECT_EQ(msg.rfind(manifest() + ": ", 0), 0u) << what << ": " << msg;
    EXPECT_NE(msg.find(expect), std::string::npos) << what << ":\n  " << msg << "\n  lacks " << expect;
    // Every error must fit on a single line.
    EXPECT_EQ(msg.find('\n'), std::string::npos) << what << ": " << msg;
  }

  static fs::path dir_;
};

// Shared by every test in the suite and set in SetUpTestSuite.
fs::path BrokenData::dir_;

}  // namespace

TEST_F(BrokenData, TheBaseManifestLoads) {
  // Every case below is this with one fault, so this must load cleanly.
  EXPECT_EQ(error_for(base().dump()), "");
}

TEST_F(BrokenData, NotJson) {
  // Cutting the good manifest in half gives truncated JSON.
  const std::string good = base().dump();
  struct Case {
    const char* what;
    std::string text;
    const char* expect;
  } cases[] = {
      {"empty file", "", "not valid JSON (parse error at byte 1)"},
      {"truncated", good.substr(0, good.size() / 2), "not valid JSON (parse error at byte"},
      {"trailing comma", R"({"rooms": [],})", "not valid JSON (parse error at byte 14)"},
      {"a list at the top", "[1, 2]", "must hold an object, not a list"},
      {"a bare string", "\"rooms\"", "must hold an object, not a string"},
      {"bad UTF-8", "{\"rooms\": \"\xff\"}", "not valid JSON"},
      {"number beyond a double", "{\"rooms\": 1e400}", "not valid JSON (number overflow"},
      {"key written twice", R"({"rooms": [], "sprites": [{"name": "a", "name": "b"}]})",
       "key \"name\" is written twice in one object"},
  };
  // Byte positions count from 1; in the trailing-comma case, the closing brace right after the
  // comma is byte 14 of the text.
  for (const auto& c : cases) expect_error(c.text, c.expect, c.what);
}

TEST_F(BrokenData, EntriesNameTheFileAndTheEntry) {
  struct Case {
    const char* what;
    std::function<void(json&)> edit;
    const char* expect;
  } cases[] = {
      // sections
      {"sprites not a list", [](json& j) { j["sprites"] = json::object(); },
       "sprites must be a list, not an object"},
      {"entry not an object", [](json& j) { j["sprites"][0] = 5; }, "sprites[0] must be an object, not 5"},
      {"no rooms", [](json& j) { j.erase("rooms"); }, "is missing \"rooms\""},
      {"empty rooms", [](json& j) { j["rooms"] = json::array(); }, "rooms is empty"},
      // fields
      {"missing name", [](json& j) { j["sprites"][0].erase("name"); }, "sprites[0]: is missing \"name\""},
      {"empty name", [](json& j) { j["sounds"][0]["name"] = ""; }, "sounds[0]: \"name\" must not be empty"},
      {"missing width", [](json& j) { j["sprites"][0].erase("width"); },
       "sprites[0] \"spr_a\": is missing \"width\""},
      {"width as a string", [](json& j) { j["sprites"][0]["width"] = "32"; },
       "sprites[0] \"spr_a\": \"width\" must be a whole number, not a string"},
      {"fractional height", [](json& j) { j["sprites"][0]["height"] = 2.5; },
       "sprites[0] \"spr_a\": \"height\" must be a whole number, not 2.5"},
      {"zero width", [](json& j) { j["sprites"][1]["width"] = 0; },
       "sprites[1] \"spr_s\": \"width\" must be above 0, not 0"},
      {"negative height", [](json& j) { j["sprites"][0]["height"] = -3; },
       "\"height\" must be above 0, not -3"},
      {"huge sprite", [](json& j) { j["sprites"][0]["width"] = 100000; },
       "sprites[0] \"spr_a\": \"width\" is too large"},
      {"speed as a string", [](json& j) { j["sprites"][0]["speed"] = "fast"; },
       "sprites[0] \"spr_a\": \"speed\" must be a number, not a string"},
      {"origin of one number", [](json& j) { j["sprites"][0]["origin"] = {1}; },
       "sprites[0] \"spr_a\": \"origin\" must be a list of two numbers"},
      {"origin of strings", [](json& j) { j["sprites"][0]["origin"] = {"a", "b"}; },
       "\"origin\" must be a list of two numbers"},
      // indices and names
      {"negative index", [](json& j) { j["fonts"][0]["index"] = -1; },
       "fonts[0] \"fnt_a\": index -1 must not be negative"},
      {"index as a string", [](json& j) { j["objects"][0]["index"] = "0"; },
       "objects[0] \"obj_a\": \"index\" must be a whole number, not a string"},
      {"absurd index", [](json& j) { j["sounds"][0]["index"] = 4000000000LL; },
       "sounds[0] \"snd_a\": index 4000000000 is too large"},
      {"duplicate index", [](json& j) { j["sprites"][1]["index"] = 0; },
       "sprites[1] \"spr_s\": index 0 is already used by \"spr_a\""},
      {"duplicate name across kinds", [](json& j) { j["sounds"][0]["name"] = "spr_a"; },
       "sounds[0] \"spr_a\": name \"spr_a\" is already used by sprites[0]"},
      {"room named like an object",
       [](json& j) {
         // Both are renamed so that first_room still names the room and the only error is the name
         // clash.
         j["rooms"][0]["name"] = "obj_a";
         j["first_room"] = "obj_a";
       },
       "rooms[0] \"obj_a\": name \"obj_a\" is already used by objects[0]"},
      // sprite frames
      {"missing frames", [](json& j) { j["sprites"][0].erase("frames"); },
       "sprites[0] \"spr_a\": is missing \"frames\""},
      {"no frames", [](json& j) { j["sprites"][0]["frames"] = json::array(); },
       "sprites[0] \"spr_a\": \"frames\" is empty"},
      {"frames as a string", [](json& j) { j["sprites"][0]["frames"] = "sprites/square.svg"; },
       "\"frames\" must be a list of files or a strip, not a string"},
      {"frame file missing", [](json& j) { j["sprites"][0]["frames"][0] = "sprites/box.svg"; },
       "sprites[0] \"spr_a\": frame file sprites/box.svg is missing"},
      {"frame not a string", [](json& j) { j["sprites"][0]["frames"][0] = 3; },
       "sprites[0] \"spr_a\": frame file must be a string, not 3"},
      {"absolute path", [](json& j) { j["sprites"][0]["frames"][0] = "/etc/passwd"; },
       "sprites[0] \"spr_a\": frame file /etc/passwd: path must stay inside the data folder"},
      {"path up and out", [](json& j) { j["sprites"][0]["frames"][0] = "../sprites/square.svg"; },
       "path must stay inside the data folder"},
      {"path out through a folder", [](json& j) { j["sounds"][0]["file"] = "sounds/../../x.wav"; },
       "sounds[0] \"snd_a\": file sounds/../../x.wav: path must stay inside the data folder"},
      {"backslash path out", [](json& j) { j["fonts"][0]["file"] = "fonts\\..\\..\\x.ttf"; },
       "path must stay inside the data folder"},
      {"a folder as a frame", [](json& j) { j["sprites"][0]["frames"][0] = "sprites"; },
       "frame file sprites is missing"},
      {"not an SVG", [](json& j) { j["sprites"][0]["frames"][0] = "sprites/junk.svg"; },
       "sprites[0] \"spr_a\": frame file sprites/junk.svg is not an SVG picture"},
      {"strip without a file", [](json& j) { j["sprites"][1]["frames"].erase("strip"); },
       "sprites[1] \"spr_s\": is missing \"strip\""},
      {"strip of zero", [](json& j) { j["sprites"][1]["frames"]["count"] = 0; },
       "sprites[1] \"spr_s\": \"count\" must be above 0, not 0"},
      {"strip not an SVG", [](json& j) { j["sprites"][1]["frames"]["strip"] = "shaders/tint.frag"; },
       "sprites[1] \"spr_s\": strip file shaders/tint.frag is not an SVG picture"},
      {"unknown mask", [](json& j) { j["sprites"][0]["mask"] = "round"; },
       "sprites[0] \"spr_a\": mask \"round\" is unknown"},
      {"mask not a string", [](json& j) { j["sprites"][0]["mask"] = true; },
       "sprites[0] \"spr_a\": \"mask\" must be a string, not a boolean"},
      // sounds, fonts, shaders
      {"sound file missing", [](json& j) { j["sounds"][0]["file"] = "sounds/click.wav"; },
       "sounds[0] \"snd_a\": file sounds/click.wav is missing"},
      {"corrupt sound", [](json& j) { j["sounds"][0]["file"] = "sounds/bad.wav"; },
       "sounds[0] \"snd_a\": file sounds/bad.wav cannot be decoded"},
      {"sound without a file", [](json& j) { j["sounds"][0].erase("file"); },
       "sounds[0] \"snd_a\": is missing \"file\""},
      {"not a font", [](json& j) { j["fonts"][0]["file"] = "fonts/junk.ttf"; },
       "fonts[0] \"fnt_a\": file fonts/junk.ttf cannot be opened"},
      {"font size as a string", [](json& j) { j["fonts"][0]["size"] = "big"; },
       "fonts[0] \"fnt_a\": \"size\" must be a number, not a string"},
      {"font size zero", [](json& j) { j["fonts"][0]["size"] = 0; },
       "fonts[0] \"fnt_a\": \"size\" must be above 0"},
      {"font without a size", [](json& j) { j["fonts"][0].erase("size"); },
       "fonts[0] \"fnt_a\": is missing \"size\""},
      {"shader file missing", [](json& j) { j["shaders"][0]["fragment"] = "shaders/glow.frag"; },
       "shaders[0] \"sh_a\": fragment file shaders/glow.frag is missing"},
      {"blank shader", [](json& j) { j["shaders"][0]["fragment"] = "shaders/blank.frag"; },
       "shaders[0] \"sh_a\": fragment file shaders/blank.frag is empty"},
      {"uniform not a string", [](json& j) { j["shaders"][0]["uniforms"] = {1}; },
       "shaders[0] \"sh_a\": uniforms[0] must be a string, not 1"},
      {"uniforms not a list", [](json& j) { j["shaders"][0]["uniforms"] = "u_amount"; },
       "\"uniforms\" must be a list of names, not a string"},
      // objects
      {"object with unknown sprite", [](json& j) { j["objects"][0]["sprite"] = "spr_nope"; },
       "objects[0] \"obj_a\": uses unknown sprite \"spr_nope\""},
      {"object with a sound for a sprite", [](json& j) { j["objects"][0]["sprite"] = "snd_a"; },
       "objects[0] \"obj_a\": uses unknown sprite \"snd_a\""},
      {"persistent as a string", [](json& j) { j["objects"][0]["persistent"] = "yes"; },
       "objects[0] \"obj_a\": \"persistent\" must be true or false, not a string"},
      // rooms
      {"room index off", [](json& j) { j["rooms"][0]["index"] = 1; },
       "rooms[0] \"rm_a\": index 1 must be 0 (rooms are listed in order)"},
      {"room width as a string", [](json& j) { j["rooms"][0]["width"] = "wide"; },
       "rooms[0] \"rm_a\": \"width\" must be a whole number, not a string"},
      {"room height zero", [](json& j) { j["rooms"][0]["height"] = 0; },
       "rooms[0] \"rm_a\": \"height\" must be above 0"},
      {"unknown layer kind", [](json& j) { j["rooms"][0]["layers"][0]["kind"] = "tiles"; },
       "rooms[0] \"rm_a\": layers[0] \"Inst\": kind \"tiles\" is unknown"},
      {"layer depth as a string", [](json& j) { j["rooms"][0]["layers"][1]["depth"] = "back"; },
       "rooms[0] \"rm_a\": layers[1] \"Bg\": \"depth\" must be a whole number, not a string"},
      {"layer without a name", [](json& j) { j["rooms"][0]["layers"][1].erase("name"); },
       "rooms[0] \"rm_a\": layers[1]: is missing \"name\""},
      {"layer name twice", [](json& j) { j["rooms"][0]["layers"][1]["name"] = "Inst"; },
       "rooms[0] \"rm_a\": layers[1] \"Inst\": name is used by another layer"},
      {"background with nothing", [](json& j) { j["rooms"][0]["layers"][1].erase("colour"); },
       "layers[1] \"Bg\": a background layer needs a sprite or a colour"},
      {"background with unknown sprite", [](json& j) { j["rooms"][0]["layers"][1]["sprite"] = "spr_sky"; },
       "rooms[0] \"rm_a\": layers[1] \"Bg\": uses unknown sprite \"spr_sky\""},
      {"colour out of range", [](json& j) { j["rooms"][0]["layers"][1]["colour"] = -1; },
       "layers[1] \"Bg\": \"colour\" -1 is not a colour"},
      {"unknown object placed", [](json& j) { j["rooms"][0]["instances"][0]["object"] = "obj_nope"; },
       "rooms[0] \"rm_a\": instances[0] places unknown object \"obj_nope\""},
      {"a sprite placed as an object", [](json& j) { j["rooms"][0]["instances"][0]["object"] = "spr_a"; },
       "instances[0] places unknown object \"spr_a\""},
      {"instance on a background layer", [](json& j) { j["rooms"][0]["instances"][0]["layer"] = "Bg"; },
       "rooms[0] \"rm_a\": instances[0] is on layer \"Bg\", which is not an instances layer"},
      {"instance on an unknown layer", [](json& j) { j["rooms"][0]["instances"][0]["layer"] = "Top"; },
       "rooms[0] \"rm_a\": instances[0] is on unknown layer \"Top\""},
      {"instance x as a string", [](json& j) { j["rooms"][0]["instances"][0]["x"] = "1"; },
       "rooms[0] \"rm_a\": instances[0]: \"x\" must be a number, not a string"},
      {"instance without y", [](json& j) { j["rooms"][0]["instances"][0].erase("y"); },
       "rooms[0] \"rm_a\": instances[0]: is missing \"y\""},
      {"setting of null", [](json& j) { j["rooms"][0]["instances"][0]["settings"]["s"] = nullptr; },
       "rooms[0] \"rm_a\": instances[0] setting \"s\" must be a string, number or boolean, not null"},
      {"setting of a list", [](json& j) { j["rooms"][0]["instances"][0]["settings"]["s"] = {1, 2}; },
       "instances[0] setting \"s\" must be a string, number or boolean, not a list"},
      {"settings as a list", [](json& j) { j["rooms"][0]["instances"][0]["settings"] = json::array(); },
       "instances[0]: \"settings\" must be an object, not a list"},
      // first room
      {"unknown first room", [](json& j) { j["first_room"] = "rm_nope"; },
       "first_room \"rm_nope\" is not a room"},
      {"first room names a sprite", [](json& j) { j["first_room"] = "spr_a"; },
       "first_room \"spr_a\" is not a room"},
      {"first room as a number", [](json& j) { j["first_room"] = 0; }, "first_room must be a string, not 0"},
  };
  // Each case starts from a fresh base, so exactly one fault is present; the message must name the
  // section and index, and also the entry's name wherever that name was read.
  for (const auto& c : cases) {
    json j = base();
    c.edit(j);
    expect_error(j.dump(), c.expect, c.what);
  }
}

// SDL_image needs to know a picture's size; the loader checks the root <svg>
// says it before handing the file over.
TEST_F(BrokenData, SvgMustDeclareItsSize) {
  // Each case writes probe.svg as its own root tag followed by this rectangle and a closing tag,
  // then points sprite 0's first frame at it.
  const std::string rect = R"(<rect x="0" y="0" width="4" height="4" stroke-width="1"/>)";
  struct Case {
    const char* what;
    std::string svg;
    bool loads;
  } cases[] = {
      {"width and height", R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)", true},
      {"a viewBox only", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0,0 8 8">)", true},
      {"units and single quotes", "<svg\n  width='8px' height='6mm'>", true},
      {"width with a viewBox", R"(<svg width="8" viewBox="0 0 8 8">)", true},
      {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg">)", false},
      {"only a stroke width", R"(<svg stroke-width="8" stroke-height="8">)", false},
      {"zero size", R"(<svg width="0" height="0">)", false},
      {"percent size", R"(<svg width="100%" height="100%">)", false},
      {"an empty viewBox", R"(<svg viewBox="0 0 0 0">)", false},
      {"no svg element", "<svgx width=\"8\" height=\"8\">", false},
  };
  for (const auto& c : cases) {
    write(dir_ / "sprites" / "probe.svg", c.svg + rect + "</svg>");
    json j = base();
    j["sprites"][0]["frames"][0] = "sprites/probe.svg";
    std::string msg = error_for(j.dump());
    // A size must come from width and height or from a non-empty viewBox; zero sizes, percent
    // sizes, stroke attributes and a tag that merely starts with svg are all rejected.
    if (c.loads) {
      EXPECT_EQ(msg, "") << c.what;
    } else {
      // A rejected file must give the message about an SVG picture with a size, naming the file.
      EXPECT_NE(msg.find("frame file sprites/probe.svg is not an SVG picture with a size"), std::string::npos)
          << c.what << ": " << msg;
    }
  }
}

TEST_F(BrokenData, MissingFolderOrManifest) {
  // A folder that does not exist must report its manifest path followed by ': cannot be read',
  // exactly.
  const fs::path nowhere = dir_ / "no_such_folder";
  try {
    load_data(nowhere);
    FAIL() << "loaded a folder that is not there";
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()), (nowhere / "manifest.json").string() + ": cannot be read");
  }
}

// Any field replaced by any wrong kind of value gives a DataError (or loads,
// where the value happens to be acceptable), never another exception.
TEST_F(BrokenData, EveryFieldWithWrongValuesNeverEscapesAsAnotherError) {
  // flatten turns the base into JSON-pointer paths, one for every leaf value, so each leaf can be
  // replaced in turn.
  const json flat = base().flatten();
  // Eight wrong values: null, a string, a negative number, a huge number, a boolean, an empty
  // list, an empty object and a fraction.
  const json wrong[] = {nullptr, "x", -1, 1e300, true, json::array(), json::object(), 0.5};
  int errors = 0, loads = 0;
  for (const auto& [path, value] : flat.items()) {
    for (const json& w : wrong) {
      json j = base();
      // Replaces one leaf on a fresh base, which makes eight loads per leaf in all.
      j[json::json_pointer(path)] = w;
      write(dir_ / "manifest.json", j.dump());
      try {
        load_data(dir_);
        ++loads;
      } catch (const DataError& e) {
        ++errors;
        EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
      } catch (const std::exception& e) {
        ADD_FAILURE() << path << " = " << w.dump() << " threw " << e.what();
      }
    }
  }
  // Some values are acceptable where they land, so loads are allowed, but they must be fewer than
  // the errors.
  EXPECT_GT(errors, loads);
}

// The data file: a folder with manifest.json and the asset files it names.
// Loading checks everything and throws DataError with one line naming the file
// and the entry; it never crashes on a bad or truncated file.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/assets.h"
#include "platform/audio.h"
#include "platform/mask.h"
#include "platform/text.h"
#include "platform/value.h"

namespace eng {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a sprite frame's picture comes from: an SVG file, or one cell of an SVG
// strip that holds `strip_count` frames side by side.
struct FrameSource {
  std::filesystem::path file;  // absolute
  int strip_index = 0;
  int strip_count = 1;
};

// A sprite's collision masks, one per frame. They are made from the frames
// rasterised at their logical size the first time any is asked for (from any
// thread), so they are the same with or without a window. Copies share them.
class MaskSet {
 public:
  MaskSet() = default;
  // `full`: every frame's mask is the whole width x height.
  MaskSet(MaskKind kind, bool full, int width, int height, std::vector<FrameSource> frames);

  const Mask& operator[](std::size_t frame) const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // Every frame's, in order (made first if need be).
  const std::vector<Mask>& all() const;
  std::vector<Mask>::const_iterator begin() const { return all().begin(); }
  std::vector<Mask>::const_iterator end() const { return all().end(); }
  // Makes them now if they are not made yet. Throws DataError naming the file
  // when a frame can no longer be rasterised.
  void prepare() const;
  bool ready() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct SpriteAsset {
  int index = 0;
  std::string name;
  int width = 0, height = 0;        // logical size in room pixels
  double xorigin = 0, yorigin = 0;
  double speed = 1;                 // frames per step at image_speed 1
  using FrameSource = eng::FrameSource;
  std::vector<FrameSource> frames;
  MaskSet masks;                    // one per frame
  int frame_count() const { return int(frames.size()); }
};

struct SoundAsset {
  int index = 0;
  std::string name;
  std::filesystem::path file;
  std::shared_ptr<const Samples> pcm;  // checked and opened at load, read as it plays
};

struct FontAsset {
  int index = 0;
  std::string name;
  std::filesystem::path file;
  double size = 16;
  std::shared_ptr<FontFace> face;
};

struct ShaderAsset {
  int index = 0;
  std::string name;
  std::filesystem::path fragment_file;
  std::string fragment_source;           // GLSL 330 fragment shader
  std::vector<std::string> uniforms;     // float uniforms the game may set
};

struct ObjectInfo {
  int index = 0;
  std::string name;
  Sprite sprite;
  bool persistent = false;
  bool visible = true;
};

enum class LayerKind { instances, background, effect };

struct LayerInfo {
  std::string name;
  int depth = 0;
  LayerKind kind = LayerKind::instances;
  Sprite background;        // background layers: drawn at (0, 0) stretched over the room
  int colour = 0;           // background layers without a sprite: a plain colour
};

struct PlacedInstance {
  Object object;
  std::string layer;
  double x = 0, y = 0;
  double xscale = 1, yscale = 1, angle = 0;
  double frame = 0;
  Sprite sprite;  // none: the object's own
  std::vector<std::pair<std::string, Value>> settings;  // applied after the definitions
};

struct RoomInfo {
  int index = 0;
  std::string name;
  int width = 0, height = 0;
  int speed = 60;
  std::vector<LayerInfo> layers;
  std::vector<PlacedInstance> instances;  // in instance order
};

enum class AssetKind { none, sprite, sound, font, shader, object, room };

struct DataFile {
  std::filesystem::path dir;
  std::vector<std::optional<SpriteAsset>> sprites;  // by index; gaps allowed
  std::vector<std::optional<SoundAsset>> sounds;
  std::vector<std::optional<FontAsset>> fonts;
  std::vector<std::optional<ShaderAsset>> shaders;
  std::vector<std::optional<ObjectInfo>> objects;
  std::vector<RoomInfo> rooms;                      // in order, index = position
  int first_room = 0;
  std::map<std::string, std::pair<AssetKind, int>, std::less<>> names;

  const SpriteAsset* sprite(Sprite s) const;
  const SoundAsset* sound(Sound s) const;
  const FontAsset* font(Font f) const;
  const ShaderAsset* shader(Shader s) const;
  const ObjectInfo* object(Object o) const;
  const RoomInfo* room(Room r) const;
};

struct LoadOptions {
  bool sounds = true;  // decode the sound files (benchmarks may skip them)
};

// Throws DataError.
std::shared_ptr<const DataFile> load_data(const std::filesystem::path& dir, const LoadOptions& opt = {});

// Rasterises an SVG file to w x h pixels of 8-bit RGBA (row-major, straight
// alpha). Throws DataError naming the file when it cannot be read.
std::vector<std::uint8_t> rasterise_svg(const std::filesystem::path& file, int w, int h);

// The same pixels kept where the rasteriser drew them, with no copy made:
// rows are pitch() bytes apart.
class RasterImage {
 public:
  RasterImage() = default;
  RasterImage(RasterImage&& o) noexcept { *this = std::move(o); }
  RasterImage& operator=(RasterImage&& o) noexcept;
  RasterImage(const RasterImage&) = delete;
  RasterImage& operator=(const RasterImage&) = delete;
  ~RasterImage();

  int width() const { return w_; }
  int height() const { return h_; }
  int pitch() const { return pitch_; }
  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }

 private:
  friend RasterImage rasterise_svg_image(const std::filesystem::path& file, int w, int h);
  void* surface_ = nullptr;  // the rasteriser's own
  std::uint8_t* data_ = nullptr;
  int w_ = 0, h_ = 0, pitch_ = 0;
};
RasterImage rasterise_svg_image(const std::filesystem::path& file, int w, int h);
// One frame of a sprite at w x h pixels (a strip cell is cut out of its strip).
std::vector<std::uint8_t> rasterise_frame(const SpriteAsset::FrameSource& f, int w, int h);

}  // namespace eng

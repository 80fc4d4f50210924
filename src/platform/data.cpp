// Loads the data file: manifest.json checked entry by entry; the SVG frames are
// checked, and rasterised for their masks when first needed. Depends on nlohmann-json, SDL2_image, audio.h, text.h.
#include "platform/data.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

namespace eng {

namespace fs = std::filesystem;

namespace {

template <class T>
const T* slot(const std::vector<std::optional<T>>& v, int i) {
  // Returns null for a negative index, an index past the end, or a slot no manifest entry filled,
  // since indices may leave gaps.
  if (i < 0 || std::size_t(i) >= v.size() || !v[std::size_t(i)]) return nullptr;
  return &*v[std::size_t(i)];
}

}  // namespace

const SpriteAsset* DataFile::sprite(Sprite s) const { return slot(sprites, s.index); }
const SoundAsset* DataFile::sound(Sound s) const { return slot(sounds, s.index); }
const FontAsset* DataFile::font(Font f) const { return slot(fonts, f.index); }
const ShaderAsset* DataFile::shader(Shader s) const { return slot(shaders, s.index); }
const ObjectInfo* DataFile::object(Object o) const { return slot(objects, o.index); }
// Rooms are kept densely by list position, because read_room requires each room's index to equal
// that position.
const RoomInfo* DataFile::room(Room r) const {
  if (r.index < 0 || std::size_t(r.index) >= rooms.size()) return nullptr;
  return &rooms[std::size_t(r.index)];
}

// ---------------------------------------------------------------- SVG

namespace {

// Frames are rasterised whole, so a picture is capped well below what would
// exhaust memory on a typo like "width": 96000.
constexpr int max_side = 16384;
// 16 × 2^20 pixels, which is one 4096 × 4096 picture.
constexpr long long max_pixels = 16LL << 20;

// Library messages end up inside our one-line errors.
std::string one_line(std::string s) {
  // Control characters, newlines included, become spaces so that a message stays on one line.
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return s;
}

// The value of attribute `name` in an opening tag, or "". The name must start
// an attribute, so "stroke-width" is not "width".
std::string attribute(const std::string& tag, const std::string& name) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // Tries every occurrence of the name. An occurrence counts only when whitespace comes before it
  // and "=" follows (spaces allowed around "="), so "stroke-width" is passed over.
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    std::size_t k = at + name.size();
    while (k < tag.size() && space(tag[k])) ++k;
    if (at == 0 || !space(tag[at - 1]) || k >= tag.size() || tag[k] != '=') continue;
    ++k;
    while (k < tag.size() && space(tag[k])) ++k;
    // An unquoted value ends the search with "" and no later occurrence is tried. The closing
    // quote must match the opening one.
    if (k >= tag.size() || (tag[k] != '"' && tag[k] != '\'')) return "";
    std::size_t end = tag.find(tag[k], k + 1);
    return end == std::string::npos ? "" : tag.substr(k + 1, end - k - 1);
  }
  return "";
}

// Numbers in an attribute (separated by spaces or commas); a length in
// percent reads as nothing, as it has no viewport to refer to.
std::vector<double> numbers(const std::string& v) {
  std::vector<double> out;
  const char *p = v.data(), *end = v.data() + v.size();
  while (p < end) {
    while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    if (p == end) break;
    double d = 0;
    auto r = std::from_chars(p, end, d);
    // Reading stops at the first token that is not a number or is a percentage, keeping what came
    // before. For example, "0 0 100%" gives [0, 0].
    if (r.ec != std::errc() || (r.ptr < end && *r.ptr == '%')) break;
    out.push_back(d);
    p = r.ptr;
    while (p < end && std::isalpha(static_cast<unsigned char>(*p))) ++p;  // a unit: px, mm ...
  }
  return out;
}

// Whether the root <svg> says how big it is. SDL_image cannot draw a picture
// without a size, and leaks the parsed picture when it refuses one.
bool has_size(const std::string& text) {
  std::size_t at = 0;
  // Skips tags such as "<svgx" by requiring a space, ">" or "/" after "<svg", so that only the
  // root element is read.
  while ((at = text.find("<svg", at)) != std::string::npos) {
    char next = at + 4 < text.size() ? text[at + 4] : '\0';
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/') break;
    at += 4;
  }
  if (at == std::string::npos) return false;
  // Without a closing ">", substr takes the rest of the text as the tag.
  const std::string tag = text.substr(at, text.find('>', at) - at);
  auto positive = [](const std::vector<double>& n, std::size_t i) {
    return n.size() > i && std::isfinite(n[i]) && n[i] > 0;
  };
  const std::vector<double> w = numbers(attribute(tag, "width")), h = numbers(attribute(tag, "height"));
  const std::vector<double> box = numbers(attribute(tag, "viewBox"));
  // Each side needs its own positive length or the matching viewBox entry. For example, viewBox="0
  // 0 32 16" with no width or height passes.
  return (positive(w, 0) || positive(box, 2)) && (positive(h, 0) || positive(box, 3));
}

// Reads an SVG file (or, with `head`, enough of its start to hold the root
// tag) and checks it says how big it is.
bool read_svg(const fs::path& file, std::string& text, std::string& why, bool head = false) {
  std::ifstream in(file, std::ios::binary);
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // Files over 64 MiB are refused before any byte is read.
    if (size > (64 << 20)) {
      why = "is too large for a picture";
      return false;
    }
    in.seekg(0);
    std::streamoff want = size;
    // In head mode at most the first 16 KiB is read. If the root tag is complete there, the whole
    // file is never loaded; otherwise the whole file is read below.
    if (head) {
      text.resize(std::size_t(std::min<std::streamoff>(size, 16 << 10)));
      in.read(text.data(), std::streamsize(text.size()));
      const std::size_t root = text.find("<svg");
      if (root != std::string::npos && text.find('>', root) != std::string::npos) want = 0;
    }
    // Rewinds and replaces the head with the full file.
    if (want > 0) text.assign(std::istreambuf_iterator<char>(in.seekg(0)), std::istreambuf_iterator<char>());
  }
  // Stopping at end of file is not a failure; a stream that could not be opened reaches this line
  // with neither check passed.
  if (!in && !in.eof()) {
    why = "cannot be read";
    return false;
  }
  if (!has_size(text)) {
    why = "is not an SVG picture with a size (an <svg> with width and height, or a viewBox)";
    return false;
  }
  return true;
}

// The picture as an SDL surface of exactly w x h in our byte order, or null with `why`.
SDL_Surface* rasterise(const fs::path& file, int w, int h, std::string& why) {
  std::string text;
  if (!read_svg(file, text, why)) return nullptr;
  // The memory stream reads from text, so text must stay alive until the stream is closed.
  SDL_RWops* rw = SDL_RWFromConstMem(text.data(), int(text.size()));
  SDL_Surface* img = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
  if (rw) SDL_RWclose(rw);
  // Releases the source text's memory before conversion and fitting allocate more surfaces.
  std::string().swap(text);
  if (!img) {
    why = "is not a picture SVG can draw (" + one_line(SDL_GetError()) + ")";
    return nullptr;
  }
  // SDL_image draws in the byte order we keep, so usually nothing is converted.
  SDL_Surface* rgba = img;
  // alpha_of and the row copies treat each pixel as 4 bytes with alpha in byte 3, which relies on
  // this one format.
  if (img->format->format != SDL_PIXELFORMAT_ABGR8888) {
    rgba = SDL_ConvertSurfaceFormat(img, SDL_PIXELFORMAT_ABGR8888, 0);
    // The drawn surface is freed whether or not the conversion worked.
    SDL_FreeSurface(img);
    if (!rgba) {
      why = "cannot be converted (" + one_line(SDL_GetError()) + ")";
      return nullptr;
    }
  }
  if (rgba->w == w && rgba->h == h) return rgba;
  // SDL_image keeps the picture's aspect, rounding up; a pixel of rounding is
  // cropped or padded, a real mismatch is stretched to the sprite's box.
  SDL_Surface* fit = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  bool ok = fit != nullptr;
  // A difference of more than one pixel on either side is stretched with linear filtering. For
  // example, asking for 100x50 and getting 101x50 is copied and cropped, while 200x50 is
  // stretched.
  if (ok && (std::abs(rgba->w - w) > 1 || std::abs(rgba->h - h) > 1)) {
    ok = SDL_SoftStretchLinear(rgba, nullptr, fit, nullptr) == 0;
  } else if (ok) {
    SDL_LockSurface(rgba);
    SDL_LockSurface(fit);
    // Copies the overlap row by row, stepping each surface by its own pitch; a row or column the
    // copy does not reach stays as it was created.
    const int cw = std::min(w, rgba->w), ch = std::min(h, rgba->h);
    for (int y = 0; y < ch; ++y) {
      std::copy_n(static_cast<const std::uint8_t*>(rgba->pixels) + std::size_t(y) * std::size_t(rgba->pitch),
                  std::size_t(cw) * 4, static_cast<std::uint8_t*>(fit->pixels) + std::size_t(y) * std::size_t(fit->pitch));
    }
    SDL_UnlockSurface(fit);
    SDL_UnlockSurface(rgba);
  }
  // The intermediate surface is freed on every path. fit is freed only on failure; otherwise it
  // goes to the caller.
  SDL_FreeSurface(rgba);
  if (!ok) {
    why = "cannot be fitted to " + std::to_string(w) + "x" + std::to_string(h) + " (" + one_line(SDL_GetError()) + ")";
    SDL_FreeSurface(fit);
    return nullptr;
  }
  return fit;
}

// Cell `i` of a strip `count` cells wide, each w x h.
std::vector<std::uint8_t> cut_cell(const std::vector<std::uint8_t>& strip, int w, int h, int count, int i) {
  // The strip is tightly packed at count × w pixels per row. For example, with w = 32, count = 4
  // and i = 2, a strip row is 512 bytes and the cell starts at byte 256 of each row.
  std::vector<std::uint8_t> cell(std::size_t(w) * std::size_t(h) * 4);
  const std::size_t row = std::size_t(w) * 4, strip_row = row * std::size_t(count);
  for (int y = 0; y < h; ++y) {
    std::copy_n(strip.data() + std::size_t(y) * strip_row + std::size_t(i) * row, row,
                cell.data() + std::size_t(y) * row);
  }
  return cell;
}

std::vector<std::uint8_t> alpha_of(const std::vector<std::uint8_t>& rgba) {
  // One byte per pixel, taken from the fourth byte of each RGBA pixel.
  std::vector<std::uint8_t> a(rgba.size() / 4);
  for (std::size_t k = 0; k < a.size(); ++k) a[k] = rgba[k * 4 + 3];
  return a;
}

}  // namespace

RasterImage& RasterImage::operator=(RasterImage&& o) noexcept {
  if (this != &o) {
    // Frees its own surface before taking the other's, then empties the source so that its
    // destructor releases nothing.
    SDL_FreeSurface(static_cast<SDL_Surface*>(surface_));
    surface_ = std::exchange(o.surface_, nullptr);
    data_ = std::exchange(o.data_, nullptr);
    w_ = std::exchange(o.w_, 0);
    h_ = std::exchange(o.h_, 0);
    pitch_ = std::exchange(o.pitch_, 0);
  }
  return *this;
}

RasterImage::~RasterImage() { SDL_FreeSurface(static_cast<SDL_Surface*>(surface_)); }

RasterImage rasterise_svg_image(const fs::path& file, int w, int h) {
  assert(w > 0 && h > 0 && "an SVG is rasterised at a positive size");
  // Limits are checked before any drawing, so an oversized request throws instead of allocating.
  if (w > max_side || h > max_side || (long long)w * h > max_pixels) {
    throw DataError(file.string() + ": " + std::to_string(w) + "x" + std::to_string(h) +
                    " is too large to rasterise");
  }
  std::string why;
  SDL_Surface* s = rasterise(file, w, h, why);
  if (!s) throw DataError(file.string() + ": " + why);
  // Surfaces made in software need no locking.
  RasterImage img;
  img.surface_ = s;
  img.data_ = static_cast<std::uint8_t*>(s->pixels);
  img.w_ = s->w;
  img.h_ = s->h;
  img.pitch_ = s->pitch;
  return img;
}

std::vector<std::uint8_t> rasterise_svg(const fs::path& file, int w, int h) {
  const RasterImage img = rasterise_svg_image(file, w, h);
  // Copies rows into a tightly packed w × h × 4 buffer, dropping any pitch padding; the surface is
  // freed when img goes out of scope.
  std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h) * 4);
  for (int y = 0; y < h; ++y) {
    std::copy_n(img.data() + std::size_t(y) * std::size_t(img.pitch()), std::size_t(w) * 4,
                out.data() + std::size_t(y) * std::size_t(w) * 4);
  }
  return out;
}

std::vector<std::uint8_t> rasterise_frame(const SpriteAsset::FrameSource& f, int w, int h) {
  assert(f.strip_count >= 1 && f.strip_index >= 0 && f.strip_index < f.strip_count &&
         "a frame lies inside its strip");
  if (f.strip_count == 1) return rasterise_svg(f.file, w, h);
  // Draws the whole strip at count times the width on every call and keeps one cell.
  // MaskSet::prepare avoids repeating this for neighbouring frames.
  return cut_cell(rasterise_svg(f.file, w * f.strip_count, h), w, h, f.strip_count, f.strip_index);
}

// ---------------------------------------------------------------- masks

struct MaskSet::State {
  MaskKind kind = MaskKind::rect;
  bool full = false;
  int width = 0, height = 0;
  std::vector<FrameSource> frames;
  std::mutex mutex;
  std::atomic<bool> made{false};
  std::vector<Mask> masks;
};

MaskSet::MaskSet(MaskKind kind, bool full, int width, int height, std::vector<FrameSource> frames)
    : state_(std::make_shared<State>()) {
  state_->kind = kind;
  state_->full = full;
  state_->width = width;
  state_->height = height;
  state_->frames = std::move(frames);
}

// A MaskSet with no state has no frames and counts as ready, so all() gives an empty list and
// nothing is drawn.
std::size_t MaskSet::size() const { return state_ ? state_->frames.size() : 0; }

bool MaskSet::ready() const { return !state_ || state_->made.load(std::memory_order_acquire); }

// Double-checked: the acquire load is the fast path, and the relaxed re-check under the mutex is
// enough because the lock orders it after any earlier builder's store.
void MaskSet::prepare() const {
  if (ready()) return;
  State& st = *state_;
  std::lock_guard<std::mutex> lock(st.mutex);
  if (st.made.load(std::memory_order_relaxed)) return;
  // If a rasterisation throws DataError, the lock is released and made stays false, so a later
  // call tries again.
  std::vector<Mask> masks;
  masks.reserve(st.frames.size());
  // strip_of points into st.frames, which is never changed after construction. Only consecutive
  // frames of the same file and count share a drawing; a repeat further on draws again.
  std::vector<std::uint8_t> strip;  // a strip's frames share one rasterisation
  const FrameSource* strip_of = nullptr;
  for (const FrameSource& f : st.frames) {
    // A full mask needs only the sprite box, so no picture is drawn.
    if (st.full) {
      masks.push_back(full_mask(st.kind, st.width, st.height));
      continue;
    }
    if (f.strip_count == 1) {
      masks.push_back(make_mask(st.kind, alpha_of(rasterise_svg(f.file, st.width, st.height)).data(), st.width,
                                st.height));
      continue;
    }
    if (!strip_of || strip_of->file != f.file || strip_of->strip_count != f.strip_count) {
      strip = rasterise_svg(f.file, st.width * f.strip_count, st.height);
      strip_of = &f;
    }
    const auto cell = cut_cell(strip, st.width, st.height, f.strip_count, f.strip_index);
    masks.push_back(make_mask(st.kind, alpha_of(cell).data(), st.width, st.height));
  }
  st.masks = std::move(masks);
  // The release store publishes masks to any thread that sees made through the acquire load in
  // ready().
  st.made.store(true, std::memory_order_release);
}

const std::vector<Mask>& MaskSet::all() const {
  // Gives callers a reference that stays valid even for a MaskSet with no state.
  static const std::vector<Mask> none;
  if (!state_) return none;
  prepare();
  return state_->masks;
}

const Mask& MaskSet::operator[](std::size_t frame) const {
  assert(state_ && frame < state_->frames.size() && "a mask of a frame the sprite has");
  prepare();
  return state_->masks[frame];
}

// ---------------------------------------------------------------- the manifest

namespace {

// ordered_json keeps a room's settings in the order they are written.
using json = nlohmann::ordered_json;

// put resizes a vector to index + 1, so this bound caps the allocation.
constexpr int max_index = 99999;  // a typo'd index must not allocate gigabytes

std::string in_quotes(const std::string& s) { return "\"" + s + "\""; }

std::string kind_of(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a string";
    case json::value_t::boolean: return "a boolean";
    // Numbers are shown by value, so a message reads "not 3.5" rather than naming a type.
    case json::value_t::number_float: {
      std::ostringstream o;
      o << j.get<double>();
      return o.str();
    }
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return j.dump();
    default: return "something else";
  }
}

// A path from the manifest, refused unless it stays inside the data folder.
// Backslashes count as separators too, so a Windows-made file cannot sneak out.
bool inside(const std::string& rel) {
  // Refuses empty paths, embedded NULs, a leading slash or backslash, a drive letter such as "C:",
  // root paths, and any component that is exactly "..". "a/../b" is refused, while "a..b" passes.
  if (rel.empty() || rel.find('\0') != std::string::npos) return false;
  if (rel[0] == '/' || rel[0] == '\\' || (rel.size() > 1 && rel[1] == ':')) return false;
  if (fs::path(rel).has_root_path()) return false;
  std::size_t start = 0;
  // Using <= also checks the empty component after a trailing separator.
  while (start <= rel.size()) {
    std::size_t end = rel.find_first_of("/\\", start);
    if (end == std::string::npos) end = rel.size();
    if (rel.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

// Builds one DataFile from manifest.json. Every problem goes through fail, which throws DataError
// naming the manifest and the entry.
class Loader {
 public:
  Loader(const fs::path& dir, const LoadOptions& opt)
      : dir_(dir), manifest_((dir / "manifest.json").string()), opt_(opt), d_(std::make_shared<DataFile>()) {
    d_->dir = dir;
  }

  // read_root must run before read_all, which reads from root_.
  std::shared_ptr<const DataFile> run() {
    try {
      read_root();
      read_all();
    } catch (const nlohmann::json::exception& e) {
      // Every field is type-checked first, so this is only a safety net.
      fail(at_, one_line(e.what()));
    } catch (const fs::filesystem_error& e) {
      fail(at_, one_line(e.what()));
    }
    return d_;
  }

 private:
  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    // Names and paths come from the file, so a stray newline is flattened too.
    throw DataError(one_line(manifest_ + ": " + (where.empty() ? what : where + " " + what)));
  }

  // ------------------------------------------------------------ fields

  const json* find(const json& obj, const char* key) const {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
  }

  const json& need(const json& obj, const char* key, const std::string& where) const {
    const json* v = find(obj, key);
    if (!v) fail(where, "is missing " + in_quotes(key));
    return *v;
  }

  double number(const json& obj, const char* key, const std::string& where,
                std::optional<double> def = {}) const {
    // With a default, an absent key gives the default; without one, an absent key is an error.
    const json* v = def ? find(obj, key) : &need(obj, key, where);
    if (!v) return *def;
    if (!v->is_number()) fail(where, in_quotes(key) + " must be a number, not " + kind_of(*v));
    double d = v->get<double>();
    // Rejects infinities and NaN.
    if (!std::isfinite(d)) fail(where, in_quotes(key) + " must be a finite number");
    return d;
  }

  long long whole(const json& obj, const char* key, const std::string& where,
                  std::optional<long long> def = {}) const {
    const json* v = def ? find(obj, key) : &need(obj, key, where);
    if (!v) return *def;
    // Kept far inside long long, so callers can compare and convert freely.
    constexpr double most = 1e15;
    // Floats with no fraction count as whole. For example, 3.0 gives 3, while 3.5 is refused.
    const bool whole_float = v->is_number_float() && v->get<double>() == std::floor(v->get<double>());
    if (!v->is_number_integer() && !whole_float) {
      fail(where, in_quotes(key) + " must be a whole number, not " + kind_of(*v));
    }
    const double approx = v->get<double>();
    // Checking the double also catches unsigned values beyond long long. For example,
    // 18446744073709551615 reads as about 1.8e19 and is refused before get<long long>.
    if (approx > most || approx < -most) fail(where, in_quotes(key) + " is too large (" + kind_of(*v) + ")");
    return v->is_number_float() ? (long long)approx : v->get<long long>();
  }

  int positive(const json& obj, const char* key, const std::string& where, int most,
               std::optional<long long> def = {}) const {
    // The result lies from 1 to most, so narrowing it to int is exact whenever most fits an int.
    long long n = whole(obj, key, where, def);
    if (n <= 0) fail(where, in_quotes(key) + " must be above 0, not " + std::to_string(n));
    if (n > most) fail(where, in_quotes(key) + " is too large (" + std::to_string(n) + ")");
    return int(n);
  }

  int bounded(const json& obj, const char* key, const std::string& where) const {
    long long n = whole(obj, key, where);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
      fail(where, in_quotes(key) + " is out of range (" + std::to_string(n) + ")");
    }
    return int(n);
  }

  bool flag(const json& obj, const char* key, const std::string& where, bool def) const {
    // An absent flag takes def; a present one must be a JSON boolean, so 0 or "true" are refused.
    const json* v = find(obj, key);
    if (!v) return def;
    if (!v->is_boolean()) fail(where, in_quotes(key) + " must be true or false, not " + kind_of(*v));
    return v->get<bool>();
  }

  // `v` itself must be a non-empty string; `label` names it in messages.
  std::string string_value(const json& v, const std::string& label, const std::string& where) const {
    if (!v.is_string()) fail(where, label + " must be a string, not " + kind_of(v));
    std::string s = v.get<std::string>();
    if (s.empty()) fail(where, label + " must not be empty");
    return s;
  }
  std::string text(const json& obj, const char* key, const std::string& where) const {
    return string_value(need(obj, key, where), in_quotes(key), where);
  }

  // `what` names the file's role in messages: "file", "frame file" ...
  fs::path file(const json& v, const std::string& what, const std::string& where) const {
    std::string rel = string_value(v, what, where);
    if (!inside(rel)) fail(where, what + " " + rel + ": path must stay inside the data folder");
    // The path is normalised and must name an existing regular file. It is made absolute when that
    // succeeds; otherwise the normalised path is kept.
    fs::path full = (dir_ / rel).lexically_normal();
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) fail(where, what + " " + rel + " is missing");
    fs::path abs = fs::absolute(full, ec);
    return ec ? full : abs;
  }

  // The list under `key`, or null when the manifest has none.
  const json* section(const char* key) const {
    // Returns null when the key is absent, which lets optional sections be skipped.
    const json* v = find(root_, key);
    if (v && !v->is_array()) fail(key, "must be a list, not " + kind_of(*v));
    return v;
  }

  // "sprites[3] \"spr_box\":", naming an entry by its place in the list.
  std::string entry(const char* list, std::size_t i, const json& e) const {
    std::string where = std::string(list) + "[" + std::to_string(i) + "]";
    if (!e.is_object()) fail(where, "must be an object, not " + kind_of(e));
    const json* n = find(e, "name");
    // The name is not yet validated here, so it is added only when it is a non-empty string.
    if (n && n->is_string() && !n->get<std::string>().empty()) {
      where += " " + in_quotes(n->get<std::string>());
    }
    return where + ":";
  }

  // Reads and registers the entry's name; `owner` ("sprites[2]") is what a
  // later duplicate is told about.
  std::string name(const json& e, const std::string& where, AssetKind kind, int index,
                   const std::string& owner) {
    // All kinds share one name space, so a sprite and an object cannot share a name; the second is
    // refused, naming the list place of the first.
    std::string n = text(e, "name", where);
    auto it = owners_.find(n);
    if (it != owners_.end()) fail(where, "name " + in_quotes(n) + " is already used by " + it->second);
    owners_.emplace(n, owner);
    d_->names.emplace(n, std::make_pair(kind, index));
    return n;
  }

  int index(const json& e, const std::string& where) const {
    long long i = whole(e, "index", where);
    // Indices run from 0 to max_index.
    if (i < 0) fail(where, "index " + std::to_string(i) + " must not be negative");
    if (i > max_index) {
      fail(where, "index " + std::to_string(i) + " is too large (at most " + std::to_string(max_index) + ")");
    }
    return int(i);
  }

  template <class T>
  void put(std::vector<std::optional<T>>& v, T&& item, const std::string& where) const {
    // Each kind has its own vector, so sprite 3 and sound 3 may both exist. A second entry with
    // the same index in one kind is refused, naming the holder.
    const std::size_t i = std::size_t(item.index);
    if (i >= v.size()) v.resize(i + 1);
    if (v[i]) fail(where, "index " + std::to_string(i) + " is already used by " + in_quotes(v[i]->name));
    v[i] = std::move(item);
  }

  // A name that must refer to an asset of `kind` ("sprite", "object").
  int lookup(const std::string& n, AssetKind kind) const {
    auto it = d_->names.find(n);
    // Gives -1 both for an unknown name and for a name of another kind.
    return it != d_->names.end() && it->second.first == kind ? it->second.second : -1;
  }

  // ------------------------------------------------------------ sections

  void read_root() {
    std::error_code ec;
    // Checked first so that a missing manifest gives "cannot be read" rather than a parse error on
    // an empty body.
    if (!fs::is_regular_file(manifest_, ec)) fail("", "cannot be read");
    std::ifstream in(manifest_, std::ios::binary);
    std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) fail("", "cannot be read");
    // JSON lets a key repeat and keeps only one; in a hand-edited manifest
    // that silently drops a setting, so it is refused.
    std::vector<std::vector<std::string>> keys;
    std::string repeated;
    // Keeps a stack of the keys seen in each open object. Only the first repeat is recorded, and
    // returning true keeps every parsed value.
    auto watch = [&](int, json::parse_event_t ev, json& parsed) {
      if (ev == json::parse_event_t::object_start) {
        keys.emplace_back();
      } else if (ev == json::parse_event_t::object_end && !keys.empty()) {
        keys.pop_back();
      } else if (ev == json::parse_event_t::key && !keys.empty() && repeated.empty()) {
        std::string k = parsed.get<std::string>();
        for (const auto& have : keys.back()) {
          if (have == k) repeated = k;
        }
        keys.back().push_back(std::move(k));
      }
      return true;
    };
    try {
      root_ = json::parse(body, watch);
    } catch (const json::parse_error& e) {
      // e.byte is the position in the manifest where parsing stopped.
      fail("", "not valid JSON (parse error at byte " + std::to_string(e.byte) + ")");
    } catch (const json::exception& e) {
      // Such as a number too large for a double.
      std::string what = e.what();
      // Keeps the library's message without its bracketed identifier prefix.
      fail("", "not valid JSON (" + one_line(what.substr(what.find("] ") + 2)) + ")");
    }
    if (!repeated.empty()) fail("", "key " + in_quotes(repeated) + " is written twice in one object");
    if (!root_.is_object()) fail("", "must hold an object, not " + kind_of(root_));
  }

  void read_all() {
    // Objects refer to sprites and rooms to both, so the order matters.
    each("sprites", [&](const json& e, const std::string& w, std::size_t i) { read_sprite(e, w, i); });
    each("sounds", [&](const json& e, const std::string& w, std::size_t i) { read_sound(e, w, i); });
    each("fonts", [&](const json& e, const std::string& w, std::size_t i) { read_font(e, w, i); });
    each("shaders", [&](const json& e, const std::string& w, std::size_t i) { read_shader(e, w, i); });
    each("objects", [&](const json& e, const std::string& w, std::size_t i) { read_object(e, w, i); });
    at_ = "rooms";
    // Rooms are the one required section; the others may be absent.
    if (!find(root_, "rooms")) fail("", "is missing \"rooms\"");
    // Rooms are named before any is read, so nothing depends on their order.
    const json& rooms = *section("rooms");
    if (rooms.empty()) fail("rooms", "is empty; the game needs a room to start in");
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      std::string where = entry("rooms", i, rooms[i]);
      // The first pass only registers names, with a room's list position as its index.
      name(rooms[i], where, AssetKind::room, int(i), label("rooms", i));
    }
    for (std::size_t i = 0; i < rooms.size(); ++i) {
      at_ = entry("rooms", i, rooms[i]);
      read_room(rooms[i], at_, i);
    }
    at_ = "first_room";
    // first_room is optional; when it is absent, d_->first_room is left as it was.
    if (const json* f = find(root_, "first_room")) {
      std::string n = string_value(*f, "first_room", "");
      int r = lookup(n, AssetKind::room);
      if (r < 0) fail("", "first_room " + in_quotes(n) + " is not a room");
      d_->first_room = r;
    }
  }

  template <class F>
  void each(const char* list, F&& read) {
    // at_ is set before each entry so that the safety net in run names the entry being read.
    at_ = list;
    const json* s = section(list);
    if (!s) return;
    for (std::size_t i = 0; i < s->size(); ++i) {
      at_ = entry(list, i, (*s)[i]);
      read((*s)[i], at_, i);
    }
  }

  static std::string label(const char* list, std::size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
  }

  void read_sprite(const json& e, const std::string& where, std::size_t i) {
    SpriteAsset s;
    s.index = index(e, where);
    // The name is registered before the sizes are checked, so a later duplicate finds it even if
    // this entry then fails.
    s.name = name(e, where, AssetKind::sprite, s.index, label("sprites", i));
    s.width = positive(e, "width", where, max_side);
    s.height = positive(e, "height", where, max_side);
    if (const json* o = find(e, "origin")) {
      if (!o->is_array() || o->size() != 2 || !(*o)[0].is_number() || !(*o)[1].is_number()) {
        fail(where,
             "\"origin\" must be a list of two numbers, not " + (o->is_array() ? o->dump() : kind_of(*o)));
      }
      s.xorigin = (*o)[0].get<double>();
      s.yorigin = (*o)[1].get<double>();
    }
    s.speed = number(e, "speed", where, 1.0);
    // Each side may pass max_side while the area still fails. For example, 16384x16384 is 268
    // million pixels, far above max_pixels.
    if ((long long)s.width * s.height > max_pixels) {
      fail(where, std::to_string(s.width) + "x" + std::to_string(s.height) + " is too large to rasterise");
    }

    std::string mask = "rect";
    if (const json* m = find(e, "mask")) mask = string_value(*m, "\"mask\"", where);
    if (mask != "rect" && mask != "full" && mask != "ellipse" && mask != "precise") {
      fail(where, "mask " + in_quotes(mask) + " is unknown (rect, full, ellipse or precise)");
    }
    // "full" keeps the rect kind and is told apart by the full flag passed to MaskSet.
    const MaskKind kind = mask == "ellipse"   ? MaskKind::ellipse
                          : mask == "precise" ? MaskKind::precise
                                              : MaskKind::rect;

    // The pictures are checked here and drawn when first needed: the masks
    // the first time the game asks, the window's pictures at the size shown.
    const json& frames = need(e, "frames", where);
    // A list gives each frame its own file as cell 0 of 1; a strip object gives count cells of one
    // file, with frame k as cell k.
    if (frames.is_array()) {
      if (frames.empty()) fail(where, "\"frames\" is empty");
      for (std::size_t k = 0; k < frames.size(); ++k) {
        const std::string what = "frame file";
        fs::path f = file(frames[k], what, where);
        check_svg(f, where, what + " " + frames[k].get<std::string>());
        s.frames.push_back({f, 0, 1});
      }
    } else if (frames.is_object()) {
      const std::string what = "strip file";
      const json& rel = need(frames, "strip", where);
      fs::path f = file(rel, what, where);
      const int count = positive(frames, "count", where, 1024);
      // For example, a width of 64 with a count of 300 makes a strip 19200 pixels wide, above
      // max_side, so it is refused.
      if ((long long)s.width * count > max_side || (long long)s.width * count * s.height > max_pixels) {
        fail(where, "a strip of " + std::to_string(count) + " frames of " + std::to_string(s.width) + "x" +
                        std::to_string(s.height) + " is too large to rasterise");
      }
      check_svg(f, where, what + " " + rel.get<std::string>());
      for (int k = 0; k < count; ++k) s.frames.push_back({f, k, count});
    } else {
      fail(where, "\"frames\" must be a list of files or a strip, not " + kind_of(frames));
    }
    // MaskSet takes its own copy of the frames, because s.frames stays with the sprite.
    s.masks = MaskSet(kind, mask == "full", s.width, s.height, s.frames);
    put(d_->sprites, std::move(s), where);
  }

  void check_svg(const fs::path& f, const std::string& where, const std::string& what) const {
    std::string text, why;
    // Reads only the head of the file, enough to confirm the root tag has a size.
    if (!read_svg(f, text, why, true)) fail(where, what + " " + why);
  }

  void read_sound(const json& e, const std::string& where, std::size_t i) {
    SoundAsset s;
    s.index = index(e, where);
    s.name = name(e, where, AssetKind::sound, s.index, label("sounds", i));
    const json& f = need(e, "file", where);
    s.file = file(f, "file", where);
    // Without opt_.sounds, only the file's presence is checked and nothing is decoded.
    if (opt_.sounds) {
      try {
        s.pcm = open_wav(s.file.string());
      } catch (const std::exception& x) {
        fail(where, "file " + f.get<std::string>() + " cannot be decoded: " + one_line(x.what()));
      }
    }
    put(d_->sounds, std::move(s), where);
  }

  void read_font(const json& e, const std::string& where, std::size_t i) {
    FontAsset f;
    f.index = index(e, where);
    f.name = name(e, where, AssetKind::font, f.index, label("fonts", i));
    const json& rel = need(e, "file", where);
    f.file = file(rel, "file", where);
    f.size = number(e, "size", where);
    // Sizes must be in the range (0, 1000]; the face is then opened at once, so a bad font fails
    // while loading.
    if (f.size <= 0 || f.size > 1000) fail(where, "\"size\" must be above 0 and at most 1000");
    try {
      f.face = std::make_shared<FontFace>(f.file.string(), f.size);
    } catch (const std::exception& x) {
      fail(where, "file " + rel.get<std::string>() + " cannot be opened as a font: " + one_line(x.what()));
    }
    put(d_->fonts, std::move(f), where);
  }

  void read_shader(const json& e, const std::string& where, std::size_t i) {
    ShaderAsset s;
    s.index = index(e, where);
    s.name = name(e, where, AssetKind::shader, s.index, label("shaders", i));
    const json& rel = need(e, "fragment", where);
    s.fragment_file = file(rel, "fragment file", where);
    std::ifstream in(s.fragment_file, std::ios::binary);
    s.fragment_source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) fail(where, "fragment file " + rel.get<std::string>() + " cannot be read");
    // A file of only whitespace counts as empty.
    if (s.fragment_source.find_first_not_of(" \t\r\n") == std::string::npos) {
      fail(where, "fragment file " + rel.get<std::string>() + " is empty");
    }
    if (const json* u = find(e, "uniforms")) {
      if (!u->is_array()) fail(where, "\"uniforms\" must be a list of names, not " + kind_of(*u));
      for (std::size_t k = 0; k < u->size(); ++k) {
        std::string n = string_value((*u)[k], "uniforms[" + std::to_string(k) + "]", where);
        for (const auto& have : s.uniforms) {
          if (have == n) fail(where, "uniform " + in_quotes(n) + " is listed twice");
        }
        s.uniforms.push_back(n);
      }
    }
    put(d_->shaders, std::move(s), where);
  }

  void read_object(const json& e, const std::string& where, std::size_t i) {
    ObjectInfo o;
    o.index = index(e, where);
    o.name = name(e, where, AssetKind::object, o.index, label("objects", i));
    // A null sprite means the same as none; a name must belong to a sprite, and the sprites were
    // read earlier.
    if (const json* s = find(e, "sprite"); s && !s->is_null()) {
      o.sprite = Sprite(sprite_named(*s, where));
    }
    o.persistent = flag(e, "persistent", where, false);
    o.visible = flag(e, "visible", where, true);
    put(d_->objects, std::move(o), where);
  }

  int sprite_named(const json& v, const std::string& where) const {
    std::string n = string_value(v, "\"sprite\"", where);
    int s = lookup(n, AssetKind::sprite);
    if (s < 0) fail(where, "uses unknown sprite " + in_quotes(n));
    return s;
  }

  void read_room(const json& e, const std::string& where, std::size_t i) {
    RoomInfo r;
    const long long idx = whole(e, "index", where);
    // Rooms must list their index equal to their position, which is what lets room() index the
    // vector directly.
    if (idx != (long long)i) {
      fail(where,
           "index " + std::to_string(idx) + " must be " + std::to_string(i) + " (rooms are listed in order)");
    }
    r.index = int(i);
    // at() cannot fail here, because the first pass already required a non-empty string name.
    r.name = e.at("name").get<std::string>();  // checked when the rooms were named
    r.width = positive(e, "width", where, 1 << 20);
    r.height = positive(e, "height", where, 1 << 20);
    // Speed defaults to 60 and must be from 1 to 1000.
    r.speed = positive(e, "speed", where, 1000, 60);

    if (const json* layers = find(e, "layers")) {
      if (!layers->is_array()) fail(where, "\"layers\" must be a list, not " + kind_of(*layers));
      // Layers are read before instances, so an instance can name any layer of its room.
      for (std::size_t k = 0; k < layers->size(); ++k) {
        r.layers.push_back(read_layer((*layers)[k], where, k, r));
      }
    }
    if (const json* insts = find(e, "instances")) {
      if (!insts->is_array()) fail(where, "\"instances\" must be a list, not " + kind_of(*insts));
      for (std::size_t k = 0; k < insts->size(); ++k) {
        r.instances.push_back(read_instance((*insts)[k], where, k, r));
      }
    }
    d_->rooms.push_back(std::move(r));
  }

  LayerInfo read_layer(const json& e, const std::string& room, std::size_t k, const RoomInfo& r) {
    std::string where = room + " layers[" + std::to_string(k) + "]";
    if (!e.is_object()) fail(where, "must be an object, not " + kind_of(e));
    LayerInfo l;
    l.name = text(e, "name", where + ":");
    where += " " + in_quotes(l.name) + ":";
    // Names are compared with the layers already read, so the second of two equal names is the one
    // refused.
    for (const auto& other : r.layers) {
      if (other.name == l.name) fail(where, "name is used by another layer of the room");
    }
    l.depth = bounded(e, "depth", where);
    std::string kind = text(e, "kind", where);
    if (kind == "instances") {
      l.kind = LayerKind::instances;
    } else if (kind == "effect") {
      l.kind = LayerKind::effect;
    } else if (kind == "background") {
      l.kind = LayerKind::background;
      const json* s = find(e, "sprite");
      const json* c = find(e, "colour");
      // A background layer needs a sprite or a colour; a null sprite with no colour counts as
      // neither.
      if ((!s || s->is_null()) && !c) fail(where, "a background layer needs a sprite or a colour");
      if (s && !s->is_null()) l.background = Sprite(sprite_named(*s, where));
      if (c) {
        long long colour = whole(e, "colour", where);
        // Accepts 0 to 16777215, the 24-bit range.
        if (colour < 0 || colour > 0xFFFFFF) {
          fail(where, "\"colour\" " + std::to_string(colour) + " is not a colour");
        }
        l.colour = int(colour);
      }
    } else {
      fail(where, "kind " + in_quotes(kind) + " is unknown (instances, background or effect)");
    }
    return l;
  }

  PlacedInstance read_instance(const json& e, const std::string& room, std::size_t k, const RoomInfo& r) {
    const std::string sub = room + " instances[" + std::to_string(k) + "]";
    const std::string where = sub + ":";
    // Messages from here on name the instance's list place, because instances have no name.
    if (!e.is_object()) fail(sub, "must be an object, not " + kind_of(e));
    PlacedInstance p;
    std::string obj = text(e, "object", where);
    int o = lookup(obj, AssetKind::object);
    if (o < 0) fail(sub, "places unknown object " + in_quotes(obj));
    p.object = Object(o);
    p.layer = text(e, "layer", where);
    const LayerInfo* layer = nullptr;
    // The layer is searched only in this room.
    for (const auto& l : r.layers) {
      if (l.name == p.layer) layer = &l;
    }
    if (!layer) fail(sub, "is on unknown layer " + in_quotes(p.layer));
    if (layer->kind != LayerKind::instances) {
      fail(sub, "is on layer " + in_quotes(p.layer) + ", which is not an instances layer");
    }
    p.x = number(e, "x", where);
    p.y = number(e, "y", where);
    p.xscale = number(e, "xscale", where, 1.0);
    p.yscale = number(e, "yscale", where, 1.0);
    p.angle = number(e, "angle", where, 0.0);
    p.frame = number(e, "frame", where, 0.0);
    if (const json* s = find(e, "sprite")) p.sprite = Sprite(sprite_named(*s, where));
    if (const json* s = find(e, "settings")) {
      if (!s->is_object()) fail(where, "\"settings\" must be an object, not " + kind_of(*s));
      // ordered_json gives the settings in written order. Null values, lists and objects are
      // refused.
      for (const auto& [key, v] : s->items()) {
        if (v.is_string()) {
          p.settings.emplace_back(key, Value(v.get<std::string>()));
        } else if (v.is_boolean()) {
          p.settings.emplace_back(key, Value(v.get<bool>()));
        } else if (v.is_number()) {
          p.settings.emplace_back(key, Value(v.get<double>()));
        } else {
          fail(sub, "setting " + in_quotes(key) + " must be a string, number or boolean, not " + kind_of(v));
        }
      }
    }
    return p;
  }

  fs::path dir_;
  std::string manifest_;
  LoadOptions opt_;
  std::shared_ptr<DataFile> d_;
  json root_;
  std::string at_;                             // the entry being read, for the safety net
  std::map<std::string, std::string> owners_;  // name -> "sprites[2]", for duplicate messages
};

}  // namespace

std::shared_ptr<const DataFile> load_data(const fs::path& dir, const LoadOptions& opt) {
  // A fresh Loader is made for each call, so names and owners never carry over between loads.
  return Loader(dir, opt).run();
}

}  // namespace eng

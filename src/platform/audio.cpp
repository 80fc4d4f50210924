// The mixer (voices, pitch by resampling, gain fades on the platform clock) and
// our own RIFF WAV reader and writer. Depends on the standard library only.
#include "platform/audio.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace eng {

// --- WAV

namespace {

std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

[[noreturn]] void bad(const std::string& why) { throw std::runtime_error(why); }

constexpr int format_pcm = 1, format_float = 3, format_extensible = 0xFFFE;

float decode(const std::uint8_t* p, int bits) {
  switch (bits) {
    case 8: return (int(p[0]) - 128) / 128.0f;
    case 16: return std::int16_t(get16(p)) / 32768.0f;
    default: {
      std::uint32_t u = get32(p);
      float f;
      std::memcpy(&f, &u, 4);
      // A NaN or infinity would poison every voice mixed with it.
      return std::isfinite(f) ? f : 0.0f;
    }
  }
}

}  // namespace

Pcm load_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) bad("cannot open the file");
  const std::streamoff length = in.tellg();
  if (length < 0) bad("cannot read the file");
  std::vector<std::uint8_t> b(static_cast<std::size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(b.data()), length)) bad("cannot read the file");
  const std::size_t size = b.size();
  if (size < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    bad("not a RIFF/WAVE file");

  bool have_fmt = false, have_data = false;
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t block = 0, data_at = 0, data_bytes = 0;

  // The RIFF length is often wrong in files from sloppy writers, so the
  // chunks are walked up to the real end of the file instead.
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint8_t* h = b.data() + at;
    const std::string id(reinterpret_cast<const char*>(h), 4);
    const std::size_t len = get32(h + 4);
    const std::size_t body = at + 8;
    const bool fits = len <= size - body;
    if (id == "fmt ") {
      if (have_fmt) bad("two fmt chunks");
      if (!fits || len < 16) bad("truncated fmt chunk");
      const std::uint8_t* f = b.data() + body;
      format = get16(f);
      channels = get16(f + 2);
      rate = get32(f + 4);
      block = get16(f + 12);
      bits = get16(f + 14);
      if (format == format_extensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (len < 40 || get16(f + 16) < 22) bad("truncated fmt chunk");
        format = get16(f + 24);
      }
      have_fmt = true;
    } else if (id == "data") {
      if (have_data) bad("two data chunks");
      if (!fits) bad("truncated data chunk");
      data_at = body;
      data_bytes = len;
      have_data = true;
    } else if (!fits) {
      // Trailing metadata cut short is harmless once the sound itself is here.
      if (have_fmt && have_data) break;
      bad("truncated " + id + " chunk");
    }
    at = body + len;
    if (len & 1) ++at;  // chunks are word aligned
    if (at >= size) break;
  }
  if (!have_fmt) bad("missing fmt chunk");
  if (!have_data) bad("missing data chunk");

  const bool ok_format = (format == format_pcm && (bits == 8 || bits == 16)) ||
                         (format == format_float && bits == 32);
  if (!ok_format) bad("unsupported format " + std::to_string(format) + " with " + std::to_string(bits) + " bits");
  if (channels != 1 && channels != 2) bad("unsupported channel count " + std::to_string(channels));
  if (rate == 0 || rate > 1000000) bad("bad sample rate " + std::to_string(rate));
  const std::size_t bytes = std::size_t(bits / 8);
  if (block != bytes * std::size_t(channels)) bad("bad block align " + std::to_string(block));

  Pcm pcm;
  pcm.rate = int(rate);
  const std::size_t frames = data_bytes / block;  // a partial last frame is dropped
  pcm.samples.resize(frames * 2);
  const std::uint8_t* p = b.data() + data_at;
  if (bits == 16) {  // what our own tools write: a plain loop, for start-up time
    const std::size_t n = frames * std::size_t(channels);
    for (std::size_t i = 0; i < n; ++i) {
      const float v = float(std::int16_t(get16(p + 2 * i))) * (1.0f / 32768.0f);
      if (channels == 2) {
        pcm.samples[i] = v;
      } else {
        pcm.samples[2 * i] = pcm.samples[2 * i + 1] = v;
      }
    }
    return pcm;
  }
  for (std::size_t i = 0; i < frames; ++i, p += block) {
    const float l = decode(p, bits);
    pcm.samples[2 * i] = l;
    pcm.samples[2 * i + 1] = channels == 2 ? decode(p + bytes, bits) : l;
  }
  return pcm;
}

void save_wav(const std::string& path, const Pcm& pcm) {
  const std::size_t frames = pcm.frames();
  assert(pcm.rate > 0 && "save_wav needs a positive sample rate");
  assert(frames * 4 <= std::numeric_limits<std::uint32_t>::max() - 36 && "save_wav: too long for a WAV");
  std::vector<std::uint8_t> b;
  b.reserve(44 + frames * 4);
  auto tag = [&](const char* s) { b.insert(b.end(), s, s + 4); };
  auto put16 = [&](std::uint16_t v) {
    b.push_back(std::uint8_t(v & 255));
    b.push_back(std::uint8_t(v >> 8));
  };
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t((v >> (8 * i)) & 255));
  };
  const auto rate = std::uint32_t(pcm.rate), bytes = std::uint32_t(frames * 4);
  tag("RIFF");
  put32(36 + bytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(format_pcm);
  put16(2);
  put32(rate);
  put32(rate * 4);
  put16(4);
  put16(16);
  tag("data");
  put32(bytes);
  for (std::size_t i = 0; i < frames * 2; ++i) {
    float v = pcm.samples[i];
    v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    put16(std::uint16_t(std::int16_t(std::lround(v * 32767.0f))));
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) bad("cannot write " + path);
  const bool wrote = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  if (std::fclose(f) != 0 || !wrote) bad("cannot write " + path);
}

// --- Mixer

struct Mixer::Voice {
  SoundInst inst;
  Sound sound;
  std::shared_ptr<const Pcm> pcm;
  int priority = 0;
  bool loop = false;
  double pitch = 1;
  double pos = 0;  // read position in source frames
  // The gain goes linearly from g0 at t0 to g1 at t1 (platform ms).
  double g0 = 1, g1 = 1, t0 = 0, t1 = 0;

  double gain_at(double t) const {
    if (t >= t1) return g1;
    if (t <= t0) return g0;
    return g0 + (g1 - g0) * (t - t0) / (t1 - t0);
  }
};

namespace {

// The audio thread must stay sane whatever numbers the game passes.
double sane_gain(double g) { return g > 0 ? g : 0; }  // NaN too
double sane_pitch(double p) { return std::isnan(p) ? 1.0 : std::clamp(p, 1.0 / 256, 256.0); }

}  // namespace

Mixer::Mixer(int out_rate, int max_voices) : out_rate_(out_rate), max_voices_(max_voices) {
  assert(out_rate > 0 && "the mixer needs a positive output rate");
  assert(max_voices > 0 && "the mixer needs at least one voice");
}

Mixer::~Mixer() = default;

Mixer::Voice* Mixer::find(SoundInst s) {
  for (auto& v : voices_)
    if (v->inst == s) return v.get();
  return nullptr;
}

const Mixer::Voice* Mixer::find(SoundInst s) const {
  for (auto& v : voices_)
    if (v->inst == s) return v.get();
  return nullptr;
}

SoundInst Mixer::play(Sound sound, std::shared_ptr<const Pcm> pcm, int priority, bool loop, double now_ms) {
  assert(pcm && "play needs decoded audio");
  std::lock_guard<std::mutex> lock(mutex_);
  if (int(voices_.size()) >= max_voices_) {
    // Voices are kept in start order, so the first of the lowest is the oldest.
    auto victim = voices_.begin();
    for (auto it = voices_.begin(); it != voices_.end(); ++it)
      if ((*it)->priority < (*victim)->priority) victim = it;
    if ((*victim)->priority > priority) return SoundInst();
    voices_.erase(victim);
  }
  auto v = std::make_unique<Voice>();
  v->inst = SoundInst(next_id_++);
  v->sound = sound;
  v->pcm = std::move(pcm);
  v->priority = priority;
  v->loop = loop;
  v->t0 = v->t1 = now_ms;
  voices_.push_back(std::move(v));
  return voices_.back()->inst;
}

void Mixer::set_pitch(SoundInst s, double pitch) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Voice* v = find(s)) v->pitch = sane_pitch(pitch);
}

void Mixer::set_gain(SoundInst s, double gain, double ms, double now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  Voice* v = find(s);
  if (!v) return;
  gain = sane_gain(gain);
  if (ms > 0) {
    v->g0 = v->gain_at(now_ms);
    v->t0 = now_ms;
    v->t1 = now_ms + ms;
  } else {
    v->g0 = gain;
    v->t0 = v->t1 = now_ms;
  }
  v->g1 = gain;
}

double Mixer::gain(SoundInst s, double now_ms) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Voice* v = find(s);
  return v ? v->gain_at(now_ms) : 0.0;
}

void Mixer::stop(SoundInst s) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](auto& v) { return v->inst == s; }),
                voices_.end());
}

void Mixer::stop_sound(Sound sound) {
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](auto& v) { return v->sound == sound; }),
                voices_.end());
}

bool Mixer::is_playing(SoundInst s) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return find(s) != nullptr;
}

bool Mixer::is_playing(Sound sound) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [&](auto& v) { return v->sound == sound; });
}

void Mixer::set_master_gain(double g) {
  std::lock_guard<std::mutex> lock(mutex_);
  master_ = sane_gain(g);
}

double Mixer::master_gain() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return master_;
}

int Mixer::voice_count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return int(voices_.size());
}

void Mixer::mix(float* out, int frames, double now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  const double ms_per_frame = 1000.0 / out_rate_;
  for (auto& vp : voices_) {
    Voice& v = *vp;
    const float* s = v.pcm->samples.data();
    const std::size_t n = v.pcm->frames();
    const double last = double(n) - 1;
    const double step = v.pitch * v.pcm->rate / out_rate_;
    const bool fading = v.t1 > now_ms;
    const double steady = v.g1 * master_;
    for (int i = 0; i < frames && n > 0; ++i) {
      if (!v.loop && v.pos > last) break;
      const auto i0 = std::size_t(v.pos);
      const double f = v.pos - double(i0);
      // Across the loop point the next frame is frame 0, so the wrap is seamless.
      std::size_t i1 = i0 + 1;
      if (i1 >= n) i1 = v.loop ? 0 : i0;
      const double g = fading ? v.gain_at(now_ms + i * ms_per_frame) * master_ : steady;
      const float* a = s + 2 * i0;
      const float* c = s + 2 * i1;
      out[2 * i] += float((a[0] + (c[0] - a[0]) * f) * g);
      out[2 * i + 1] += float((a[1] + (c[1] - a[1]) * f) * g);
      v.pos += step;
      if (v.loop && v.pos >= double(n)) v.pos = std::fmod(v.pos, double(n));
    }
  }
  // A voice is over as soon as its read position has passed the last frame,
  // so is_playing turns false right after its final frame is mixed.
  auto over = [](const std::unique_ptr<Voice>& v) {
    const std::size_t n = v->pcm->frames();
    return n == 0 || (!v->loop && v->pos > double(n) - 1);
  };
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), over), voices_.end());
}

}  // namespace eng

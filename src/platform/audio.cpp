// The mixer (voices, pitch by resampling, gain fades on the platform clock) and
// our own RIFF WAV reader and writer. Depends on the standard library (and mmap where there is one).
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

#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define SUNDRIK_MAP_FILES 1
#else
#define SUNDRIK_MAP_FILES 0
#endif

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

// Where a WAV's samples lie and how they are stored; throws with the reason.
struct WavInfo {
  int format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0;
  std::size_t block = 0, data_at = 0, data_bytes = 0;
  std::size_t frames() const { return data_bytes / block; }  // a partial last frame is dropped
};

// The file's bytes as parse_wav reads them: from memory, or a few at a time
// from an open file (so checking a long track reads only its chunk headers).
struct MemoryBytes {
  const std::uint8_t* b;
  std::size_t size;
  const std::uint8_t* at(std::size_t offset, std::size_t) const { return b + offset; }
};

template <class Bytes>
WavInfo parse_wav(const Bytes& bytes) {
  const std::size_t size = bytes.size;
  if (size < 12) bad("not a RIFF/WAVE file");
  const std::uint8_t* head = bytes.at(0, 12);
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) bad("not a RIFF/WAVE file");

  WavInfo w;
  bool have_fmt = false, have_data = false;
  // The RIFF length is often wrong in files from sloppy writers, so the
  // chunks are walked up to the real end of the file instead.
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint8_t* h = bytes.at(at, 8);
    const std::string id(reinterpret_cast<const char*>(h), 4);
    const std::size_t len = get32(h + 4);
    const std::size_t body = at + 8;
    const bool fits = len <= size - body;
    if (id == "fmt ") {
      if (have_fmt) bad("two fmt chunks");
      if (!fits || len < 16) bad("truncated fmt chunk");
      const std::uint8_t* f = bytes.at(body, std::min<std::size_t>(len, 40));
      w.format = get16(f);
      w.channels = get16(f + 2);
      w.rate = get32(f + 4);
      w.block = get16(f + 12);
      w.bits = get16(f + 14);
      if (w.format == format_extensible) {
        // The real format is the first two bytes of the sub-format GUID.
        if (len < 40 || get16(f + 16) < 22) bad("truncated fmt chunk");
        w.format = get16(f + 24);
      }
      have_fmt = true;
    } else if (id == "data") {
      if (have_data) bad("two data chunks");
      if (!fits) bad("truncated data chunk");
      w.data_at = body;
      w.data_bytes = len;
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

  const bool ok_format = (w.format == format_pcm && (w.bits == 8 || w.bits == 16)) ||
                         (w.format == format_float && w.bits == 32);
  if (!ok_format) {
    bad("unsupported format " + std::to_string(w.format) + " with " + std::to_string(w.bits) + " bits");
  }
  if (w.channels != 1 && w.channels != 2) bad("unsupported channel count " + std::to_string(w.channels));
  if (w.rate == 0 || w.rate > 1000000) bad("bad sample rate " + std::to_string(w.rate));
  if (w.block != std::size_t(w.bits / 8) * std::size_t(w.channels)) bad("bad block align " + std::to_string(w.block));
  return w;
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) bad("cannot open the file");
  const std::streamoff length = in.tellg();
  if (length < 0) bad("cannot read the file");
  std::vector<std::uint8_t> b(static_cast<std::size_t>(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(b.data()), length)) bad("cannot read the file");
  return b;
}

// One sample as 16 bits: exact for 8- and 16-bit files, rounded for float ones.
std::int16_t decode16(const std::uint8_t* p, int bits) {
  switch (bits) {
    case 8: return std::int16_t((int(p[0]) - 128) * 256);
    case 16: return std::int16_t(get16(p));
    default: return std::int16_t(std::clamp(std::lround(decode(p, bits) * 32768.0f), -32768L, 32767L));
  }
}

}  // namespace

Pcm load_wav(const std::string& path) {
  const std::vector<std::uint8_t> b = read_file(path);
  const WavInfo w = parse_wav(MemoryBytes{b.data(), b.size()});
  Pcm pcm;
  pcm.rate = int(w.rate);
  const std::size_t frames = w.frames();
  pcm.samples.resize(frames * 2);
  const std::uint8_t* p = b.data() + w.data_at;
  const std::size_t bytes = std::size_t(w.bits / 8);
  for (std::size_t i = 0; i < frames; ++i, p += w.block) {
    const float l = decode(p, w.bits);
    pcm.samples[2 * i] = l;
    pcm.samples[2 * i + 1] = w.channels == 2 ? decode(p + bytes, w.bits) : l;
  }
  return pcm;
}

// ---------------------------------------------------------------- samples

struct Samples::Mapping {
  void* at = nullptr;
  std::size_t bytes = 0;
  ~Mapping() {
#if SUNDRIK_MAP_FILES
    if (at) munmap(at, bytes);
#endif
  }
};

Samples::Samples() = default;
Samples::~Samples() = default;

void Samples::will_play() const {
#if SUNDRIK_MAP_FILES
  // The kernel reads the file ahead, so the audio thread never waits on the disk.
  if (map_ && map_->at) madvise(map_->at, map_->bytes, MADV_WILLNEED);
#endif
}

#if SUNDRIK_MAP_FILES
namespace {

struct FileBytes {
  int fd;
  std::size_t size;
  mutable std::uint8_t buf[40];
  const std::uint8_t* at(std::size_t offset, std::size_t n) const {
    assert(n <= sizeof buf && "chunk headers are small");
    if (pread(fd, buf, n, off_t(offset)) != ssize_t(n)) bad("cannot read the file");
    return buf;
  }
};

}  // namespace
#endif

std::shared_ptr<const Samples> open_wav(const std::string& path) {
  auto s = std::make_shared<Samples>();
  const std::uint8_t* bytes = nullptr;
  WavInfo w;
#if SUNDRIK_MAP_FILES
  {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) bad("cannot open the file");
    struct Closer {
      int fd;
      ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) bad("cannot read the file");
    const std::size_t size = std::size_t(st.st_size);
    w = parse_wav(FileBytes{fd, size, {}});
    if (w.frames() > 0) {
      void* at = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (at == MAP_FAILED) bad("cannot read the file");
      s->map_ = std::make_unique<Samples::Mapping>();
      s->map_->at = at;
      s->map_->bytes = size;
      bytes = static_cast<const std::uint8_t*>(at);
    }
  }
#else
  std::vector<std::uint8_t> file = read_file(path);
  bytes = file.data();
  w = parse_wav(MemoryBytes{file.data(), file.size()});
#endif
  s->rate = int(w.rate);
  s->channels = w.channels;
  s->frames_ = w.frames();
  if (s->frames_ == 0) return s;
  const std::uint8_t* p = bytes + w.data_at;
  if (w.bits == 16 && s->map_ && reinterpret_cast<std::uintptr_t>(p) % alignof(std::int16_t) == 0) {
    s->data_ = reinterpret_cast<const std::int16_t*>(p);  // read in place, as it plays
    return s;
  }
  // Other formats are converted once; the mapping is no longer needed.
  s->owned_.resize(s->frames_ * std::size_t(w.channels));
  const std::size_t bytes_per = std::size_t(w.bits / 8);
  for (std::size_t i = 0; i < s->owned_.size(); ++i) s->owned_[i] = decode16(p + i * bytes_per, w.bits);
  s->map_.reset();
  s->data_ = s->owned_.data();
  return s;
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
  // One of the two holds the sound.
  std::shared_ptr<const Samples> s16;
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
  std::size_t frames() const { return s16 ? s16->frames() : pcm->frames(); }
  int rate() const { return s16 ? s16->rate : pcm->rate; }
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

SoundInst Mixer::play(Sound sound, std::shared_ptr<const Samples> samples, int priority, bool loop, double now_ms) {
  assert(samples && "play needs a sound's samples");
  auto v = std::make_unique<Voice>();
  v->sound = sound;
  v->s16 = std::move(samples);
  v->loop = loop;
  v->t0 = v->t1 = now_ms;
  return add(std::move(v), priority);
}

SoundInst Mixer::play(Sound sound, std::shared_ptr<const Pcm> pcm, int priority, bool loop, double now_ms) {
  assert(pcm && "play needs decoded audio");
  auto v = std::make_unique<Voice>();
  v->sound = sound;
  v->pcm = std::move(pcm);
  v->loop = loop;
  v->t0 = v->t1 = now_ms;
  return add(std::move(v), priority);
}

SoundInst Mixer::add(std::unique_ptr<Voice> v, int priority) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (int(voices_.size()) >= max_voices_) {
    // Voices are kept in start order, so the first of the lowest is the oldest.
    auto victim = voices_.begin();
    for (auto it = voices_.begin(); it != voices_.end(); ++it)
      if ((*it)->priority < (*victim)->priority) victim = it;
    if ((*victim)->priority > priority) return SoundInst();
    voices_.erase(victim);
  }
  v->inst = SoundInst(next_id_++);
  v->priority = priority;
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

namespace {

// Reads frame i of a sound as a stereo pair of floats.
struct FloatStereo {
  const float* s;
  void at(std::size_t i, float& l, float& r) const {
    l = s[2 * i];
    r = s[2 * i + 1];
  }
};
template <int Channels>
struct Int16 {
  const std::int16_t* s;
  void at(std::size_t i, float& l, float& r) const {
    constexpr float k = 1.0f / 32768.0f;
    l = float(s[Channels * i]) * k;
    r = Channels == 2 ? float(s[Channels * i + 1]) * k : l;
  }
};

}  // namespace

template <class Reader>
void Mixer::mix_voice(Voice& v, const Reader& src, float* out, int frames, double now_ms) const {
  const std::size_t n = v.frames();
  if (n == 0) return;
  const double ms_per_frame = 1000.0 / out_rate_;
  const double last = double(n) - 1;
  const double step = v.pitch * v.rate() / out_rate_;
  const bool fading = v.t1 > now_ms;
  const double steady = v.g1 * master_;
  for (int i = 0; i < frames; ++i) {
    if (!v.loop && v.pos > last) break;
    const auto i0 = std::size_t(v.pos);
    const double f = v.pos - double(i0);
    // Across the loop point the next frame is frame 0, so the wrap is seamless.
    std::size_t i1 = i0 + 1;
    if (i1 >= n) i1 = v.loop ? 0 : i0;
    const double g = fading ? v.gain_at(now_ms + i * ms_per_frame) * master_ : steady;
    float al, ar, cl, cr;
    src.at(i0, al, ar);
    src.at(i1, cl, cr);
    out[2 * i] += float((al + (cl - al) * f) * g);
    out[2 * i + 1] += float((ar + (cr - ar) * f) * g);
    v.pos += step;
    if (v.loop && v.pos >= double(n)) v.pos = std::fmod(v.pos, double(n));
  }
}

void Mixer::mix(float* out, int frames, double now_ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& vp : voices_) {
    Voice& v = *vp;
    if (v.pcm) {
      mix_voice(v, FloatStereo{v.pcm->samples.data()}, out, frames, now_ms);
    } else if (v.s16->channels == 2) {
      mix_voice(v, Int16<2>{v.s16->data()}, out, frames, now_ms);
    } else {
      mix_voice(v, Int16<1>{v.s16->data()}, out, frames, now_ms);
    }
  }
  // A voice is over as soon as its read position has passed the last frame,
  // so is_playing turns false right after its final frame is mixed.
  auto over = [](const std::unique_ptr<Voice>& v) {
    const std::size_t n = v->frames();
    return n == 0 || (!v->loop && v->pos > double(n) - 1);
  };
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(), over), voices_.end());
}

}  // namespace eng

// Our mixer: voices with priority, loop, pitch by resampling, gain with linear
// fades on the platform clock, and a master gain. Pure code over buffers; the
// window backend feeds it to an audio device, the headless one to memory.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/assets.h"

namespace eng {

// Decoded sound: interleaved stereo float samples at `rate`.
struct Pcm {
  int rate = 44100;
  std::vector<float> samples;  // L R L R ...
  std::size_t frames() const { return samples.size() / 2; }
};

// Reads a RIFF WAV (8/16-bit PCM or 32-bit float, mono or stereo).
// Throws std::runtime_error with the reason on a bad or truncated file.
Pcm load_wav(const std::string& path);

// A sound as the game plays it: 16-bit samples, interleaved, one or two
// channels. A 16-bit file is mapped and read in place as it plays, so a music
// track costs memory only for what has been heard; other formats are converted.
class Samples {
 public:
  Samples();
  ~Samples();
  Samples(const Samples&) = delete;
  Samples& operator=(const Samples&) = delete;

  int rate = 44100;
  int channels = 2;
  std::size_t frames() const { return frames_; }
  const std::int16_t* data() const { return data_; }
  // Playback starts soon: the file is read ahead so the audio thread never waits for it.
  void will_play() const;

 private:
  friend std::shared_ptr<const Samples> open_wav(const std::string& path);
  struct Mapping;
  std::unique_ptr<Mapping> map_;
  std::vector<std::int16_t> owned_;
  const std::int16_t* data_ = nullptr;
  std::size_t frames_ = 0;
};

// Checks a WAV file as load_wav does and opens it for playing.
std::shared_ptr<const Samples> open_wav(const std::string& path);
// Writes 16-bit stereo PCM at pcm.rate, clamping samples to [-1, 1].
// Throws std::runtime_error if the file cannot be written.
void save_wav(const std::string& path, const Pcm& pcm);

class Mixer {
 public:
  explicit Mixer(int out_rate = 44100, int max_voices = 64);
  ~Mixer();  // defined where Voice is complete

  int out_rate() const { return out_rate_; }
  // `now_ms` is the platform clock for every call, fades included.
  SoundInst play(Sound sound, std::shared_ptr<const Samples> samples, int priority, bool loop, double now_ms);
  SoundInst play(Sound sound, std::shared_ptr<const Pcm> pcm, int priority, bool loop, double now_ms);
  void set_pitch(SoundInst s, double pitch);
  // Linear change from the gain reached now to `gain` over `ms` (0: at once).
  void set_gain(SoundInst s, double gain, double ms, double now_ms);
  double gain(SoundInst s, double now_ms) const;  // 0 for a sound no longer playing
  void stop(SoundInst s);
  void stop_sound(Sound sound);       // every instance of the asset
  bool is_playing(SoundInst s) const;
  bool is_playing(Sound sound) const;
  void set_master_gain(double g);
  double master_gain() const;
  int voice_count() const;

  // Adds `frames` stereo frames starting at platform time `now_ms` into `out`
  // (which the caller clears); finished voices are dropped.
  void mix(float* out, int frames, double now_ms);

 private:
  struct Voice;
  SoundInst add(std::unique_ptr<Voice> v, int priority);
  template <class Reader>
  void mix_voice(Voice& v, const Reader& src, float* out, int frames, double now_ms) const;
  Voice* find(SoundInst s);
  const Voice* find(SoundInst s) const;

  mutable std::mutex mutex_;
  int out_rate_;
  int max_voices_;
  std::int64_t next_id_ = 1;
  double master_ = 1.0;
  std::vector<std::unique_ptr<Voice>> voices_;
};

}  // namespace eng

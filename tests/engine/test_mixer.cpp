// Tests of the mixer on plain buffers and of the WAV reader and writer on
// files made here and the fixture's two sounds. Depends on platform/audio.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// A PCM whose frames hold `mono` in both channels.
std::shared_ptr<const Pcm> pcm_of(const std::vector<float>& mono, int rate = 44100) {
  // Samples are interleaved left and right, so each mono value is pushed twice.
  auto p = std::make_shared<Pcm>();
  p->rate = rate;
  for (float v : mono) p->samples.insert(p->samples.end(), {v, v});
  return p;
}
// Frame i holds the value i, so an output value reads back the source position it came from.
std::shared_ptr<const Pcm> ramp(int n, int rate = 44100) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = float(i);
  return pcm_of(v, rate);
}
std::shared_ptr<const Pcm> constant(int n, float value = 1) { return pcm_of(std::vector<float>(n, value)); }

std::vector<float> mixed(Mixer& m, int frames, double now_ms = 0) {
  // The buffer starts at zero because mix adds into it instead of overwriting it. It holds two
  // floats per frame.
  std::vector<float> out(2 * frames, 0.0f);
  m.mix(out.data(), frames, now_ms);
  return out;
}

// Two distinct assets, so tests can stop, count or query voices by asset as well as by instance.
const Sound snd_a(1), snd_b(2);

// --- gain, master, pitch, end and loop

TEST(MixerGain, VoiceGainAndMasterMultiplyAndMixAdds) {
  Mixer m;
  auto s = m.play(snd_a, constant(16), 0, false, 0);
  // A zero fade time applies 0.5 at once.
  m.set_gain(s, 0.5, 0, 0);
  m.set_master_gain(0.5);
  EXPECT_DOUBLE_EQ(m.master_gain(), 0.5);
  std::vector<float> out(16, 1.0f);  // the mixer adds to what is there
  // 8 frames fill all 16 floats, and each becomes 1 + 1 × 0.5 × 0.5 = 1.25.
  m.mix(out.data(), 8, 0);
  for (float v : out) EXPECT_FLOAT_EQ(v, 1.25f);
}

struct PitchCase {
  int rate;
  double pitch;
  double step;  // source frames per output frame
};

TEST(MixerPitch, ReadsTheSourceAtRateRatioTimesPitch) {
  // The expected step is source rate / mixer rate × pitch. For example, 22050/44100 × 2 = 1 and
  // 88200/44100 × 0.25 = 0.5.
  const PitchCase cases[] = {{44100, 1, 1},   {44100, 2, 2},   {44100, 0.5, 0.5},
                             {22050, 1, 0.5}, {22050, 2, 1},   {88200, 0.25, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " pitch " << c.pitch);
    Mixer m(44100);
    auto s = m.play(snd_a, ramp(64, c.rate), 0, false, 0);
    m.set_pitch(s, c.pitch);
    auto out = mixed(m, 8);
    for (int i = 0; i < 8; ++i) {
      // On a ramp, linear interpolation at position i × step gives exactly that position as the
      // value.
      EXPECT_FLOAT_EQ(out[2 * i], float(i * c.step));  // linear interpolation between frames
      EXPECT_FLOAT_EQ(out[2 * i + 1], float(i * c.step));
    }
  }
}

TEST(MixerPitch, NonLoopingVoiceEndsAfterItsLastFrame) {
  // 100 frames: read positions 0, step, 2 step ... up to frame 99 are heard.
  const struct {
    double pitch;
    int heard;
  } cases[] = {{1, 100}, {2, 50}, {0.5, 199}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
    Mixer m;
    auto s = m.play(snd_a, constant(100), 0, false, 0);
    m.set_pitch(s, c.pitch);
    auto first = mixed(m, c.heard);
    // ASSERT stops this case at the first wrong frame instead of printing every later frame.
    for (int i = 0; i < c.heard; ++i) ASSERT_FLOAT_EQ(first[2 * i], 1.0f) << "frame " << i;
    EXPECT_FALSE(m.is_playing(s));
    EXPECT_FALSE(m.is_playing(snd_a));
    EXPECT_EQ(m.voice_count(), 0);
    // Once the voice has ended and been removed, mixing adds nothing.
    for (float v : mixed(m, 10)) EXPECT_EQ(v, 0.0f);
  }
}

TEST(MixerLoop, WrapsAndKeepsPlaying) {
  Mixer m;
  auto s = m.play(snd_a, ramp(10), 0, true, 0);
  auto out = mixed(m, 25);
  // A 10-frame loop at pitch 1 reads frame i % 10.
  for (int i = 0; i < 25; ++i) EXPECT_FLOAT_EQ(out[2 * i], float(i % 10)) << "frame " << i;
  EXPECT_TRUE(m.is_playing(s));
}

TEST(MixerLoop, InterpolatesAcrossTheWrapWithFrameZero) {
  Mixer m;
  auto s = m.play(snd_a, pcm_of({0, 1, 2, 3}), 0, true, 0);
  m.set_pitch(s, 0.5);
  auto out = mixed(m, 10);
  // Position 3.5 lies between frame 3 and frame 0 of the next pass.
  const float want[] = {0, 0.5f, 1, 1.5f, 2, 2.5f, 3, 1.5f, 0, 0.5f};
  for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(out[2 * i], want[i]) << "frame " << i;
  // Pitch above the loop length still wraps into range.
  m.set_pitch(s, 9);
  // Pitch 9 steps past the 4-frame loop in one output frame, yet every interpolated value stays
  // between the loop's smallest and largest samples.
  for (float v : mixed(m, 16)) EXPECT_TRUE(v >= 0 && v <= 3) << v;
}

// --- fades

TEST(MixerFade, LinearAndReplacedFromTheCurrentValue) {
  Mixer m;
  auto s = m.play(snd_a, constant(10), 0, true, 0);
  EXPECT_DOUBLE_EQ(m.gain(s, 0), 1);
  // Fades run linearly from the gain at `now` to the target. From 1 to 0 over 20 ms starting at 0,
  // the gain is 0.5 at 10 ms.
  m.set_gain(s, 0, 20, 0);
  EXPECT_DOUBLE_EQ(m.gain(s, 10), 0.5);
  m.set_gain(s, 0, 20, 10);  // starts again from 0.5, not from 1
  EXPECT_DOUBLE_EQ(m.gain(s, 10), 0.5);
  // The new fade runs from 0.5 at 10 ms to 0 at 30 ms, so the gain is 0.25 at 20 ms. It stays at 0
  // after the fade ends.
  EXPECT_DOUBLE_EQ(m.gain(s, 20), 0.25);
  EXPECT_DOUBLE_EQ(m.gain(s, 30), 0);
  EXPECT_DOUBLE_EQ(m.gain(s, 1000), 0);
  m.set_gain(s, 1, 10, 1000);  // and back up
  // The fade runs from 0 at 1000 ms to 1 at 1010 ms.
  EXPECT_DOUBLE_EQ(m.gain(s, 1005), 0.5);
}

TEST(MixerFade, FadeRequestedEveryStepDropsToASixthPerStep) {
  // The game asks for a 20 ms fade to 0 again on every 16.7 ms step.
  Mixer m;
  auto s = m.play(snd_a, constant(10), 0, true, 0);
  double t = 0, want = 1;
  for (int step = 1; step <= 5; ++step) {
    m.set_gain(s, 0, 20, t);
    t += 16.7;
    // Each step restarts the 20 ms fade from the current gain, and 16.7 ms into it the gain has
    // fallen to 1 − 16.7/20 = 0.165 of that value.
    want *= 1 - 16.7 / 20;
    EXPECT_NEAR(m.gain(s, t), want, 1e-12) << "step " << step;
  }
}

TEST(MixerFade, ZeroOrNegativeTimeIsImmediate) {
  for (double ms : {0.0, -5.0}) {
    Mixer m;
    auto s = m.play(snd_a, constant(10), 0, true, 0);
    m.set_gain(s, 0, 100, 0);  // a fade in progress is cut short too
    m.set_gain(s, 0.3, ms, 50);
    // The 100 ms fade would be at 0.5 by 50 ms. Instead the gain jumps to 0.3 and stays there with
    // no fade left.
    EXPECT_DOUBLE_EQ(m.gain(s, 50), 0.3);
    EXPECT_DOUBLE_EQ(m.gain(s, 90), 0.3);
  }
}

TEST(MixerFade, MixEvaluatesTheFadeOnEveryOutputFrame) {
  // At 1000 frames per second, output frame i falls at i ms, so each frame reads the fade's value
  // at that time.
  Mixer m(1000);  // one frame per millisecond
  auto s = m.play(snd_a, pcm_of(std::vector<float>(100, 1), 1000), 0, false, 0);
  m.set_gain(s, 0, 10, 0);
  auto a = mixed(m, 6, 0);
  auto b = mixed(m, 8, 6);  // the second block carries on at 6 ms
  for (int i = 0; i < 14; ++i) {
    const float v = i < 6 ? a[2 * i] : b[2 * (i - 6)];
    // Over the constant source the output equals the gain, 1 − i/10, held at 0 from frame 10
    // onwards.
    EXPECT_NEAR(v, std::max(0.0, 1 - i / 10.0), 1e-6) << "ms " << i;
  }
}

// --- voices

TEST(MixerVoices, IdsStartAtOneAndAreNeverReused) {
  Mixer m;
  auto a = m.play(snd_a, constant(4), 0, false, 0);
  EXPECT_EQ(a.id, 1);
  m.stop(a);
  auto b = m.play(snd_a, constant(4), 0, false, 0);
  // Stopping voice 1 does not free its id, so the next voice gets 2.
  EXPECT_EQ(b.id, 2);
  EXPECT_FALSE(m.is_playing(a));
  EXPECT_TRUE(m.is_playing(b));
}

TEST(MixerVoices, StopByInstanceOrByAsset) {
  Mixer m;
  auto a1 = m.play(snd_a, constant(10), 0, true, 0);
  auto a2 = m.play(snd_a, constant(10), 0, true, 0);
  auto b1 = m.play(snd_b, constant(10), 0, true, 0);
  m.stop(a1);
  EXPECT_FALSE(m.is_playing(a1));
  EXPECT_TRUE(m.is_playing(a2));
  a1 = m.play(snd_a, constant(10), 0, true, 0);
  // Stops every voice of that asset, including the one started after the first stop.
  m.stop_sound(snd_a);
  EXPECT_FALSE(m.is_playing(a1));
  EXPECT_FALSE(m.is_playing(a2));
  EXPECT_FALSE(m.is_playing(snd_a));
  EXPECT_TRUE(m.is_playing(b1));
  EXPECT_TRUE(m.is_playing(snd_b));
  // A voice stopped this way reports gain 0.
  EXPECT_DOUBLE_EQ(m.gain(a2, 0), 0);  // a stopped sound has no gain
  EXPECT_EQ(m.voice_count(), 1);
}

TEST(MixerVoices, NoneAndStaleInstancesAreHarmless) {
  Mixer m;
  const SoundInst none;
  m.set_pitch(none, 2);
  m.set_gain(none, 0.5, 10, 0);
  m.stop(none);
  EXPECT_FALSE(m.is_playing(none));
  // An id that was never issued is treated like the none instance.
  EXPECT_FALSE(m.is_playing(SoundInst(99)));
  EXPECT_DOUBLE_EQ(m.gain(SoundInst(99), 0), 0);
}

TEST(MixerVoices, FullMixerStealsTheLowestPriorityOldestFirst) {
  const struct {
    std::vector<int> playing;  // priorities, oldest first; the mixer is full
    int priority;              // of the new sound
    int victim;                // index into `playing`, -1 when the new one is refused
  } cases[] = {
      {{5, 3}, 4, 1},     // lower priority gives way
      {{5, 3}, 3, 1},     // equal priority gives way
      {{5, 3}, 2, -1},    // everything playing matters more
      {{3, 1, 1}, 1, 1},  // ties: the oldest goes
      {{2, 5}, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "new priority " << c.priority << ", victim " << c.victim);
    // The second argument caps the voices, so every voice started here fills the mixer.
    Mixer m(44100, int(c.playing.size()));
    std::vector<SoundInst> old;
    for (int p : c.playing) old.push_back(m.play(snd_a, constant(10), p, true, 0));
    auto fresh = m.play(snd_b, constant(10), c.priority, true, 0);
    // The victim is the lowest-priority voice, and the oldest of any tie. It goes only if the new
    // priority is at least its own. For {5, 3} with a new 2, the lowest is 3, which outranks 2, so
    // play returns none.
    EXPECT_EQ(fresh.none(), c.victim < 0);
    EXPECT_EQ(m.is_playing(fresh), c.victim >= 0);
    for (int i = 0; i < int(old.size()); ++i) EXPECT_EQ(m.is_playing(old[i]), i != c.victim) << "voice " << i;
    // The voice count stays at the cap whether a voice was stolen or the new one refused.
    EXPECT_EQ(m.voice_count(), int(c.playing.size()));
  }
}

// --- WAV files

std::string u16(int v) { return {char(v & 255), char((v >> 8) & 255)}; }
// Writes little-endian, low half first, so u32(1000) gives the bytes E8 03 00 00.
std::string u32(std::uint32_t v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); }
std::string chunk(const std::string& id, const std::string& body) {
  // The size field gives the unpadded body length. An odd body gets one zero pad byte, which keeps
  // the next chunk word-aligned.
  return id + u32(std::uint32_t(body.size())) + body + (body.size() % 2 ? std::string(1, '\0') : "");
}
std::string fmt(int format, int channels, int bits, int rate = 44100) {
  // Block align is bytes per frame, for example 2 channels × 16 bits / 8 = 4. The byte rate that
  // follows is rate × block.
  const int block = channels * bits / 8;
  return chunk("fmt ", u16(format) + u16(channels) + u32(rate) + u32(rate * block) + u16(block) + u16(bits));
}
// The RIFF size counts the 4 bytes of "WAVE" plus every chunk.
std::string riff(const std::string& chunks) { return "RIFF" + u32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks; }
std::string f32(float f) {
  std::uint32_t u;
  // Copies the float's bit pattern into an integer so u32 writes its IEEE bytes in little-endian
  // order.
  std::memcpy(&u, &f, 4);
  return u32(u);
}

class MixerWav : public testing::Test {
 protected:
  void SetUp() override {
    // A random suffix makes it unlikely that separate runs share a directory, and TearDown removes
    // the whole tree.
    dir_ = fs::temp_directory_path() / ("mixer_wav_" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) {
    const auto p = (dir_ / name).string();
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  fs::path dir_;
};

TEST_F(MixerWav, FixtureSounds) {
  const Pcm beep = load_wav(FIXTURE_DIR "/sounds/beep.wav");
  EXPECT_EQ(beep.rate, 44100);
  // 0.2 s at 44100 Hz is 8820 frames.
  ASSERT_EQ(beep.frames(), 8820u);  // 0.2 s
  float peak = 0;
  for (std::size_t i = 0; i < beep.frames(); ++i) {
    ASSERT_EQ(beep.samples[2 * i], beep.samples[2 * i + 1]) << "mono is heard on both sides";
    peak = std::max(peak, beep.samples[2 * i]);
  }
  EXPECT_NEAR(peak, 12000 / 32768.0, 1e-3);
  // Sample 25 of a 440 Hz sine at 44100 Hz, scaled like the peak to 12000 of 32768 full scale.
  EXPECT_NEAR(beep.samples[2 * 25], std::sin(6.283185307179586 * 440 * 25 / 44100) * 12000 / 32768, 1e-4);

  const Pcm loop = load_wav(FIXTURE_DIR "/sounds/loop.wav");
  EXPECT_EQ(loop.rate, 44100);
  EXPECT_EQ(loop.frames(), 22050u);  // 0.5 s of stereo frames
}

TEST_F(MixerWav, DecodesEachSampleFormat) {
  // 8-bit samples are unsigned, so 0, 128 and 255 map to −1, 0 and 127/128. Mono is written to
  // both channels. The extensible case carries a 22-byte extension whose sub-format starts with 1.
  // Odd chunks are skipped with their pad byte. A trailing half frame is dropped, and a chunk cut
  // short after the data is ignored.
  const struct {
    const char* name;
    std::string file;
    int rate;
    std::vector<float> samples;
  } cases[] = {
      {"8-bit mono", riff(fmt(1, 1, 8) + chunk("data", std::string{'\0', char(128), char(255)})), 44100,
       {-1, -1, 0, 0, 127 / 128.0f, 127 / 128.0f}},
      {"16-bit stereo at 22050", riff(fmt(1, 2, 16, 22050) + chunk("data", u16(-32768) + u16(16384))), 22050,
       {-1, 0.5f}},
      {"float stereo", riff(fmt(3, 2, 32) + chunk("data", f32(0.25f) + f32(-0.75f))), 44100, {0.25f, -0.75f}},
      {"float NaN is silenced", riff(fmt(3, 1, 32) + chunk("data", f32(NAN))), 44100, {0, 0}},
      {"extensible 16-bit mono",
       riff(chunk("fmt ", u16(0xFFFE) + u16(1) + u32(8000) + u32(16000) + u16(2) + u16(16) + u16(22) + u16(16) +
                              u32(4) + u16(1) + std::string(14, 'g')) +
            chunk("data", u16(8192))),
       8000, {0.25f, 0.25f}},
      {"unknown odd chunk, data before fmt",
       riff(chunk("LIST", "abc") + chunk("data", u16(-16384)) + fmt(1, 1, 16)), 44100, {-0.5f, -0.5f}},
      {"partial last frame and cut trailing chunk",
       riff(fmt(1, 2, 16) + chunk("data", u16(16384) + u16(0) + "x") + "JUNK" + u32(500) + "ab"), 44100,
       {0.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pcm p;
    // ASSERT_NO_THROW ends this case if load_wav throws, instead of comparing an empty Pcm.
    ASSERT_NO_THROW(p = load_wav(write("ok.wav", c.file)));
    EXPECT_EQ(p.rate, c.rate);
    ASSERT_EQ(p.samples.size(), c.samples.size());
    for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_FLOAT_EQ(p.samples[i], c.samples[i]) << i;
  }
}

// What the game plays: every format as 16-bit samples in the file's own
// channels, a 16-bit file read in place; the mixer hears them as load_wav's floats.
TEST_F(MixerWav, OpenedSoundsAre16BitInTheirOwnChannels) {
  // 8-bit maps (v − 128) × 256, so 255 gives 32512. Float is scaled by 32768 and clamped, so 0.25
  // gives 8192 and −1.5 gives −32768. NaN becomes 0.
  const struct {
    const char* name;
    std::string file;
    int rate, channels;
    std::vector<std::int16_t> samples;
  } cases[] = {
      {"8-bit mono", riff(fmt(1, 1, 8) + chunk("data", std::string{'\0', char(128), char(255)})), 44100, 1,
       {-32768, 0, 32512}},
      {"16-bit stereo at 22050", riff(fmt(1, 2, 16, 22050) + chunk("data", u16(-32768) + u16(16384))), 22050, 2,
       {-32768, 16384}},
      {"float stereo, clamped", riff(fmt(3, 2, 32) + chunk("data", f32(0.25f) + f32(-1.5f))), 44100, 2,
       {8192, -32768}},
      {"float NaN is silenced", riff(fmt(3, 1, 32) + chunk("data", f32(NAN))), 44100, 1, {0}},
      {"unknown odd chunk, data before fmt",
       riff(chunk("LIST", "abc") + chunk("data", u16(-16384)) + fmt(1, 1, 16)), 44100, 1, {-16384}},
      {"partial last frame", riff(fmt(1, 2, 16) + chunk("data", u16(16384) + u16(0) + "x")), 44100, 2, {16384, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<const Samples> s;
    ASSERT_NO_THROW(s = open_wav(write("ok.wav", c.file)));
    EXPECT_EQ(s->rate, c.rate);
    EXPECT_EQ(s->channels, c.channels);
    // Samples keep the file's channel count, so their length is frames × channels, not frames × 2.
    ASSERT_EQ(s->frames() * std::size_t(c.channels), c.samples.size());
    for (std::size_t i = 0; i < c.samples.size(); ++i) EXPECT_EQ(s->data()[i], c.samples[i]) << i;
  }

  // The fixture's mono beep mixes exactly as its float decoding does.
  const auto path = std::string(FIXTURE_DIR "/sounds/beep.wav");
  const auto beep16 = open_wav(path);
  const auto beepf = std::make_shared<const Pcm>(load_wav(path));
  ASSERT_EQ(beep16->frames(), beepf->frames());
  Mixer a, b;
  a.play(snd_a, beep16, 0, false, 0);
  b.play(snd_a, beepf, 0, false, 0);
  // Mixing the mono 16-bit beep must match mixing its stereo float decoding exactly. 9000 frames
  // run past the beep's 8820, so both voices also end.
  EXPECT_EQ(mixed(a, 9000), mixed(b, 9000));
  // The ended voice has been removed.
  EXPECT_FALSE(a.is_playing(snd_a));
}

TEST_F(MixerWav, MalformedFilesThrowWithTheReason) {
  // A valid 4-byte data chunk is shared by the cases that fail on the format instead.
  const std::string data = chunk("data", u16(1) + u16(2));
  const struct {
    const char* name;
    std::string file;
    const char* reason;
  } cases[] = {
      {"empty", "", "not a RIFF/WAVE file"},
      {"not RIFF", "JUNK" + u32(4) + "WAVE", "not a RIFF/WAVE file"},
      {"RIFF but not WAVE", riff("").replace(8, 4, "AVI "), "not a RIFF/WAVE file"},
      {"truncated header", riff(fmt(1, 1, 16) + data).substr(0, 10), "not a RIFF/WAVE file"},
      {"cut inside the fmt chunk", riff(fmt(1, 1, 16)).substr(0, 30), "truncated fmt chunk"},
      {"short fmt chunk", riff(chunk("fmt ", u16(1) + u16(1)) + data), "truncated fmt chunk"},
      {"data longer than the file", riff(fmt(1, 1, 16) + "data" + u32(1000) + "abcd"), "truncated data chunk"},
      {"data length near 4 GiB", riff(fmt(1, 1, 16) + "data" + u32(0xFFFFFFFF) + "abcd"), "truncated data chunk"},
      {"unknown chunk cut before data", riff(fmt(1, 1, 16) + "LIST" + u32(90) + "ab"), "truncated LIST chunk"},
      {"no fmt", riff(data), "missing fmt chunk"},
      {"no data", riff(fmt(1, 1, 16)), "missing data chunk"},
      {"24-bit PCM", riff(fmt(1, 1, 24) + data), "unsupported format 1 with 24 bits"},
      {"16-bit float", riff(fmt(3, 1, 16) + data), "unsupported format 3 with 16 bits"},
      {"compressed", riff(fmt(2, 1, 4) + data), "unsupported format 2 with 4 bits"},
      {"three channels", riff(fmt(1, 3, 16) + data), "unsupported channel count 3"},
      {"no channels", riff(fmt(1, 0, 16) + data), "unsupported channel count 0"},
      {"zero rate", riff(fmt(1, 1, 16, 0) + data), "bad sample rate"},
      {"block align", riff(chunk("fmt ", u16(1) + u16(2) + u32(44100) + u32(0) + u16(3) + u16(16)) + data),
       "bad block align"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("bad.wav", c.file);
    // Both loaders are run on each file and must report the same reason.
    for (const auto& open : {std::function<void()>([&] { load_wav(path); }), std::function<void()>([&] { open_wav(path); })}) {
      try {
        open();
        // Reached only if no exception was thrown. An exception that is not a runtime_error
        // escapes the catch and fails the test.
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        // The reason only has to appear somewhere in the message, so extra detail around it is
        // allowed.
        EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_THROW(load_wav((dir_ / "missing.wav").string()), std::runtime_error);
  EXPECT_THROW(open_wav((dir_ / "missing.wav").string()), std::runtime_error);
}

TEST_F(MixerWav, SaveThenLoadRoundTrips) {
  Pcm p;
  p.rate = 22050;
  p.samples = {0, 0.5f, -0.5f, 0.25f, 1.5f, -2, 1, -1};
  const auto path = (dir_ / "out.wav").string();
  save_wav(path, p);
  const Pcm q = load_wav(path);
  EXPECT_EQ(q.rate, 22050);
  // Values beyond ±1 come back clamped. The tolerance allows one step of 16-bit rounding.
  const float want[] = {0, 0.5f, -0.5f, 0.25f, 1, -1, 1, -1};  // clamped to [-1, 1]
  ASSERT_EQ(q.samples.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(q.samples[i], want[i], 1.0 / 32767) << i;
  // Saving to a directory that does not exist throws instead of failing silently.
  EXPECT_THROW(save_wav((dir_ / "no/such/dir/out.wav").string(), p), std::runtime_error);
}

}  // namespace
}  // namespace eng

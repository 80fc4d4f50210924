// Tests of the build-time synthesiser: envelope and oscillator facts, seamless loops, determinism, errors, recipes.
// Depends on tools/synth (synth.h, dsp.h), platform/audio.h and nlohmann::json.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../tools/synth/dsp.h"
#include "../../tools/synth/synth.h"
#include "platform/audio.h"

namespace synth {
namespace {

namespace fs = std::filesystem;

// Builds a fresh library from one JSON text labelled "test.json", so error messages carry that
// name. It then renders the named sound, and any Error propagates to the test.
Rendered render_one(const std::string& doc, const std::string& name) {
  Library lib;
  lib.add(doc, "test.json");
  return lib.render(name);
}

// Samples are interleaved stereo: frame i keeps channel 0 at 2i and channel 1 at 2i+1.
std::vector<float> channel(const eng::Pcm& p, int c) {
  std::vector<float> v(p.frames());
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = p.samples[2 * i + c];
  return v;
}

// Returns the largest absolute sample over both channels.
float peak(const eng::Pcm& p) {
  float m = 0;
  for (float v : p.samples) m = std::max(m, std::fabs(v));
  return m;
}

// --- envelope and oscillators

struct EnvCase {
  // what names the case in failures; level is the expected output of env_level(env, gate, t).
  const char* what;
  Env env;
  double gate, t, level;
};

TEST(SynthEnvelope, LevelsAtKnownTimes) {
  // The expected levels show a linear attack, since 0.005 of a 0.01 attack gives 0.5. The decay is
  // exponential toward the third field with the second field as time constant: one constant after
  // the peak gives 0.5 + 0.5/e. The release lasts kReleaseSpans times the fourth field. A gate
  // closing mid-attack releases from the level reached so far, 0.4 rather than 1.
  const Env e{0.01, 0.1, 0.5, 0.2};
  const EnvCase cases[] = {
      {"silent before the start", e, 1.0, -0.001, 0.0},
      {"starts from zero", e, 1.0, 0.0, 0.0},
      {"half way up the attack", e, 1.0, 0.005, 0.5},
      {"top of the attack", e, 1.0, 0.01, 1.0},
      {"one decay constant later", e, 1.0, 0.11, 0.5 + 0.5 * std::exp(-1.0)},
      {"held at sustain", e, 1.0, 0.999, 0.5},
      {"zero where the release ends", e, 1.0, 1.0 + kReleaseSpans * 0.2, 0.0},
      {"gate closed during the attack", e, 0.004, 0.004, 0.4},
      {"no decay holds full level", Env{0.01, 0, 1, 0.1}, 2.0, 1.5, 1.0},
  };
  for (const EnvCase& c : cases) EXPECT_NEAR(env_level(c.env, c.gate, c.t), c.level, 1e-4) << c.what;
  // env_end gives the moment the release reaches zero, matching the "zero where the release ends"
  // case.
  EXPECT_DOUBLE_EQ(env_end(e, 1.0), 1.0 + kReleaseSpans * 0.2);
}

TEST(SynthEnvelope, ReleaseIsContinuousAndFalling) {
  const Env e{0.01, 0.1, 0.6, 0.05};
  const double gate = 0.3;
  // There is no jump at the gate: the level just before closing equals the level at closing.
  EXPECT_NEAR(env_level(e, gate, gate - 1e-9), env_level(e, gate, gate), 1e-6);
  double last = env_level(e, gate, gate);
  // Stepping one sample at a time, the release never rises. The tiny slack allows for rounding.
  for (double t = gate; t <= env_end(e, gate); t += 1.0 / kRate) {
    const double l = env_level(e, gate, t);
    ASSERT_LE(l, last + 1e-12) << "rises at " << t;
    last = l;
  }
  // The last sample before env_end is already near zero, so the cut there leaves no audible step.
  EXPECT_NEAR(env_level(e, gate, env_end(e, gate) - 1.0 / kRate), 0.0, 1e-3);  // lands on zero, no step
}

struct WaveCase {
  Wave wave;
  // duty only matters for square. mean and rms are the expected values over whole periods.
  double duty, mean, rms;
};

TEST(SynthOscillator, MeanAndRmsOfEachWave) {
  // Square at duty 0.25 spends a quarter at +1 and the rest at -1: 0.25 - 0.75 = -0.5, with rms
  // still 1. Triangle, saw and noise spread evenly over -1..1, giving rms sqrt(1/3).
  const WaveCase cases[] = {
      {Wave::sine, 0.5, 0.0, std::sqrt(0.5)},      {Wave::triangle, 0.5, 0.0, std::sqrt(1.0 / 3)},
      {Wave::saw, 0.5, 0.0, std::sqrt(1.0 / 3)},   {Wave::square, 0.5, 0.0, 1.0},
      {Wave::square, 0.25, -0.5, 1.0},             {Wave::noise, 0.5, 0.0, std::sqrt(1.0 / 3)},
  };
  for (const WaveCase& c : cases) {
    Osc o;
    o.wave = c.wave;
    o.duty = c.duty;
    // A fixed seed makes the noise case repeatable.
    o.rng = Rng(7);
    double sum = 0, sq = 0;
    for (int i = 0; i < kRate; ++i) {  // 441 Hz: exactly 441 periods of 100 samples
      const double x = o.next(441.0);
      sum += x;
      sq += x * x;
    }
    EXPECT_NEAR(sum / kRate, c.mean, 0.01) << int(c.wave) << " duty " << c.duty;
    EXPECT_NEAR(std::sqrt(sq / kRate), c.rms, 0.02) << int(c.wave) << " duty " << c.duty;
  }
}

TEST(SynthOscillator, SineRepeatsEachPeriodAndCrackleKeepsItsDensity) {
  // A default Osc acts as a sine here. Its first sample is at phase zero, so a quarter of the
  // 100-sample period lands on the peak.
  Osc sine;
  std::vector<double> x(300);
  for (double& v : x) v = sine.next(441.0);
  for (int i = 0; i < 200; ++i) ASSERT_NEAR(x[i], x[i + 100], 1e-4);
  EXPECT_NEAR(x[25], 1.0, 1e-4);  // a quarter period in

  Osc crackle;
  crackle.wave = Wave::crackle;
  int clicks = 0;
  // The second argument sets clicks per second. Over one second of samples the count of non-zero
  // outputs should be near 500.
  for (int i = 0; i < kRate; ++i) clicks += crackle.next(0, 500) != 0;
  EXPECT_NEAR(clicks, 500, 75);
}

// --- loops

// A bell-like pluck and a slow pad; the pad's last chord and the pluck's last
// note ring past the end of the loop, so the wrap has real sound to carry.
const char* loop_doc(int repeats) {
  // One string per repeat count keeps the returned pointer valid after return. A later call with
  // the same count overwrites that entry, and only counts 0..2 fit.
  static std::string doc[3];
  std::string notes;
  // Each repeat is one 4-beat bar for the pluck. C5 takes one beat and the following notes keep
  // that length.
  for (int i = 0; i < repeats; ++i) notes += "C5:1 E5 G5 C6 | ";
  std::string pad;
  // Each repeat rests two beats, then holds a two-note chord for two beats.
  for (int i = 0; i < repeats; ++i) pad += "r:2 C4+G4:2 | ";
  doc[repeats] = R"({
    "instruments": {
      "pluck": {"layers": [{"wave": "sine", "partials": [[1, 1, 0.8], [2, 0.4, 0.3]], "env": {"a": 0.002, "r": 0.6}}]},
      "pad": {"layers": [{"wave": "saw", "filters": [{"type": "lowpass2", "ratio": 3}], "env": {"a": 0.3, "r": 0.5}}]}
    },
    "sounds": [{
      "name": "mus_test", "loop": true, "tempo": 120, "time": "4/4", "loop_beats": )" +
                    std::to_string(4 * repeats) + R"(,
      "tracks": [
        {"instrument": "pluck", "notes": ")" + notes + R"("},
        {"instrument": "pad", "legato": 1, "notes": ")" + pad + R"("}
      ],
      "reverb": {"size": 0.7, "mix": 0.4},
      "echo": {"beats": 0.75, "feedback": 0.4, "mix": 0.3}
    }]})";
  return doc[repeats].c_str();
}

TEST(SynthLoop, WrapsWithoutAClick) {
  // 4 beats at 120 bpm is 2 seconds, so exactly 2 * kRate frames.
  const Rendered r = render_one(loop_doc(1), "mus_test");
  ASSERT_TRUE(r.loop);
  ASSERT_EQ(r.pcm.frames(), std::size_t(2 * kRate));  // 4 beats at 120 bpm, not a sample more
  // Loops are normalised to a -6 dB peak, about 0.501.
  EXPECT_NEAR(peak(r.pcm), std::pow(10.0, -6.0 / 20), 1e-4);
  for (int c = 0; c < 2; ++c) {
    const std::vector<float> x = channel(r.pcm, c);
    const std::size_t n = x.size();
    EXPECT_GT(std::fabs(x[0]), 1e-3) << "the tails were not carried over to the start";
    // The largest step and bend anywhere inside, and then the same at the seam.
    double step = 0, bend = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
      step = std::max(step, double(std::fabs(x[i + 1] - x[i])));
      bend = std::max(bend, double(std::fabs(x[i + 1] - 2 * x[i] + x[i - 1])));
    }
    EXPECT_LE(std::fabs(x[0] - x[n - 1]), step) << "channel " << c;
    EXPECT_LE(std::fabs(x[0] - 2 * x[n - 1] + x[n - 2]), bend) << "channel " << c;
    EXPECT_LE(std::fabs((x[1] - x[0]) - (x[n - 1] - x[n - 2])), bend) << "channel " << c;
  }
}

TEST(SynthLoop, SoundsAsIfPlayedForever) {
  // The pattern twice in a loop twice as long folds to the very same samples:
  // the file holds the steady state of endless playing, not a first pass.
  const Rendered once = render_one(loop_doc(1), "mus_test");
  const Rendered twice = render_one(loop_doc(2), "mus_test");
  ASSERT_EQ(twice.pcm.frames(), 2 * once.pcm.frames());
  for (std::size_t i = 0; i < once.pcm.samples.size(); ++i) {
    ASSERT_NEAR(once.pcm.samples[i], twice.pcm.samples[i], 1e-4) << "sample " << i;
    ASSERT_NEAR(once.pcm.samples[i], twice.pcm.samples[i + once.pcm.samples.size()], 1e-4) << "sample " << i;
  }
}

// --- one-shots and determinism

const char* effect_doc = R"({
  "instruments": {"tick": {"layers": [{"wave": "noise", "filters": [{"type": "bandpass", "ratio": 4, "q": 2}],
                                       "env": {"a": 0.001, "d": 0.01, "s": 0, "r": 0.01}}]}},
  "sounds": [{
    "name": "snd_test", "length": 0.5, "fade": 0.05, "tempo": 240,
    "layers": [
      {"wave": "crackle", "density": [[0, 2000], [0.4, 50]], "filters": [{"type": "highpass2", "cutoff": 3000}]},
      {"wave": "saw", "freq": [[0, 200], [0.3, 800]], "unison": 3, "detune": 20, "spread": 1,
       "vibrato": {"rate": 6, "depth": 0.5}, "tremolo": {"rate": 20, "depth": 0.5, "random": true}}
    ],
    "tracks": [{"instrument": "tick", "humanize": 0.01, "notes": "C5:0.25 x x x x x"}],
    "reverb": {"mix": 0.3}
  }]})";

TEST(SynthOneShot, LengthPeakAndFadedEnd) {
  const Rendered r = render_one(effect_doc, "snd_test");
  EXPECT_FALSE(r.loop);
  // A one-shot runs exactly its "length" of 0.5 seconds.
  ASSERT_EQ(r.pcm.frames(), std::size_t(0.5 * kRate));
  // One-shots are normalised to a -3 dB peak, about 0.708.
  EXPECT_NEAR(peak(r.pcm), std::pow(10.0, -3.0 / 20), 1e-4);
  // The final frame, both channels, must be exactly zero after the fade.
  EXPECT_EQ(r.pcm.samples.end()[-1], 0.0f);
  EXPECT_EQ(r.pcm.samples.end()[-2], 0.0f);
}

TEST(SynthOneShot, RenderingIsDeterministic) {
  // Noise, crackle, random tremolo, unison phases and humanised timing all
  // come from fixed seeds: two libraries give the same bits.
  const Rendered a = render_one(effect_doc, "snd_test");
  const Rendered b = render_one(effect_doc, "snd_test");
  // The two vectors must match exactly, not within a tolerance.
  EXPECT_EQ(a.pcm.samples, b.pcm.samples);
}

// --- bad input

struct BadCase {
  const char* what;
  std::string doc;
  std::string message;  // expected inside the error, after the file name
};

std::string one_sound(const std::string& body) {
  // Wraps a sound body in a document with one instrument, "beep", and one sound named snd_bad.
  return R"({"instruments": {"beep": {"layers": [{"wave": "sine"}]}}, "sounds": [{"name": "snd_bad", )" + body + "}]}";
}
std::string one_loop(const std::string& track) {
  // Sets tempo 100 and loop_beats 4, so every track must last exactly 4 beats.
  return one_sound(R"("loop": true, "tempo": 100, "loop_beats": 4, "tracks": [)" + track + "]");
}

TEST(SynthErrors, NameTheFileAndTheEntry) {
  // Every case must be rejected by add itself, before any render. Each message names the sound and
  // then the layer, filter or track with its 1-based number.
  const BadCase cases[] = {
      {"not JSON", "{\"sounds\": [", "test.json: not valid JSON"},
      {"misspelt key",
       one_sound(R"("length": 1, "layers": [{"wave": "noise", "filters": [{"type": "lowpass", "cutof": 5}]}])"),
       "test.json: snd_bad: layer 1: filter 1: unknown key \"cutof\""},
      {"unknown wave", one_sound(R"("length": 1, "layers": [{"wave": "sawtooth", "freq": 5}])"),
       "snd_bad: layer 1: unknown wave \"sawtooth\""},
      {"effect layer without a pitch", one_sound(R"("length": 1, "layers": [{"wave": "sine"}])"),
       "snd_bad: layer 1: a pitched layer of an effect needs \"freq\""},
      {"one-shot without length", one_sound(R"("layers": [{"wave": "noise"}])"), "snd_bad: missing \"length\""},
      {"out of range", one_sound(R"("length": 1, "layers": [{"wave": "noise", "pan": 3}])"),
       "snd_bad: layer 1: \"pan\" is 3, outside -1..1"},
      {"sweep going back in time",
       one_sound(R"("length": 1, "layers": [{"wave": "sine", "freq": [[0.5, 100], [0.2, 200]]}])"),
       "snd_bad: layer 1: \"freq\" times must not go back"},
      {"bad note", one_loop(R"({"name": "tune", "instrument": "beep", "notes": "C5 H5 C5 C5"})"),
       "snd_bad: track 1 (tune): bad note \"H5\""},
      {"bar check", one_loop(R"({"instrument": "beep", "notes": "C5:1.5 | C5:2.5"})"),
       "snd_bad: track 1: a bar line falls 1.5 beats into bar 1 (beat 1.5)"},
      {"track shorter than the loop", one_loop(R"({"instrument": "beep", "notes": "C5:3"})"),
       "snd_bad: track 1: the notes last 3 beats, the loop 4"},
      {"unknown phrase", one_loop(R"({"instrument": "beep", "notes": "$verse"})"),
       "snd_bad: track 1: unknown phrase \"verse\""},
      {"bad velocity", one_loop(R"({"instrument": "beep", "notes": "C5:4@2"})"),
       "snd_bad: track 1: bad velocity in \"C5:4@2\""},
      {"sound defined twice",
       R"({"sounds": [{"name": "snd_a", "length": 1, "layers": [{"wave": "noise"}]},
                      {"name": "snd_a", "length": 1, "layers": [{"wave": "noise"}]}]})",
       "test.json: snd_a: already defined in test.json: snd_a"},
  };
  for (const BadCase& c : cases) {
    Library lib;
    try {
      lib.add(c.doc, "test.json");
      FAIL() << c.what << ": accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
      // Errors must fit on one line.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << c.what << ": one line";
    }
  }
}

// Both documents pass add. Instrument names and the silence check are only resolved by render.
// Each sound keeps its own file name in messages.
TEST(SynthErrors, UnknownInstrumentAndSilenceFailAtRender) {
  Library lib;
  lib.add(one_loop(R"({"name": "tune", "instrument": "harp", "notes": "C5:4"})"), "test.json");
  lib.add(R"({"sounds": [{"name": "snd_quiet", "length": 1, "layers": [{"wave": "noise", "gain": 0}]}]})",
          "quiet.json");
  try {
    lib.render("snd_bad");
    FAIL() << "rendered with an unknown instrument";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("test.json: snd_bad: track 1 (tune): unknown instrument \"harp\""),
              std::string::npos)
        << e.what();
  }
  try {
    lib.render("snd_quiet");
    FAIL() << "rendered a silent sound";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("quiet.json: snd_quiet: renders silence"), std::string::npos) << e.what();
  }
}

TEST(SynthFolder, WritesEveryWavOrNothing) {
  // The directory is cleared first, so files left by an earlier run cannot satisfy the checks.
  const fs::path dir = fs::temp_directory_path() / "sundrik_synth_folder_test";
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  std::ofstream(dir / "in" / "a.json") << effect_doc;
  std::ofstream(dir / "in" / "b.json") << loop_doc(1);
  // A file that is not .json is ignored. The expected count is the two sounds from the two
  // recipes.
  std::ofstream(dir / "in" / "notes.txt") << "not a recipe";
  EXPECT_EQ(build_folder((dir / "in").string(), (dir / "out").string()), 2);
  // Reads a written file back to check it keeps the loop's frame count.
  const eng::Pcm back = eng::load_wav((dir / "out" / "mus_test.wav").string());
  EXPECT_EQ(back.frames(), std::size_t(2 * kRate));
  EXPECT_TRUE(fs::exists(dir / "out" / "snd_test.wav"));

  // Adding one bad recipe must fail the whole build, and the output folder must then not exist at
  // all.
  std::ofstream(dir / "in" / "c.json") << one_sound(R"("length": 1, "layers": [{"wave": "hiss"}])");
  fs::remove_all(dir / "out");
  try {
    build_folder((dir / "in").string(), (dir / "out").string());
    FAIL() << "built with a bad recipe";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("c.json: snd_bad: layer 1: unknown wave"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
  fs::remove_all(dir);
}

// --- the game's own recipes

TEST(SynthRecipes, CoverExactlyTheManifestSounds) {
  // The repository root is three levels above this file, which assumes __FILE__ expands to a full
  // path.
  const fs::path root = fs::path(__FILE__).parent_path().parent_path().parent_path();
  std::ifstream in(root / "data" / "manifest.json");
  ASSERT_TRUE(in) << root;
  const nlohmann::json manifest = nlohmann::json::parse(in);
  std::set<std::string> wanted;
  for (const auto& s : manifest.at("sounds")) {
    wanted.insert(s.at("name").get<std::string>());
    // Every manifest entry must point at sounds/<name>.wav.
    EXPECT_EQ(s.at("file").get<std::string>(), "sounds/" + s.at("name").get<std::string>() + ".wav");
  }
  Library lib;
  for (const auto& f : fs::directory_iterator(root / "data" / "audio"))
    if (f.path().extension() == ".json") lib.add_file(f.path().string());
  const std::vector<std::string> names = lib.names();
  // Compared as sets, so the recipes may neither miss a manifest sound nor add one it lacks.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), wanted);
}

}  // namespace
}  // namespace synth

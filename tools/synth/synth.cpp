// Renders sound recipes and note data from JSON: layers, instruments, tracks, echo, reverb, seamless loops.
// Depends on dsp.h, platform/audio.h (Pcm, save_wav) and nlohmann::json.
#include "synth.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>

#include <nlohmann/json.hpp>

#include "dsp.h"

namespace synth {

using json = nlohmann::json;

// --- the parsed recipes

// A value that may change over time: (seconds, value) points, held flat
// before the first and after the last.
struct Curve {
  // Kept in time order by read_curve, which never leaves it empty; the callers test empty() before
  // calling at().
  std::vector<std::pair<double, double>> pts;
  bool log = false;  // frequencies glide evenly in pitch, not in Hz

  bool empty() const { return pts.empty(); }
  // Clamps to the first or last value outside the points, otherwise interpolates between the two
  // points around `t`, in Hz or in pitch as `log` says.
  double at(double t) const {
    if (pts.size() == 1 || t <= pts.front().first) return pts.front().second;
    if (t >= pts.back().first) return pts.back().second;
    // Here t lies strictly inside the points' span, so `b`, the first point later than t, is never
    // the first or past the last, and a->first <= t < b->first keeps the divisor above zero. Two
    // points at the same time therefore make an instant jump.
    auto b = std::upper_bound(pts.begin(), pts.end(), t,
                              [](double v, const std::pair<double, double>& p) { return v < p.first; });
    auto a = b - 1;
    const double f = (t - a->first) / (b->first - a->first);
    // Geometric interpolation: halfway from 100 to 400 Hz gives 100 * 4^0.5 = 200 Hz, one octave
    // up, where the straight line would give 250.
    if (log) return a->second * std::pow(b->second / a->second, f);
    return a->second + (b->second - a->second) * f;
  }
};

// low1 and high1 run on a OnePole; low2, high2 and band run on an Svf with a q.
enum class FilterKind { low1, high1, low2, high2, band };

struct FilterSpec {
  FilterKind kind = FilterKind::low1;
  Curve cutoff;      // Hz, or empty and then...
  double ratio = 0;  // ...this times the note's pitch, so the tone colour follows the melody
  double q = 0.707;
};

struct Partial {
  double ratio, gain, decay;  // decay: time constant in seconds, 0 for none
};

// `rate` is cycles a second for the sine, or new random levels a second when `random`; the pitch
// code ramps the vibrato's depth in over `delay` seconds.
struct Lfo {
  double rate = 0, depth = 0, delay = 0;
  bool random = false;  // a wandering level instead of a sine, for rattles and rustles
};

// One source of sound: an oscillator, or a set of sine partials, shaped by the envelope and the
// LFOs and passed through `filters` in list order. It is rendered once for each unison voice.
struct Layer {
  Wave wave = Wave::sine;
  double duty = 0.5;
  Curve freq;  // Hz; empty in an instrument means the note's pitch times `ratio`
  double ratio = 1;
  Curve bend;  // semitones
  std::vector<Partial> partials;
  Curve density;  // crackle clicks per second
  Env env;
  double start = 0, length = -1;  // seconds; length is the gate, -1: the note's or the sound's
  double gain = 1, pan = 0;
  Lfo vibrato, tremolo;  // vibrato depth in semitones, tremolo depth 0..1
  // 1..8 voices. Each has its own detune, pan, random stream and starting phase.
  int unison = 1;
  double detune = 0, spread = 0;  // cents across the unison voices, stereo width 0..1
  std::vector<FilterSpec> filters;
};

// `where` names the file that defined it, for the duplicate message. `gain` multiplies each
// track's gain that plays it.
struct Instrument {
  std::string name, where;
  std::vector<Layer> layers;
  double gain = 1;
};

// `beat` and `beats` count quarter-note beats from the track's start; `vel` scales a take that was
// rendered at full level.
struct Note {
  double beat = 0, beats = 1, vel = 0.8;
  std::vector<double> freqs;  // a chord has several
};

struct Track {
  std::string label, instrument;
  // `reverb` and `echo` are sends, multiplied by the track and instrument gains. `legato` is the
  // share of a note's length its gate stays open. `humanize` is the most a note may start late, in
  // seconds.
  double gain = 1, pan = 0, reverb = 1, echo = 0, legato = 0.9, humanize = 0;
  std::vector<Note> notes;
};

// `where` is "file: name", the prefix of every error about this sound.
struct SoundRecipe {
  std::string name, where;
  bool loop = false;
  double length = 0;  // seconds; for a loop, loop_beats at tempo
  double tempo = 120, bar_beats = 4, loop_beats = 0;
  std::vector<Layer> layers;
  std::vector<Track> tracks;
  double reverb_size = 0.5, reverb_damp = 0.5, reverb_mix = 0;
  double echo_time = 0.25, echo_feedback = 0.3, echo_mix = 0;
  // `peak_db` is the loudest sample after normalising. `fade` is seconds of fade-out at the end of
  // a sound that is not a loop.
  double peak_db = -3, fade = 0.01;
};

namespace {

// --- reading JSON with the place of each value for error messages

class Node {
 public:
  // `where` is the path to this object, such as "file: sound: layer 2: filter 1". Every error
  // message starts with it.
  Node(const json& j, std::string where) : j_(j), where_(std::move(where)) {
    if (!j_.is_object()) fail("expected an object");
  }
  const std::string& where() const { return where_; }
  [[noreturn]] void fail(const std::string& why) const { throw Error(where_ + ": " + why); }

  // Every key must be one of `keys`: a misspelt key would otherwise be silently ignored.
  void allow(std::initializer_list<const char*> keys) const {
    // A key is compared with each allowed name in turn; the first unknown key stops reading with
    // its name in the message.
    for (auto it = j_.begin(); it != j_.end(); ++it)
      if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; }))
        fail("unknown key \"" + it.key() + "\"");
  }
  bool has(const char* key) const { return j_.contains(key); }
  const json& raw(const char* key) const { return j_.at(key); }
  Node child(const char* key) const { return Node(j_.at(key), where_ + ": " + key); }

  // An absent key gives `def`, unchecked. A present one must be a number in [lo, hi]; NaN fails
  // too, since both comparisons are false.
  double num(const char* key, double def, double lo, double hi) const {
    if (!has(key)) return def;
    return number(raw(key), std::string(key), lo, hi);
  }
  // The 0 passed on is never used, because the key is known to be there.
  double need_num(const char* key, double lo, double hi) const {
    if (!has(key)) fail(std::string("missing \"") + key + "\"");
    return num(key, 0, lo, hi);
  }
  // The range is checked on the double first, so 2.5 fails as not whole and 9 fails as out of
  // range.
  int whole(const char* key, int def, int lo, int hi) const {
    const double x = num(key, def, lo, hi);
    if (x != std::floor(x)) fail(std::string("\"") + key + "\" must be a whole number");
    return int(x);
  }
  std::string str(const char* key) const {
    if (!has(key)) fail(std::string("missing \"") + key + "\"");
    if (!raw(key).is_string()) fail(std::string("\"") + key + "\" must be a string");
    return raw(key).get<std::string>();
  }
  // Takes any JSON value, so array items such as curve points and partials get the same checks and
  // messages as keyed numbers.
  double number(const json& v, const std::string& what, double lo, double hi) const {
    if (!v.is_number()) fail("\"" + what + "\" must be a number");
    const double x = v.get<double>();
    if (!(x >= lo && x <= hi)) {
      std::ostringstream s;
      s << "\"" << what << "\" is " << x << ", outside " << lo << ".." << hi;
      fail(s.str());
    }
    return x;
  }

 private:
  // Only a reference: a Node must not outlive the json it wraps, which is why nodes are made and
  // used within one reading call.
  const json& j_;
  std::string where_;
};

// Limits on every frequency and on every time in a recipe. A loop is also held to kMaxSeconds.
constexpr double kMaxHz = 20000, kMaxSeconds = 120;

// A number, or a list of [seconds, value] points in time order.
Curve read_curve(const Node& n, const char* key, double lo, double hi, bool log) {
  Curve c;
  c.log = log;
  const json& v = n.raw(key);
  // A plain number becomes a single point at time 0, which at() holds for all time.
  if (v.is_number()) {
    c.pts.push_back({0.0, n.number(v, key, lo, hi)});
    return c;
  }
  if (!v.is_array() || v.empty()) n.fail(std::string("\"") + key + "\" must be a number or a list of [seconds, value]");
  for (const json& p : v) {
    if (!p.is_array() || p.size() != 2)
      n.fail(std::string("\"") + key + "\" points must be [seconds, value]");
    // Point times are checked against 0..kMaxSeconds on their own, then against the previous
    // point.
    const double t = n.number(p[0], std::string(key) + " time", 0, kMaxSeconds);
    // Equal times pass, which at() turns into an instant step; only a time earlier than the last
    // fails.
    if (!c.pts.empty() && t < c.pts.back().first) n.fail(std::string("\"") + key + "\" times must not go back");
    c.pts.push_back({t, n.number(p[1], key, lo, hi)});
  }
  return c;
}

Env read_env(const Node& n) {
  n.allow({"a", "d", "s", "r"});
  Env e;
  e.a = n.num("a", e.a, 0, 10);
  e.d = n.num("d", e.d, 0, 20);
  e.s = n.num("s", e.s, 0, 1);
  e.r = n.num("r", e.r, 0.0005, 20);  // a zero release would cut the wave with a step
  return e;
}

Lfo read_lfo(const Node& n, double max_depth) {
  n.allow({"rate", "depth", "delay", "random"});
  Lfo l;
  // Rate and depth are required. A vibrato's depth may reach 12 semitones, a tremolo's 1, as
  // `max_depth` says.
  l.rate = n.need_num("rate", 0.01, 200);
  l.depth = n.need_num("depth", 0, max_depth);
  l.delay = n.num("delay", 0, 0, 10);
  if (n.has("random")) {
    if (!n.raw("random").is_boolean()) n.fail("\"random\" must be true or false");
    l.random = n.raw("random").get<bool>();
  }
  return l;
}

Wave read_wave(const Node& n) {
  const std::string w = n.str("wave");
  static const std::pair<const char*, Wave> names[] = {
      {"sine", Wave::sine},   {"triangle", Wave::triangle}, {"square", Wave::square},
      {"saw", Wave::saw},     {"noise", Wave::noise},       {"crackle", Wave::crackle}};
  for (const auto& [name, wave] : names)
    if (w == name) return wave;
  // fail throws, so control never leaves the function without a wave.
  n.fail("unknown wave \"" + w + "\"");
}

FilterSpec read_filter(const Node& n, bool in_instrument) {
  n.allow({"type", "cutoff", "ratio", "q"});
  FilterSpec f;
  const std::string type = n.str("type");
  static const std::pair<const char*, FilterKind> kinds[] = {
      {"lowpass", FilterKind::low1},   {"highpass", FilterKind::high1}, {"lowpass2", FilterKind::low2},
      {"highpass2", FilterKind::high2}, {"bandpass", FilterKind::band}};
  bool known = false;
  // Every name is compared; `known` records whether any matched.
  for (const auto& [name, kind] : kinds)
    if (type == name) f.kind = kind, known = true;
  if (!known) n.fail("unknown filter type \"" + type + "\"");
  // The equality catches both mistakes: both keys given, or neither.
  if (n.has("cutoff") == n.has("ratio")) n.fail("give either \"cutoff\" (Hz) or \"ratio\" (times the note's pitch)");
  // An effect's voice has frequency 0, so a cutoff that follows the note would be 0 Hz.
  if (n.has("ratio") && !in_instrument) n.fail("\"ratio\" needs a note; give \"cutoff\" in Hz");
  if (n.has("cutoff")) f.cutoff = read_curve(n, "cutoff", 10, kMaxHz, true);
  // Left at 0 when absent; set_filters takes a zero ratio to mean "use the cutoff curve".
  f.ratio = n.num("ratio", 0, 0.01, 64);
  f.q = n.num("q", f.q, 0.1, 50);
  // The range of q is checked before its kind, so a bad one-pole q reports the range first.
  if (n.has("q") && (f.kind == FilterKind::low1 || f.kind == FilterKind::high1))
    n.fail("a one-pole \"" + type + "\" has no \"q\"; use " + type + "2");
  return f;
}

Layer read_layer(const Node& n, bool in_instrument) {
  n.allow({"wave", "duty", "freq", "ratio", "bend", "partials", "density", "env", "start", "length", "gain",
           "pan", "vibrato", "tremolo", "unison", "detune", "spread", "filters"});
  Layer l;
  l.wave = read_wave(n);
  const bool pitched = l.wave != Wave::noise && l.wave != Wave::crackle;
  l.duty = n.num("duty", l.duty, 0.01, 0.99);
  if (n.has("duty") && l.wave != Wave::square) n.fail("\"duty\" is for the square wave");
  if (n.has("freq") && n.has("ratio")) n.fail("give either \"freq\" (Hz) or \"ratio\" (times the note's pitch)");
  if (n.has("freq")) l.freq = read_curve(n, "freq", 1, kMaxHz, true);
  l.ratio = n.num("ratio", 1, 0.01, 64);
  // An effect's voice carries frequency 0, so a pitched effect layer without `freq` would render
  // at 0 Hz. In an instrument, no `freq` means the note's pitch times `ratio`.
  if (pitched && !in_instrument && l.freq.empty()) n.fail("a pitched layer of an effect needs \"freq\"");
  if (!pitched && (n.has("freq") || n.has("ratio") || n.has("bend") || n.has("vibrato")))
    n.fail("noise has no pitch; shape it with \"filters\"");
  if (n.has("bend")) l.bend = read_curve(n, "bend", -48, 48, false);
  if (n.has("partials")) {
    if (l.wave != Wave::sine) n.fail("\"partials\" are sines; use \"wave\": \"sine\"");
    const json& ps = n.raw("partials");
    if (!ps.is_array() || ps.empty()) n.fail("\"partials\" must be a list of [ratio, gain, decay]");
    for (const json& p : ps) {
      if (!p.is_array() || p.size() != 3) n.fail("each partial must be [ratio, gain, decay seconds]");
      l.partials.push_back({n.number(p[0], "partial ratio", 0.01, 64), n.number(p[1], "partial gain", 0, 10),
                            n.number(p[2], "partial decay", 0, 60)});
    }
  }
  if (l.wave == Wave::crackle) {
    if (!n.has("density")) n.fail("a crackle needs \"density\" (clicks per second)");
    // At most kRate clicks a second: the oscillator gives each sample a density / kRate chance of
    // a click, so kRate clicks on every sample.
    l.density = read_curve(n, "density", 0, kRate, false);
  } else if (n.has("density")) {
    n.fail("\"density\" is for the crackle wave");
  }
  if (n.has("env")) l.env = read_env(n.child("env"));
  l.start = n.num("start", 0, 0, kMaxSeconds);
  // -1 stays as "no own gate": render_layer then takes the note's or the sound's gate minus
  // `start`.
  l.length = n.num("length", -1, 0, kMaxSeconds);
  l.gain = n.num("gain", 1, 0, 10);
  l.pan = n.num("pan", 0, -1, 1);
  if (n.has("vibrato")) l.vibrato = read_lfo(n.child("vibrato"), 12);
  if (n.has("tremolo")) l.tremolo = read_lfo(n.child("tremolo"), 1);
  l.unison = n.whole("unison", 1, 1, 8);
  l.detune = n.num("detune", 0, 0, 100);
  l.spread = n.num("spread", 0, 0, 1);
  if (n.has("filters")) {
    const json& fs = n.raw("filters");
    if (!fs.is_array()) n.fail("\"filters\" must be a list");
    // Filters are numbered from 1 in the error path.
    for (std::size_t i = 0; i < fs.size(); ++i)
      l.filters.push_back(read_filter(Node(fs[i], n.where() + ": filter " + std::to_string(i + 1)), in_instrument));
  }
  return l;
}

// Shared by instruments and effects; `in_instrument` decides whether `ratio` and a missing `freq`
// are allowed.
std::vector<Layer> read_layers(const Node& n, bool in_instrument) {
  const json& ls = n.raw("layers");
  if (!ls.is_array() || ls.empty()) n.fail("\"layers\" must be a non-empty list");
  std::vector<Layer> out;
  for (std::size_t i = 0; i < ls.size(); ++i)
    out.push_back(read_layer(Node(ls[i], n.where() + ": layer " + std::to_string(i + 1)), in_instrument));
  return out;
}

// --- note text: "C5:1 E5:0.5@0.6 r:0.5 | C4+E4+G4:2 $verse*2"

// Parses "0.5", "3", "1/3"; false if the text is not such a number.
bool parse_fraction(const std::string& s, double& out) {
  // "1/3" gives 0.333..., while "3/0", "", "1/", "1.5x" and infinities are false.
  const auto slash = s.find('/');
  auto plain = [](const std::string& t, double& v) {
    if (t.empty()) return false;
    char* end = nullptr;
    v = std::strtod(t.c_str(), &end);
    // strtod must use up the whole text, so trailing junk fails.
    return end == t.c_str() + t.size() && std::isfinite(v);
  };
  if (slash == std::string::npos) return plain(s, out);
  double a, b;
  if (!plain(s.substr(0, slash), a) || !plain(s.substr(slash + 1), b) || b == 0) return false;
  out = a / b;
  return true;
}

// "C5", "F#4", "Bb3" to a MIDI number (C4 = 60); false if it is not a pitch.
bool parse_pitch(const std::string& s, int& midi) {
  // Semitones above C for each letter, indexed from 'A'.
  static const int steps[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return false;
  int m = steps[s[0] - 'A'];
  std::size_t i = 1;
  for (; i < s.size() && (s[i] == '#' || s[i] == 'b'); ++i) m += s[i] == '#' ? 1 : -1;
  // Exactly one octave digit must follow the accidentals, so octaves run 0..9 and "C10" fails.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '9') return false;
  // "C4" gives 0 + 12 * 5 = 60, "F#4" gives 5 + 1 + 60 = 66, and "Bb3" gives 11 - 1 + 48 = 58.
  midi = m + 12 * (s[i] - '0' + 1);
  return true;
}

// Equal temperament around A4: 69 gives 440 Hz and 60 about 261.63 Hz.
double midi_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

// Flattens note text into tokens, replacing each "$name" or "$name*k" with the phrase's own
// tokens, recursively.
void expand(const std::string& text, const std::map<std::string, std::string>& phrases, int depth, const Node& n,
            std::vector<std::string>& out) {
  // A phrase that names itself reaches depth 9 and stops here instead of recursing without end.
  if (depth > 8) n.fail("phrases nest too deep (does one use itself?)");
  std::string spaced;
  for (char c : text) {
    // Bar lines become tokens of their own, so "C4|D4" gives "C4", "|" and "D4".
    if (c == '|') spaced += " | ";
    else spaced += c;
  }
  std::istringstream in(spaced);
  std::string tok;
  while (in >> tok) {
    if (tok[0] != '$') {
      out.push_back(tok);
      continue;
    }
    std::string name = tok.substr(1);
    int times = 1;
    const auto star = name.find('*');
    if (star != std::string::npos) {
      double t;
      // "$verse*2" expands twice. The count must be a whole number from 1 to 999.
      if (!parse_fraction(name.substr(star + 1), t) || t < 1 || t > 999 || t != std::floor(t))
        n.fail("bad repeat in \"" + tok + "\"");
      times = int(t);
      name.resize(star);
    }
    auto it = phrases.find(name);
    if (it == phrases.end()) n.fail("unknown phrase \"" + name + "\"");
    for (int i = 0; i < times; ++i) expand(it->second, phrases, depth + 1, n, out);
  }
}

// Notes start at beat 0. Duration and velocity carry over to the next note
// until changed, which keeps runs of even notes short to write.
std::vector<Note> read_notes(const std::string& text, const std::map<std::string, std::string>& phrases,
                             double bar_beats, double velocity, int transpose, const Node& n, double& total) {
  std::vector<std::string> toks;
  expand(text, phrases, 0, n, toks);
  std::vector<Note> notes;
  // `dur` and `vel` keep the last value written, so "C4:0.5 D4 E4" makes three half-beat notes.
  double pos = 0, dur = 1, vel = velocity;
  for (const std::string& tok : toks) {
    if (tok == "|") {
      // In 4/4, pos 4 leaves in_bar = 1e-6, within the 2e-6 allowance, and passes; pos 3.5 fails
      // as "3.5 beats into bar 1". The nudge keeps rounding such as 3.9999999 from failing.
      const double in_bar = std::fmod(pos + 1e-6, bar_beats);
      if (in_bar > 2e-6) {
        std::ostringstream s;
        s << "a bar line falls " << in_bar - 1e-6 << " beats into bar " << int((pos + 1e-6) / bar_beats) + 1
          << " (beat " << pos << ")";
        n.fail(s.str());
      }
      continue;
    }
    std::string head = tok;
    const auto at = head.find('@');
    if (at != std::string::npos) {
      if (!parse_fraction(head.substr(at + 1), vel) || vel <= 0 || vel > 1.5)
        n.fail("bad velocity in \"" + tok + "\"");
      head.resize(at);
    }
    const auto colon = head.find(':');
    if (colon != std::string::npos) {
      if (!parse_fraction(head.substr(colon + 1), dur) || dur <= 0 || dur > 256)
        n.fail("bad duration in \"" + tok + "\"");
      head.resize(colon);
    }
    // A rest "r" makes no note, but still moves the position on below.
    if (head != "r") {
      Note note;
      note.beat = pos;
      note.beats = dur;
      note.vel = vel;
      std::istringstream chord(head);
      std::string p;
      while (std::getline(chord, p, '+')) {
        // "x" stands for MIDI 60 before transposing.
        int midi = 60;  // "x": a hit of an unpitched instrument
        if (p != "x" && !parse_pitch(p, midi)) n.fail("bad note \"" + tok + "\"");
        // `transpose` is added in semitones, before converting to Hz.
        note.freqs.push_back(midi_hz(midi + transpose));
      }
      if (note.freqs.empty()) n.fail("bad note \"" + tok + "\"");
      notes.push_back(note);
    }
    // Every note of a chord shares one start and one duration, so the position moves on once per
    // token.
    pos += dur;
  }
  // The length in beats including rests, checked against loop_beats by read_track.
  total = pos;
  return notes;
}

// The lines of a list are joined with spaces, so the end of one line and the start of the next
// never merge into one token.
std::string note_text(const Node& n, const char* key) {
  const json& v = n.raw(key);
  if (v.is_string()) return v.get<std::string>();
  if (!v.is_array()) n.fail(std::string("\"") + key + "\" must be a string or a list of strings");
  std::string s;
  for (const json& line : v) {
    if (!line.is_string()) n.fail(std::string("\"") + key + "\" must be a string or a list of strings");
    s += line.get<std::string>() + " ";
  }
  return s;
}

// Relies on `s` already holding loop, loop_beats and bar_beats, which read_sound fills before it
// reads any track.
Track read_track(const Node& n, const SoundRecipe& s, const std::map<std::string, std::string>& phrases) {
  n.allow({"name", "instrument", "notes", "gain", "pan", "reverb", "echo", "legato", "transpose", "velocity",
           "humanize"});
  Track t;
  t.instrument = n.str("instrument");
  t.gain = n.num("gain", 1, 0, 10);
  t.pan = n.num("pan", 0, -1, 1);
  t.reverb = n.num("reverb", 1, 0, 4);
  t.echo = n.num("echo", 0, 0, 4);
  t.legato = n.num("legato", t.legato, 0.05, 4);
  t.humanize = n.num("humanize", 0, 0, 0.05);
  const int transpose = n.whole("transpose", 0, -48, 48);
  const double velocity = n.num("velocity", 0.8, 0.01, 1.5);
  double total = 0;
  t.notes = read_notes(note_text(n, "notes"), phrases, s.bar_beats, velocity, transpose, n, total);
  // A loop's notes must fill exactly loop_beats (within 1e-6), or the loop would drift.
  if (s.loop && std::fabs(total - s.loop_beats) > 1e-6) {
    std::ostringstream m;
    m << "the notes last " << total << " beats, the loop " << s.loop_beats;
    n.fail(m.str());
  }
  return t;
}

// The label uses the name when it is readable and "sound N" otherwise, so even a bad name gets a
// located error.
std::shared_ptr<SoundRecipe> read_sound(const json& j, const std::string& file, std::size_t index) {
  std::string name = "sound " + std::to_string(index + 1);
  if (j.is_object() && j.contains("name") && j["name"].is_string()) name = j["name"].get<std::string>();
  const Node n(j, file + ": " + name);
  n.allow({"name", "loop", "length", "tempo", "time", "loop_beats", "phrases", "layers", "tracks", "reverb", "echo",
           "peak_db", "fade"});
  auto s = std::make_shared<SoundRecipe>();
  s->name = n.str("name");
  // The name becomes the .wav file's name: slash, backslash, dot and space are refused.
  if (s->name.empty() || s->name.find_first_of("/\\. ") != std::string::npos) n.fail("bad sound name");
  s->where = n.where();
  if (n.has("loop")) {
    if (!n.raw("loop").is_boolean()) n.fail("\"loop\" must be true or false");
    s->loop = n.raw("loop").get<bool>();
  }
  s->tempo = n.num("tempo", s->tempo, 10, 400);
  if (n.has("time")) {
    const std::string ts = n.str("time");
    const auto slash = ts.find('/');
    double num = 0, den = 0;
    if (slash == std::string::npos || !parse_fraction(ts.substr(0, slash), num) ||
        !parse_fraction(ts.substr(slash + 1), den) || num < 1 || num > 32 || num != std::floor(num) ||
        (den != 2 && den != 4 && den != 8 && den != 16))
      n.fail("bad time signature \"" + ts + "\"");
    // "6/8" gives 6 * 4 / 8 = 3 quarter-note beats a bar.
    s->bar_beats = num * 4.0 / den;  // a beat is a quarter note
  }
  if (s->loop) {
    if (n.has("length")) n.fail("a loop's length is \"loop_beats\" at \"tempo\", not \"length\"");
    if (!n.has("tempo")) n.fail("a loop needs \"tempo\"");
    s->loop_beats = n.need_num("loop_beats", 1, 4096);
    // 16 beats at tempo 120 last 16 * 60 / 120 = 8 seconds.
    s->length = s->loop_beats * 60.0 / s->tempo;
    if (s->length > kMaxSeconds) n.fail("the loop is longer than two minutes");
  } else {
    s->length = n.need_num("length", 0.005, kMaxSeconds);
  }
  // A loop's peak defaults to -6 dB, other sounds to -3 dB.
  s->peak_db = n.num("peak_db", s->loop ? -6 : -3, -40, -0.1);
  s->fade = n.num("fade", s->fade, 0, 10);
  if (s->loop && n.has("fade")) n.fail("a loop has no end to fade");

  // The phrases are shared by every track of this sound.
  std::map<std::string, std::string> phrases;
  if (n.has("phrases")) {
    const json& ps = n.raw("phrases");
    if (!ps.is_object()) n.fail("\"phrases\" must map names to note text");
    for (auto it = ps.begin(); it != ps.end(); ++it) {
      if (!it.value().is_string()) n.fail("phrase \"" + it.key() + "\" must be a string");
      phrases[it.key()] = it.value().get<std::string>();
    }
  }
  if (n.has("layers")) {
    // A loop takes no layers; it is made only of tracks.
    if (s->loop) n.fail("a loop is made of \"tracks\"");
    s->layers = read_layers(n, false);
  }
  if (n.has("tracks")) {
    const json& ts = n.raw("tracks");
    if (!ts.is_array() || ts.empty()) n.fail("\"tracks\" must be a non-empty list");
    for (std::size_t i = 0; i < ts.size(); ++i) {
      std::string label = "track " + std::to_string(i + 1);
      if (ts[i].is_object() && ts[i].contains("name") && ts[i]["name"].is_string())
        label += " (" + ts[i]["name"].get<std::string>() + ")";
      Track t = read_track(Node(ts[i], n.where() + ": " + label), *s, phrases);
      t.label = label;
      s->tracks.push_back(std::move(t));
    }
  }
  if (s->layers.empty() && s->tracks.empty()) n.fail("nothing to play: give \"layers\" or \"tracks\"");
  if (n.has("reverb")) {
    const Node r = n.child("reverb");
    r.allow({"size", "damp", "mix"});
    s->reverb_size = r.num("size", s->reverb_size, 0, 1);
    s->reverb_damp = r.num("damp", s->reverb_damp, 0, 1);
    s->reverb_mix = r.need_num("mix", 0, 4);
  }
  if (n.has("echo")) {
    const Node e = n.child("echo");
    e.allow({"time", "beats", "feedback", "mix"});
    if (e.has("time") == e.has("beats")) e.fail("give either \"time\" (seconds) or \"beats\"");
    // Beats convert at the sound's tempo: 0.5 beats at 120 gives 0.25 seconds.
    s->echo_time = e.has("time") ? e.num("time", 0, 0.01, 4) : e.num("beats", 0, 0.05, 16) * 60.0 / s->tempo;
    s->echo_feedback = e.num("feedback", s->echo_feedback, 0, 0.95);
    s->echo_mix = e.need_num("mix", 0, 4);
  }
  return s;
}

// --- rendering

struct Bus {
  // Stereo samples. Both channels always keep the same length.
  std::vector<float> l, r;
  // Grows both channels with zeros and never shrinks them.
  void ensure(std::size_t n) {
    if (l.size() < n) l.resize(n, 0.0f), r.resize(n, 0.0f);
  }
  std::size_t size() const { return l.size(); }
};

// Scrambles the bits so that neighbouring inputs such as voice indices give unrelated seeds.
std::uint32_t mix32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// A 32-bit hash of the name's bytes. render seeds all randomness from it, so a sound renders the
// same whatever the files around it.
std::uint32_t hash_name(const std::string& s) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// What one rendering of a layer needs from its note or sound.
struct Voice {
  double freq = 0;  // the note's pitch; 0 in an effect
  double vel = 1;
  double gate = 0;  // seconds the note is held
  double pan = 0;
  std::uint32_t seed = 1;
};

// Control values (pitch, level, cutoffs) move every kBlock samples and are
// interpolated in between: smooth enough for sweeps, far cheaper than per sample.
constexpr int kBlock = 32;
constexpr double kCutFade = 0.02;  // seconds of fade where a long decay is cut short
constexpr double kQuiet = 0.004;   // -48 dB: below this a layer's tail is not worth rendering

// Returns a level in 0..1 at `t` seconds.
double lfo_value(const Lfo& l, double t, std::uint32_t seed) {
  if (l.random) {  // straight lines between random levels, `rate` of them a second
    const double x = t * l.rate;
    const auto i = std::uint32_t(x);
    // Each segment's ends come from hashing the seed with the segment index, so the value at any
    // time is known without state. At rate 4, t = 0.3 lies 20% along from level 1 to level 2.
    const double a = mix32(seed ^ mix32(i)) / 4294967296.0, b = mix32(seed ^ mix32(i + 1)) / 4294967296.0;
    return a + (b - a) * (x - i);
  }
  return 0.5 + 0.5 * std::sin(2 * kPi * l.rate * t);
}

// Renders every unison voice of one layer and adds them into `out` from sample `at`, growing `out`
// as needed.
void render_layer(const Layer& L, const Voice& v, Bus& out, std::size_t at) {
  // With no own length, a note held 0.45 s whose layer starts at 0.1 s gets a gate of 0.35 s.
  const double gate = L.length >= 0 ? L.length : std::max(0.0, v.gate - L.start);
  const double natural_end = env_end(L.env, gate);
  // Where the layer has faded far below its loudest it is cut (with a short
  // fade): bells and plucks would otherwise ring on inaudibly for seconds, and
  // those tails are most of the work.
  auto bound = [&](double t) {
    double g = 1;
    if (!L.partials.empty()) {
      g = 0;
      for (const Partial& p : L.partials) g += p.gain * (p.decay > 0 ? std::exp(-t / p.decay) : 1.0);
    }
    return env_level(L.env, gate, t) * g;
  };
  double end = natural_end, loudest = 0;
  // The loudest level is sampled every 10 ms up to the natural end.
  for (double t = 0; t < natural_end; t += 0.01) loudest = std::max(loudest, bound(t));
  // Searching back from the end finds the last moment still above kQuiet of the loudest. The end
  // goes one step past it plus the fade, never beyond the natural end.
  for (double t = natural_end; t > 0; t -= 0.01)
    if (bound(t) > loudest * kQuiet) {
      end = std::min(natural_end, t + 0.01 + kCutFade);
      break;
    }
  const bool cut = end < natural_end;
  // Frames of the layer itself; `first` adds the start offset, so `out` must reach first + frames.
  const auto frames = std::size_t(std::ceil(end * kRate));
  const std::size_t first = at + std::size_t(std::lround(L.start * kRate));
  out.ensure(first + frames);
  // Unison voices are uncorrelated and add in power, so 4 voices each get half the gain.
  const double base_gain = L.gain * v.vel / std::sqrt(double(L.unison));
  float* ol = out.l.data() + first;
  float* orr = out.r.data() + first;

  for (int u = 0; u < L.unison; ++u) {
    Rng rng(mix32(v.seed ^ mix32(std::uint32_t(u) + 0x51ED27u)));
    // With 3 voices, `spot` is -1, 0 and 1.
    const double spot = L.unison > 1 ? double(u) / (L.unison - 1) * 2.0 - 1.0 : 0.0;  // -1..1 across the voices
    // Half the detune each way: detune 20 spreads the voices to -10, 0 and +10 cents (about
    // x1.0058 at the top).
    const double detune = std::pow(2.0, spot * L.detune / 2.0 / 1200.0);
    const double pan = std::clamp(v.pan + L.pan + spot * L.spread, -1.0, 1.0);
    // Equal-power panning: pan -1 gives all left, pan 0 gives 0.707 on each side.
    const double pl = std::cos((pan + 1) * kPi / 4), pr = std::sin((pan + 1) * kPi / 4);
    Osc osc;
    osc.wave = L.wave;
    osc.duty = L.duty;
    // Each voice gets its own noise and crackle stream, drawn from its own rng.
    osc.rng = Rng(rng.next());
    // Unison voices start out of phase, or they would sum to one louder voice.
    if (L.unison > 1) osc.phase = rng.uniform();
    const std::size_t np = L.partials.size();
    // Every partial starts at the oscillator's phase.
    std::vector<double> pc(np, std::cos(2 * kPi * osc.phase)), ps(np, std::sin(2 * kPi * osc.phase));
    // `k` is the partial's index; (c, s) its current cosine and sine; (cw, sw) the turn for one
    // sample; `g` the gain at the block's start and `dg` its change per sample.
    struct Phasor {
      std::size_t k;
      double c, s, cw, sw, g, dg;
    };
    std::vector<Phasor> phasors(np);
    std::vector<OnePole> ones(L.filters.size());
    std::vector<Svf> svfs(L.filters.size());
    // -1 is no valid cutoff, so the first set_filters sets every filter.
    std::vector<double> cutoffs(L.filters.size(), -1.0);
    // Drawn after the oscillator's seed, so each voice's LFOs wander differently.
    const std::uint32_t lfo_seed = rng.next();

    auto pitch = [&](double t) {
      // The curve gives Hz; otherwise the note's pitch times the ratio.
      double hz = L.freq.empty() ? v.freq * L.ratio : L.freq.at(t);
      double semis = L.bend.empty() ? 0.0 : L.bend.at(t);
      if (L.vibrato.depth > 0) {
        const double ramp = L.vibrato.delay > 0 ? std::min(1.0, t / L.vibrato.delay) : 1.0;
        // The LFO's 0..1 maps to -1..1, so depth 1 swings the pitch a semitone either way.
        semis += L.vibrato.depth * ramp * (2 * lfo_value(L.vibrato, t, lfo_seed) - 1);
      }
      if (semis != 0) hz *= std::pow(2.0, semis / 12.0);
      return hz * detune;
    };
    auto level = [&](double t) {
      double a = env_level(L.env, gate, t) * base_gain;
      // Depth 0.5 moves the level between half and full. The xored seed keeps the tremolo apart
      // from a random vibrato.
      if (L.tremolo.depth > 0) a *= 1 - L.tremolo.depth * lfo_value(L.tremolo, t, lfo_seed ^ 0xA5A5u);
      // Inside the last kCutFade seconds before a cut end, the level falls linearly to zero.
      if (cut) a *= std::clamp((end - t) / kCutFade, 0.0, 1.0);
      return a;
    };
    auto set_filters = [&](double t, double hz) {
      for (std::size_t k = 0; k < L.filters.size(); ++k) {
        const FilterSpec& f = L.filters[k];
        // A ratio makes the cutoff follow the current pitch, bends and vibrato included.
        const double fc = f.ratio > 0 ? f.ratio * hz : f.cutoff.at(t);
        // Skips the tan or exp when the cutoff has not moved, as with fixed cutoffs.
        if (fc == cutoffs[k]) continue;
        cutoffs[k] = fc;
        if (f.kind == FilterKind::low1 || f.kind == FilterKind::high1) ones[k].set(fc);
        else svfs[k].set(fc, f.q);
      }
    };

    // The block loop keeps pitch, level and partial gains at the start of each block and
    // interpolates towards their values at its end.
    double f0 = pitch(0), a0 = level(0);
    set_filters(0, f0);
    std::vector<double> pg0(L.partials.size()), pg1(L.partials.size());
    auto partial_gains = [&](double t, double hz, std::vector<double>& g) {
      for (std::size_t k = 0; k < L.partials.size(); ++k) {
        const Partial& p = L.partials[k];
        // A partial at or above 0.45 * kRate (19845 Hz) is silenced: ratio 8 on a 2500 Hz note
        // would be 20000 Hz.
        g[k] = p.ratio * hz >= 0.45 * kRate ? 0.0 : p.gain * (p.decay > 0 ? std::exp(-t / p.decay) : 1.0);
      }
    };
    partial_gains(0, f0, pg0);

    double x[kBlock];
    for (std::size_t i = 0; i < frames; i += kBlock) {
      // The last block may be shorter than kBlock.
      const int n = int(std::min<std::size_t>(kBlock, frames - i));
      const double t1 = double(i + n) / kRate;
      const double f1 = pitch(t1), a1 = level(t1);
      partial_gains(t1, f1, pg1);
      if (L.partials.empty()) {
        // The crackle density is read once at the block's start.
        osc.fill(x, n, f0, f1, L.density.empty() ? 0.0 : L.density.at(double(i) / kRate));
      } else {
        // Each partial is a rotating phasor: a few multiplies a sample, no
        // table, and the partials of a sample are independent of each other,
        // so they are stepped side by side. Within a block each turns at the
        // block's mid pitch.
        const double mid = 0.5 * (f0 + f1);
        int live = 0;
        for (std::size_t k = 0; k < np; ++k) {
          // Radians per sample at the block's mid pitch.
          const double w = 2 * kPi * L.partials[k].ratio * mid / kRate;
          // Both ends near silence: the partial is not summed this block, but its phase still
          // moves on by n samples.
          if (pg0[k] < 1e-5 && pg1[k] < 1e-5) {
            // Died away: it still turns, in case a bend brings it back under Nyquist.
            const double cn = std::cos(w * n), sn = std::sin(w * n), c = pc[k];
            pc[k] = c * cn - ps[k] * sn;
            ps[k] = c * sn + ps[k] * cn;
            continue;
          }
          Phasor& ph = phasors[live++];
          // Only the partials still heard are packed into `phasors`, so the sample loop skips dead
          // ones without testing.
          ph = {k, pc[k], ps[k], std::cos(w), std::sin(w), pg0[k], (pg1[k] - pg0[k]) / n};
        }
        for (int j = 0; j < n; ++j) {
          double sum = 0;
          for (int q = 0; q < live; ++q) {
            Phasor& ph = phasors[q];
            // The gain ramps linearly across the block, from pg0 towards pg1.
            sum += (ph.g + ph.dg * j) * ph.s;
            // Turning by angle w with the angle-sum rule; `c` holds the new cosine until the sine
            // has used the old one.
            const double c = ph.c * ph.cw - ph.s * ph.sw;
            ph.s = ph.c * ph.sw + ph.s * ph.cw;
            ph.c = c;
          }
          x[j] = sum;
        }
        for (int q = 0; q < live; ++q) {
          const Phasor& ph = phasors[q];
          const double norm = 1.0 / std::sqrt(ph.c * ph.c + ph.s * ph.s);  // rounding slowly drifts its length
          pc[ph.k] = ph.c * norm;
          ps[ph.k] = ph.s * norm;
        }
      }
      // The filters run in series, in the order given in the recipe.
      for (std::size_t k = 0; k < L.filters.size(); ++k) {
        switch (L.filters[k].kind) {
          case FilterKind::low1: for (int j = 0; j < n; ++j) x[j] = ones[k].low(x[j]); break;
          case FilterKind::high1: for (int j = 0; j < n; ++j) x[j] = ones[k].high(x[j]); break;
          case FilterKind::low2: for (int j = 0; j < n; ++j) x[j] = svfs[k].run(x[j]).low; break;
          case FilterKind::high2: for (int j = 0; j < n; ++j) x[j] = svfs[k].run(x[j]).high; break;
          case FilterKind::band: for (int j = 0; j < n; ++j) x[j] = svfs[k].run(x[j]).band; break;
        }
      }
      // The level ramps across the block as the pitch does, so envelopes make no steps at block
      // edges.
      const double da = (a1 - a0) / n;
      for (int j = 0; j < n; ++j) {
        const double v = x[j] * (a0 + da * j);
        // `+=`: voices, layers and notes sum into the same buffer.
        ol[i + j] += float(v * pl);
        orr[i + j] += float(v * pr);
      }
      // The block's end values become the next block's start values. The filters are reset only
      // now, so each block ran with the coefficients of its own start.
      f0 = f1;
      a0 = a1;
      std::swap(pg0, pg1);
      set_filters(t1, f1);
    }
  }
}

// to[i] += from[i] * gain. The mixing of notes and tracks is most of the
// memory traffic: the buffers never overlap, and four at a time in plain code
// lets even -O2 use vector instructions.
void add_scaled(float* __restrict to, const float* __restrict from, std::size_t n, float gain) {
  // Four at a time while four remain, then the last one to three one by one.
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    to[i] += from[i] * gain;
    to[i + 1] += from[i + 1] * gain;
    to[i + 2] += from[i + 2] * gain;
    to[i + 3] += from[i + 3] * gain;
  }
  for (; i < n; ++i) to[i] += from[i] * gain;
}

// How many differing renderings a random layer keeps in a track.
constexpr int kTakes = 3;

// These layers sound different for each seed: noise, crackle, unison voices with random phases, or
// random LFOs. Other layers render the same whatever the seed.
bool random_layer(const Layer& l) {
  return l.wave == Wave::noise || l.wave == Wave::crackle || l.unison > 1 || l.tremolo.random || l.vibrato.random;
}

// The dry mix and what the tracks send to the echo and to the reverb
// (which is mono in, stereo out).
struct Mix {
  // `dry` and the echo send are stereo; `verb` is the mono reverb send.
  Bus dry, echo;
  std::vector<float> verb;

  // Every send grows to the bus's length before adding.
  void add(const Bus& b, double dry_gain, double verb_gain, double echo_gain) {
    const std::size_t n = b.size();
    dry.ensure(n);
    add_scaled(dry.l.data(), b.l.data(), n, float(dry_gain));
    add_scaled(dry.r.data(), b.r.data(), n, float(dry_gain));
    if (verb_gain > 0) {
      if (verb.size() < n) verb.resize(n, 0.0f);
      // The reverb send is the average of both channels times its gain.
      add_scaled(verb.data(), b.l.data(), n, float(0.5 * verb_gain));
      add_scaled(verb.data(), b.r.data(), n, float(0.5 * verb_gain));
    }
    if (echo_gain > 0) {
      echo.ensure(n);
      add_scaled(echo.l.data(), b.l.data(), n, float(echo_gain));
      add_scaled(echo.r.data(), b.r.data(), n, float(echo_gain));
    }
  }

  // Runs the echo over its send and on for its tail, adding the echoes to the dry mix and to the
  // reverb send.
  void run_echo(double seconds, double feedback, double level) {
    if (echo.size() == 0) return;
    Echo e(seconds, feedback);
    // Delay 0.25 s with feedback 0.3 gives a tail of 0.25 * (1 + ln 1e-4 / ln 0.3), about 2.16 s.
    const auto n = echo.size() + std::size_t(e.tail() * kRate);
    dry.ensure(n);
    verb.resize(std::max(verb.size(), n), 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      double l = 0, r = 0;
      e.run(i < echo.size() ? echo.l[i] : 0.0f, i < echo.size() ? echo.r[i] : 0.0f, l, r);
      dry.l[i] += float(l * level);
      dry.r[i] += float(r * level);
      verb[i] += float(0.5 * (l + r) * level);
    }
  }

  // Runs the reverb over its send plus the tail and adds the wet signal to the dry mix.
  void run_reverb(double size, double damp, double level) {
    if (verb.empty()) return;
    Reverb rv(size, damp);
    // Size 0.5 gives feedback 0.84 and a tail of about 2.2 seconds.
    const auto n = verb.size() + std::size_t(rv.tail() * kRate);
    dry.ensure(n);
    for (std::size_t i = 0; i < n; ++i) {
      double l = 0, r = 0;
      rv.run(i < verb.size() ? verb[i] : 0.0f, l, r);
      dry.l[i] += float(l * level);
      dry.r[i] += float(r * level);
    }
  }
};

// Renders a track's notes into `out` (cleared first), before its gains.
void render_track(const Track& t, const Instrument& inst, double beat, std::uint32_t seed, Bus& out) {
  // The same Bus serves every track of a sound and only grows, so the last track's samples are
  // zeroed rather than mixed in again.
  std::fill(out.l.begin(), out.l.end(), 0.0f);
  std::fill(out.r.begin(), out.r.end(), 0.0f);
  Rng humanize(seed);
  // A track repeats the same notes again and again, so each layer of each
  // (pitch, length) is rendered once at full velocity and then mixed in
  // scaled; layers with randomness keep a few takes so repeats still vary.
  std::map<std::tuple<std::size_t, double, double, int>, Bus> takes;
  for (std::size_t ni = 0; ni < t.notes.size(); ++ni) {
    const Note& nt = t.notes[ni];
    // Up to `humanize` seconds late, from a stream seeded per track, so repeated renders agree.
    const double late = t.humanize * humanize.uniform();
    // Beat 2 at tempo 120 (0.5 s a beat) starts at 1 s, sample 44100.
    const auto at = std::size_t(std::lround((nt.beat * beat + late) * kRate));
    // One beat at tempo 120 with legato 0.9 holds the gate for 0.45 s.
    const double gate = nt.beats * beat * t.legato;
    for (double freq : nt.freqs)
      for (std::size_t li = 0; li < inst.layers.size(); ++li) {
        // Notes take turns over kTakes renderings, by note index.
        const int take = random_layer(inst.layers[li]) ? int(ni % kTakes) : 0;
        // Equal layer, pitch, gate and take share one rendering; velocity is applied when mixing,
        // so it is not part of the key.
        const auto key = std::make_tuple(li, freq, gate, take);
        auto found = takes.find(key);
        if (found == takes.end()) {
          // Rendered with the Voice's default velocity of 1; each note's velocity scales the take
          // below.
          Voice v;
          v.freq = freq;
          v.gate = gate;
          v.pan = t.pan;
          // The seed depends on layer, take and pitch (in 1/16 Hz steps), so takes differ from
          // each other but each one is repeatable.
          v.seed = mix32(seed ^ mix32(std::uint32_t(li) << 16 ^ std::uint32_t(take) << 12 ^
                                      std::uint32_t(std::lround(freq * 16))));
          found = takes.emplace(key, Bus{}).first;
          // Rendered from sample 0 into the take's own bus; each use shifts it to the note's
          // start.
          render_layer(inst.layers[li], v, found->second, 0);
        }
        const Bus& b = found->second;
        out.ensure(at + b.size());
        add_scaled(out.l.data() + at, b.l.data(), b.size(), float(nt.vel));
        add_scaled(out.r.data() + at, b.r.data(), b.size(), float(nt.vel));
      }
  }
}

// Throws with the sound's location, for errors found while rendering.
[[noreturn]] void fail(const SoundRecipe& s, const std::string& why) { throw Error(s.where + ": " + why); }

}  // namespace

// --- Library

Library::Library() = default;
Library::~Library() = default;
Library::Library(Library&&) noexcept = default;
Library& Library::operator=(Library&&) noexcept = default;

// Adds one file's instruments and sounds. Names must be unique across every file added so far.
void Library::add(const std::string& text, const std::string& where) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::parse_error& e) {
    throw Error(where + ": not valid JSON: " + e.what());
  }
  const Node top(doc, where);
  top.allow({"instruments", "sounds"});
  if (top.has("instruments")) {
    const json& is = top.raw("instruments");
    if (!is.is_object()) top.fail("\"instruments\" must map names to instruments");
    for (auto it = is.begin(); it != is.end(); ++it) {
      const Node n(it.value(), where + ": instrument " + it.key());
      // Duplicate instruments are refused, naming the file that first defined the name.
      if (instruments_.count(it.key()))
        n.fail("already defined in " + instruments_.at(it.key())->where);
      n.allow({"layers", "gain"});
      auto inst = std::make_shared<Instrument>();
      inst->name = it.key();
      inst->where = where;
      inst->gain = n.num("gain", 1, 0, 10);
      inst->layers = read_layers(n, true);
      instruments_[it.key()] = inst;
    }
  }
  if (top.has("sounds")) {
    const json& ss = top.raw("sounds");
    if (!ss.is_array()) top.fail("\"sounds\" must be a list");
    for (std::size_t i = 0; i < ss.size(); ++i) {
      // Any error inside a sound throws, so a file stops at its first bad sound.
      auto s = read_sound(ss[i], where, i);
      for (const auto& other : sounds_)
        if (other->name == s->name) fail(*s, "already defined in " + other->where);
      sounds_.push_back(s);
    }
  }
}

// Reads the whole file as bytes; its path becomes the location in messages.
void Library::add_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error(path + ": cannot open the file");
  std::ostringstream text;
  text << in.rdbuf();
  add(text.str(), path);
}

std::vector<std::string> Library::names() const {
  std::vector<std::string> out;
  for (const auto& s : sounds_) out.push_back(s->name);
  return out;
}

// Renders a sound: its layers and tracks are mixed with their echo and reverb sends, then the
// result is cut to length (a loop's overflow folded onto its start), faded and normalised to
// peak_db.
Rendered Library::render(const std::string& name) const {
  auto found = std::find_if(sounds_.begin(), sounds_.end(), [&](const auto& s) { return s->name == name; });
  assert(found != sounds_.end() && "render: no such sound; ask names() first");
  const SoundRecipe& s = **found;
  const std::uint32_t seed = hash_name(s.name);
  Mix mix;

  if (!s.layers.empty()) {
    Bus layers;
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
      Voice v;
      // An effect's layers are gated for the whole sound's length.
      v.gate = s.length;
      v.seed = mix32(seed ^ mix32(std::uint32_t(i) * 7919u));
      render_layer(s.layers[i], v, layers, 0);
    }
    // An effect's layers send at full level to both echo and reverb; whether they are heard
    // depends on the sound's mixes.
    mix.add(layers, 1, 1, 1);
  }
  // Most of a loop's buffers is the loop plus a little tail; sizing them once saves regrowing.
  if (s.loop) mix.dry.ensure(std::size_t(s.length * kRate) + kRate);
  Bus track;
  for (std::size_t ti = 0; ti < s.tracks.size(); ++ti) {
    const Track& t = s.tracks[ti];
    // Instruments are looked up only now, so a track may use an instrument from any file added
    // before rendering.
    auto it = instruments_.find(t.instrument);
    if (it == instruments_.end()) fail(s, t.label + ": unknown instrument \"" + t.instrument + "\"");
    const Instrument& inst = *it->second;
    // 60 / tempo is the seconds per beat: 0.5 at tempo 120.
    render_track(t, inst, 60.0 / s.tempo, mix32(seed ^ mix32(std::uint32_t(ti) + 1)), track);
    const double g = t.gain * inst.gain;
    mix.add(track, g, g * t.reverb, g * t.echo);
  }
  // Echoes feed the reverb too, so they sit in the same room.
  if (s.echo_mix > 0) mix.run_echo(s.echo_time, s.echo_feedback, s.echo_mix);
  if (s.reverb_mix > 0) mix.run_reverb(s.reverb_size, s.reverb_damp, s.reverb_mix);

  Rendered r;
  r.name = s.name;
  r.loop = s.loop;
  r.pcm.rate = kRate;
  // Rounded sample frames of the sound; interleaved stereo needs twice as many floats.
  const auto frames = std::size_t(std::lround(s.length * kRate));
  std::vector<float>& out = r.pcm.samples;
  out.assign(frames * 2, 0.0f);
  // A loop's overflow, the release and reverb of its last bars, is folded onto
  // its start: playing the file over and over then sounds as if it had been
  // played that way, with no seam.
  const Bus& dry = mix.dry;
  // For an 8 s loop (352800 frames), sample 353000 of the tail lands on frame 200.
  for (std::size_t i = 0; i < dry.size(); ++i) {
    // A sound that is not a loop drops everything past its length.
    if (!s.loop && i >= frames) break;
    out[2 * (i % frames)] += dry.l[i];
    out[2 * (i % frames) + 1] += dry.r[i];
  }
  if (!s.loop && s.fade > 0) {
    // fade 0.01 gives 441 frames: the last frame gets gain 0, the 441st from the end 440/441.
    const auto n = std::min(frames, std::size_t(s.fade * kRate));
    for (std::size_t k = 0; k < n; ++k) {
      const float g = float(k) / float(n);  // reaches zero on the last sample
      out[2 * (frames - 1 - k)] *= g;
      out[2 * (frames - 1 - k) + 1] *= g;
    }
  }
  float peak = 0;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  // The negation also catches a NaN peak.
  if (!(peak > 1e-6f)) fail(s, "renders silence");
  // A peak of 0.5 with peak_db -3 gives a gain of 0.708 / 0.5, about 1.42.
  const float gain = float(std::pow(10.0, s.peak_db / 20.0) / peak);
  for (float& v : out) v *= gain;
  return r;
}

// Reads every .json recipe in `in_dir`, renders every sound and writes <name>.wav into `out_dir`;
// returns how many were written.
int build_folder(const std::string& in_dir, const std::string& out_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(in_dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") files.push_back(it->path());
  if (ec) throw Error(in_dir + ": cannot read the folder: " + ec.message());
  if (files.empty()) throw Error(in_dir + ": no *.json recipes");
  // Sorted paths fix the order of adding, so duplicate messages and the order of rendering are the
  // same on every run.
  std::sort(files.begin(), files.end());

  Library lib;
  // Every file is added before any rendering.
  for (const fs::path& f : files) lib.add_file(f.string());
  // Everything is rendered before anything is written, so bad data leaves no half-made folder.
  std::vector<Rendered> all;
  for (const std::string& name : lib.names()) all.push_back(lib.render(name));

  fs::create_directories(out_dir, ec);
  if (ec) throw Error(out_dir + ": cannot make the folder: " + ec.message());
  for (const Rendered& r : all) {
    const std::string path = (fs::path(out_dir) / (r.name + ".wav")).string();
    try {
      eng::save_wav(path, r.pcm);
    } catch (const std::runtime_error& e) {
      throw Error(path + ": " + e.what());
    }
  }
  // The count of sound files written.
  return int(all.size());
}

}  // namespace synth

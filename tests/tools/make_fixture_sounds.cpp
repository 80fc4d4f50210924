// Writes the test fixture's two short sounds, so no binary audio is kept in the tree.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Writes the value low byte first, as the WAV header needs; 16 becomes bytes 10 00 00 00.
void put32(std::FILE* f, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) std::fputc(int((v >> (8 * i)) & 255), f);
}
void put16(std::FILE* f, std::uint16_t v) {
  std::fputc(v & 255, f);
  std::fputc(v >> 8, f);
}

// Writes 16-bit PCM at 44100 Hz, with `s` holding interleaved samples. Returns false if the file
// cannot be opened or closed.
bool write_wav(const std::string& path, int channels, const std::vector<std::int16_t>& s) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::uint32_t rate = 44100, bytes = std::uint32_t(s.size() * 2);
  std::fputs("RIFF", f);
  // The RIFF size counts everything after these eight bytes: 36 bytes of header plus the sample
  // data.
  put32(f, 36 + bytes);
  std::fputs("WAVEfmt ", f);
  put32(f, 16);
  put16(f, 1);
  put16(f, std::uint16_t(channels));
  put32(f, rate);
  // This is the byte rate. For stereo it is 44100 × 2 × 2 = 176400.
  put32(f, rate * channels * 2);
  put16(f, std::uint16_t(channels * 2));
  put16(f, 16);
  std::fputs("data", f);
  put32(f, bytes);
  for (auto v : s) put16(f, std::uint16_t(v));
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fixture_sounds <sounds folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  const double tau = 6.283185307179586;
  std::vector<std::int16_t> beep;  // 0.2 s of 440 Hz, mono
  // 8820 samples at 44100 Hz make 0.2 s. A peak of 12000 stays within int16.
  for (int i = 0; i < 8820; ++i) beep.push_back(std::int16_t(12000 * std::sin(tau * 440 * i / 44100.0)));
  std::vector<std::int16_t> loop;  // 0.5 s of 220 Hz, stereo, a whole number of periods
  // 22050 samples at 220 Hz hold exactly 110 periods, so the end meets the start. Each value is
  // pushed twice, for left and right.
  for (int i = 0; i < 22050; ++i) {
    auto v = std::int16_t(8000 * std::sin(tau * 220 * i / 44100.0));
    loop.push_back(v);
    loop.push_back(v);
  }
  if (!write_wav(dir + "/beep.wav", 1, beep) || !write_wav(dir + "/loop.wav", 2, loop)) {
    std::fprintf(stderr, "make_fixture_sounds: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}

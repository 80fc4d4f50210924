// libFuzzer target for the data loader: each input is written as manifest.json
// into a scratch copy of the engine fixture's data folder (art, sounds, a font,
// a shader), then loaded. The loader may refuse it with a DataError; anything
// else escaping, a crash, a sanitizer report, a hang, or a file opened outside
// the folder while loading is a finding. SUNDRIK_FUZZ_TRACE=1 lists the files
// each input opens.
//
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DSUNDRIK_FUZZ=ON \
//         -DSUNDRIK_SANITIZE=ON -DSUNDRIK_BENCH=OFF
//   cmake --build build-fuzz --target fuzz_data
//   build-fuzz/fuzz_data -dict=tests/fuzz/manifest.dict -timeout=10 -max_total_time=600 \
//         <scratch corpus dir> tests/fuzz/corpus
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data.h"

namespace fs = std::filesystem;

namespace {

std::string g_dir;                  // the scratch data folder, absolute, normalised
std::atomic<bool> g_watch{false};  // set while the loader runs

// Stops the run at the first file opened outside the data folder.
void check_path(const char* path) {
  if (!g_watch || !path) return;
  static const bool trace = std::getenv("SUNDRIK_FUZZ_TRACE") != nullptr;
  if (trace) std::fprintf(stderr, "fuzz_data: opens %s\n", path);
  fs::path p(path);
  if (p.is_relative()) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return;
    p = fs::path(cwd) / p;
  }
  const std::string norm = p.lexically_normal().string();
  if (norm.compare(0, g_dir.size() + 1, g_dir + "/") != 0) {
    std::fprintf(stderr, "fuzz_data: the loader opened %s, outside the data folder %s\n", path, g_dir.c_str());
    std::abort();
  }
}

template <class F>
F real_fn(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The folder the loader reads: a copy of the fixture's, made once.
void set_up() {
  const fs::path dir = fs::temp_directory_path() / ("sundrik_fuzz_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::copy(FIXTURE_DIR, dir, fs::copy_options::recursive);
  fs::remove(dir / "manifest.json");
  g_dir = fs::weakly_canonical(dir).lexically_normal().string();
  while (!g_dir.empty() && g_dir.back() == '/') g_dir.pop_back();
  std::atexit([] { fs::remove_all(g_dir); });
}

// Every file a loaded data file refers to lies inside its folder.
void check_result(const eng::DataFile& d) {
  auto in = [](const fs::path& f) {
    const std::string s = f.lexically_normal().string();
    if (s.compare(0, g_dir.size() + 1, g_dir + "/") != 0) {
      std::fprintf(stderr, "fuzz_data: the data file refers to %s, outside %s\n", s.c_str(), g_dir.c_str());
      std::abort();
    }
  };
  for (const auto& s : d.sprites) {
    if (!s) continue;
    for (const auto& f : s->frames) in(f.file);
  }
  for (const auto& s : d.sounds) {
    if (s) in(s->file);
  }
  for (const auto& f : d.fonts) {
    if (f) in(f->file);
  }
  for (const auto& s : d.shaders) {
    if (s) in(s->fragment_file);
  }
  if (d.first_room < 0 || std::size_t(d.first_room) >= d.rooms.size()) std::abort();
}

}  // namespace

// The loader reaches files through the C library (streams, SDL, FreeType);
// these wrappers see every such open while it runs.
extern "C" {

int open(const char* path, int flags, ...) {
  check_path(path);
  va_list ap;
  va_start(ap, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
  va_end(ap);
  static auto f = real_fn<int (*)(const char*, int, ...)>("open");
  return f(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  check_path(path);
  va_list ap;
  va_start(ap, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
  va_end(ap);
  static auto f = real_fn<int (*)(const char*, int, ...)>("open64");
  return f(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  check_path(path);
  va_list ap;
  va_start(ap, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
  va_end(ap);
  static auto f = real_fn<int (*)(int, const char*, int, ...)>("openat");
  return f(dirfd, path, flags, mode);
}

FILE* fopen(const char* __restrict path, const char* __restrict mode) {
  check_path(path);
  static auto f = real_fn<FILE* (*)(const char*, const char*)>("fopen");
  return f(path, mode);
}

FILE* fopen64(const char* __restrict path, const char* __restrict mode) {
  check_path(path);
  static auto f = real_fn<FILE* (*)(const char*, const char*)>("fopen64");
  return f(path, mode);
}

int LLVMFuzzerInitialize(int*, char***) {
  set_up();
  return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  {
    std::ofstream out(g_dir + "/manifest.json", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
  }
  g_watch = true;
  std::shared_ptr<const eng::DataFile> d;
  try {
    d = eng::load_data(g_dir);
  } catch (const eng::DataError& e) {
    // Refused: one line that names the manifest.
    const std::string what = e.what();
    if (what.find('\n') != std::string::npos || what.rfind(g_dir + "/manifest.json: ", 0) != 0) {
      std::fprintf(stderr, "fuzz_data: a refusal that is not one line naming the manifest: %s\n", e.what());
      std::abort();
    }
  }
  if (d) {
    check_result(*d);
    // Masks are made on first use, from the pictures the manifest names.
    for (const auto& sp : d->sprites) {
      if (!sp) continue;
      try {
        sp->masks.prepare();
        if (sp->masks.size() != sp->frames.size()) std::abort();
      } catch (const eng::DataError&) {
        // A picture that cannot be drawn at the size asked for: refused, by name.
      }
    }
  }
  g_watch = false;
  return 0;
}

}  // extern "C"

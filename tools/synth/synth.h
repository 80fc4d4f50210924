// Renders the game's sounds from recipes and note data kept as JSON: one-shot
// effects made of layers, and music loops played by instruments. Depends on platform/audio.h.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace synth {

// Bad input data; the message names the file and the entry.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Rendered {
  std::string name;
  eng::Pcm pcm;  // 44100 Hz stereo
  bool loop = false;
};

struct Instrument;
struct SoundRecipe;

// Instruments and sounds gathered from any number of JSON documents; a sound
// may use an instrument from another document.
class Library {
 public:
  Library();
  ~Library();
  Library(Library&&) noexcept;
  Library& operator=(Library&&) noexcept;

  // Reads one document; `where` names it in error messages. Throws Error.
  void add(const std::string& json_text, const std::string& where);
  void add_file(const std::string& path);

  std::vector<std::string> names() const;  // sounds, in the order read
  Rendered render(const std::string& name) const;  // throws Error

 private:
  std::map<std::string, std::shared_ptr<const Instrument>> instruments_;
  std::vector<std::shared_ptr<const SoundRecipe>> sounds_;
};

// Reads every *.json of `in_dir` and writes <out_dir>/<name>.wav for each
// sound; returns how many. Throws Error for bad data or a file that cannot be written.
int build_folder(const std::string& in_dir, const std::string& out_dir);

}  // namespace synth

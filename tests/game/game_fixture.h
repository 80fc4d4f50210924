// Scenario tests run the game on the real data file, headless, with a fixed
// seed; these helpers start it in a given room and drive it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "platform/backend/headless/headless.h"
#include "platform/data.h"
#include "services/globals.h"

namespace scenario {

inline std::shared_ptr<const eng::DataFile> data() {
  static std::shared_ptr<const eng::DataFile> d = eng::load_data(GAME_DATA_DIR);
  return d;
}

// The game from its first room (the title menu), start-up scripts run.
inline std::unique_ptr<eng::HeadlessGame> start() {
  auto g = std::make_unique<eng::HeadlessGame>(data(), game::objects());
  g->start(game::start);
  return g;
}

// The game started, then moved straight into `room` (the services of the
// first room come along, being persistent). The change happens at the start
// of a frame, so the new room has run one step when this returns.
inline std::unique_ptr<eng::HeadlessGame> start_in(eng::Room room) {
  auto g = start();
  if (eng::room() != room) {
    eng::room_goto(room);
    g->step();
  }
  return g;
}

// Sounds started in the log since `from`, by sound index.
inline std::vector<int> sounds_played(eng::Runtime& rt, std::size_t from = 0) {
  std::vector<int> out;
  const auto& log = rt.audio_log();
  for (std::size_t k = from; k < log.size(); ++k) {
    if (log[k].kind == eng::AudioEvent::play) out.push_back(log[k].sound);
  }
  return out;
}

inline int count_of(const std::vector<int>& v, int x) { return int(std::count(v.begin(), v.end(), x)); }

// The draw calls of the last frame that drew text, by text.
inline const eng::DrawCmd* text_drawn(const std::vector<eng::DrawCmd>& draws, const std::string& text) {
  for (const auto& c : draws) {
    if (c.kind == eng::DrawKind::text && c.text == text) return &c;
  }
  return nullptr;
}

}  // namespace scenario

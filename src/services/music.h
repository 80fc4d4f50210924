// The music manager: one persistent instance that plays each room's track,
// switching without overlap, and eases pitch and gain while paused.
// Depends on the engine layer and the globals.
#pragma once

#include "platform/platform.h"

namespace game {

struct obj_MusicManager : eng::Instance {
  eng::SoundInst current_music_inst;
  eng::Sound current_music_asset;
  eng::Sound target_music_asset;
  eng::real fade_speed = 0.02;
  eng::real pitch_normal = 1;
  eng::real pitch_paused = 0.4;
  eng::real pitch_current = 1;
  bool is_switching = false;

  void create() override;
  void room_start() override;
  void step() override;
};

}  // namespace game

// Track per room, the fade-out before a switch, and the eased gain and pitch.
// Depends on the engine layer and the globals.
#include "services/music.h"

#include "assets.h"
#include "services/globals.h"

namespace game {

using namespace eng;

namespace {
// Room index to its track: each memory has its own, the story rooms share one.
constexpr Sound track_of_room[] = {mus_tree, mus_lesson, mus_garland, mus_kitchen,
                                   mus_attic, mus_attic, mus_attic, mus_attic};
}  // namespace

// Keeps a single music manager: a second one destroys itself in Create. On each room start it
// picks that room's track and flags a switch if the track differs. Step then ramps the old
// instance's gain to zero, stops it once it is silent, and starts the new track looping from zero
// gain. Every step it also eases the pitch and gain toward targets that drop to 0.4 pitch and 30%
// of volume while paused.
void obj_MusicManager::create() {
  if (instance_number<obj_MusicManager>() > 1) {
    instance_destroy();
    return;
  }
  current_music_inst = SoundInst();
  current_music_asset = Sound();
  target_music_asset = Sound();
  fade_speed = 0.02;
  set_volume(1);
  pitch_normal = 1;
  pitch_paused = 0.4;
  pitch_current = 1;
  is_switching = false;
  window_set_cursor(cr_none);
  cursor_sprite(spr_cursor);
}

void obj_MusicManager::room_start() {
  int r = room().index;
  // A room index outside the table gets an empty Sound as its target.
  target_music_asset = r >= 0 && r < int(std::size(track_of_room)) ? track_of_room[r] : Sound();
  if (target_music_asset != current_music_asset) is_switching = true;
}

void obj_MusicManager::step() {
  if (is_switching) {
    if (!current_music_inst.none()) {
      if (audio_sound_get_gain(current_music_inst) > 0) {
        // A fade_speed of 0.02 becomes a 20 ms gain ramp; this branch repeats each step until the
        // gain reads 0.
        audio_sound_gain(current_music_inst, 0, fade_speed * 1000);
      } else {
        audio_stop_sound(current_music_inst);
        current_music_inst = SoundInst();
      }
    }
    if (current_music_inst.none()) {
      current_music_inst = audio_play_sound(target_music_asset, 10, true);
      current_music_asset = target_music_asset;
      // Starting at gain 0 lets the easing below raise it toward the volume.
      audio_sound_gain(current_music_inst, 0, 0);
      is_switching = false;
    }
  }
  if (!current_music_inst.none()) {
    real target_pitch = pitch_normal, gain_factor = 1;
    if (variable_global_exists("pause") && global().pause) {
      target_pitch = pitch_paused;
      gain_factor = 0.3;
    }
    pitch_current = lerp(pitch_current, target_pitch, 0.05);
    audio_sound_pitch(current_music_inst, pitch_current);
    if (!is_switching) {
      real target_gain = global().volume * gain_factor;
      // Each step moves a tenth of the remaining way: from gain 0 toward volume 1 it reads 0.1,
      // then 0.19, then 0.271.
      audio_sound_gain(current_music_inst, lerp(audio_sound_get_gain(current_music_inst), target_gain, 0.1), 0);
    }
  }
}

}  // namespace game

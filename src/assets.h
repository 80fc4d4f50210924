// The data file's assets as the game names them: one typed constant each.
// Depends on the engine layer's asset references.
#pragma once

#include "platform/assets.h"

namespace game {

using eng::Font;
using eng::Room;
using eng::Shader;
using eng::Sound;
using eng::Sprite;

// Rooms, in the data file's order.
inline constexpr Room rm_game_1{0};  // the tree
inline constexpr Room rm_game_2{1};  // the snowflake lesson
inline constexpr Room rm_game_3{2};  // the garland
inline constexpr Room rm_game_4{3};  // the kitchen
inline constexpr Room rm_hub{4};
inline constexpr Room rm_intro{5};
inline constexpr Room rm_menu{6};
inline constexpr Room rm_outro{7};

// Fonts.
inline constexpr Font fnt_title{0};
inline constexpr Font fnt_body{1};
inline constexpr Font fnt_small{2};
inline constexpr Font fnt_hud{3};

// Sprites.
inline constexpr Sprite spr_toast_panel{27};
inline constexpr Sprite spr_button_panel{38};
inline constexpr Sprite spr_cursor{45};
inline constexpr Sprite spr_ach_horse{88};
inline constexpr Sprite spr_intro_ladder{92};
inline constexpr Sprite spr_intro_hatch{93};
inline constexpr Sprite spr_intro_room{94};
inline constexpr Sprite spr_ach_jam{95};
inline constexpr Sprite spr_ach_toys{104};
inline constexpr Sprite spr_continue{113};
inline constexpr Sprite spr_ach_origami{115};
inline constexpr Sprite spr_hub_panel{144};
inline constexpr Sprite spr_toys{149};  // the tree's toys; frame 13 is the wooden horse
inline constexpr Sprite spr_menu_button{240};  // the title menu's own button, dark under its silver labels

// Shaders.
inline constexpr Shader sh_highlight{17};

// Sounds.
inline constexpr Sound snd_achievement{2};
inline constexpr Sound snd_button_click{3};
inline constexpr Sound snd_type_click{13};
inline constexpr Sound snd_hover{17};
inline constexpr Sound mus_garland{15};
inline constexpr Sound mus_kitchen{18};
inline constexpr Sound mus_attic{19};
inline constexpr Sound mus_lesson{22};
inline constexpr Sound mus_tree{25};

// Tree game.

// Snowflake lesson.

// Garland.

// Kitchen.

// The ending: horse, epilog, sheet, outro.

}  // namespace game

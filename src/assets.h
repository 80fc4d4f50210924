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
inline constexpr Sound snd_clack{9};     // a garland level done; the fridge door
inline constexpr Sound snd_success{21};  // a toy hung, a right key, an item found
inline constexpr Sound snd_hover{17};
inline constexpr Sound mus_garland{15};
inline constexpr Sound mus_kitchen{18};
inline constexpr Sound mus_attic{19};
inline constexpr Sound mus_lesson{22};
inline constexpr Sound mus_tree{25};

// Tree game.
inline constexpr Sprite spr_cat{41};
inline constexpr Sprite spr_hud_broken{147};
inline constexpr Sprite spr_hud_toy{148};
inline constexpr Sprite spr_tree{150};
inline constexpr Sprite spr_box{170};
inline constexpr Sound snd_cat_meow_1{5};
inline constexpr Sound snd_cat_meow_2{6};
inline constexpr Sound snd_cat_meow_3{7};
inline constexpr Sound snd_cat_jump{8};
inline constexpr Sound snd_toy_break{16};
inline constexpr Sound snd_box_rustle{23};
inline constexpr Sound snd_cat_land{24};

// Snowflake lesson.
inline constexpr Sprite spr_key_down{96};
inline constexpr Sprite spr_key_left{97};
inline constexpr Sprite spr_key_blank{98};
inline constexpr Sprite spr_key_right{99};
inline constexpr Sprite spr_key_up{100};
inline constexpr Sprite spr_origami_paper{116};  // one frame per step of the fold
inline constexpr Sprite spr_origami_lost{138};   // the blot once a countdown ran out
inline constexpr Sprite spr_teacher_box{143};
inline constexpr Shader sh_lesson{14};
inline constexpr Sound snd_wrong_key{4};
inline constexpr Sound snd_time_up{20};

// Garland.
inline constexpr Sprite spr_game3_label{77};  // the caption plate, origin at its centre
inline constexpr Sprite spr_bulb{190};

// Kitchen.
inline constexpr Sprite spr_car_oncoming{54};  // 9 x 12, top-left origin
inline constexpr Sprite spr_car_player{121};   // 9 x 12, top-left origin
inline constexpr Sprite spr_handheld_overlay{141};
inline constexpr Sprite spr_recipe_plate{145};
inline constexpr Sprite spr_food{200};  // one frame per kind of food
inline constexpr Sprite spr_fridge{201};  // frame 0 closed, 1 open
inline constexpr Sprite spr_fridge_sticker{202};
inline constexpr Sprite spr_kitchen_console{203};
inline constexpr Sprite spr_handheld_game{204};  // the countdown 3, 2, 1, then the plain screen
inline constexpr Sound snd_fridge_rumble{11};

// The ending: horse, epilog, sheet, outro.
inline constexpr Sprite spr_achiv_mark{102};     // under the sheet's list once all four are earned
inline constexpr Sprite spr_outro_picture{117};  // the evening, four frames
inline constexpr Sprite spr_paper{230};          // the sheet: folded, open
inline constexpr Sprite spr_epilog_button{231};

}  // namespace game

// Two small objects of the attic: the hidden wooden horse that gives its
// achievement once, and the epilog button that leads to the outro once every
// memory is done. Depends on the engine layer.
#pragma once

#include "platform/platform.h"

namespace game {

struct obj_horse : eng::Instance {
  void create() override;
  void left_pressed() override;
};

struct obj_epilog : eng::Instance {
  void create() override;
  void left_pressed() override;
  void draw() override;
};

}  // namespace game

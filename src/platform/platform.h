// The one header game code includes: the whole engine layer as the game sees it.
#pragma once

#include <cassert>

#include "platform/api.h"
#include "platform/assets.h"
#include "platform/collections.h"
#include "platform/colour.h"
#include "platform/instance.h"
#include "platform/real.h"
#include "platform/runtime.h"
#include "platform/strings.h"
#include "platform/value.h"

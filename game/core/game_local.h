// Internals shared by the game's modules.
#pragma once

#include "game_public.h"

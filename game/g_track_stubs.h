// What the tracks, the track editor and the transit call in modules that
// are built elsewhere (the weapons, effects, trails and the HUD's lock, by
// their own headers) and the stand-ins of those not built yet: the
// player's placement, restart and update and the file dialog (the tank's
// ground follower is the units'). Each stands in with the least its callers
// need, says once that the piece is missing, and reports no success it did
// not have. They go when their modules come.
#pragma once

#include "fe_fx_public.h"
#include "fe_fx_trail.h"
#include "fe_hud_public.h"
#include "g_player.h"
#include "g_weapon.h"

#include "units/unit_public.h"  // TankFollowGround

struct RX_OBI;

// The file list dialog: here it answers at once, with the name a test hook
// set (null: none). Returns 1 when it was shown.
typedef void (*TrackFileDialogFn)(const char *name);
int OpenTrackFileDialog(const char *title, const char *directory, const char *extension,
                        TrackFileDialogFn callback);
int DrawTrackFileDialog();
// Nonzero when the dialog has closed.
int TrackFileDialogKeys(int left, int right);
void FE_test_file_dialog_answer(const char *name);

// The play log's pose line (see plat_public.h for the log itself).
#pragma once

// The vehicle's pose of a tick of play: "frame N: pose - X Y Z PITCH YAW
// ROLL", angles in degrees. Nothing while the log is off.
void PLAT_play_log_pose(const float *position, const float *orientation);

// A thing at a point: "frame N: EVENT WHAT X Y Z" (whole units; WHAT "-"
// when empty). Nothing while the log is off.
void PLAT_play_log_point(const char *event, const char *what, const float *xyz);

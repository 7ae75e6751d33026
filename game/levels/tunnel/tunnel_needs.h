// What the tunnel's script calls that other modules provide (the end room,
// the hazards, the incinerator and pads, the segment dressing). Until those
// modules are built these stand-ins say so once and do nothing.
#pragma once

struct RX_OBI;

// The player's outside push (added to its movement each frame) and its
// speed cap (-1: none), until the player's code provides them.
extern float PlayerPush[3];
extern float PlayerSpeedCap;

int CreateTunnelEnd();
int BuildSpotCone();
int FreeSpotCone();
int BuildIncineratorPath();
int DeleteIncineratorPath();
int BuildSparkAnim();
int FreeSparkAnim();

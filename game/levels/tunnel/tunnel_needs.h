// What the tunnel's script calls that other modules provide (the end room,
// the hazards, the incinerator and pads, the segment dressing). Until those
// modules are built these stand-ins say so once and do nothing.
#pragma once

struct RX_OBI;

int CreateTunnelEnd();
int BuildSpotCone();
int FreeSpotCone();
int BuildIncineratorPath();
int DeleteIncineratorPath();
int BuildSparkAnim();
int FreeSparkAnim();

// What the tunnel's script calls that other modules provide (the end room,
// the hazards, the incinerator and pads, the segment dressing). Until those
// modules are built these stand-ins say so once and do nothing.
#pragma once

struct RX_OBI;

int DressTunnelSegment(RX_OBI *segment, int kind);
int CreateTunnelEnd();
int BuildSpotCone();
int FreeSpotCone();
int BuildIncineratorPath();
int DeleteIncineratorPath();
int ImportGear();
int FreeGear();
int LoadFanAnims();
int FreeFanAnims();
int UpdateFanAnims();
int BuildSparkAnim();
int FreeSparkAnim();
int SetSprayHeight(float height);
int SetSpraysOn(int on);

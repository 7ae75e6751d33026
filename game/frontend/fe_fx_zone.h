// Force zones and halo rings: the arithmetic of each frame.
//
// A force zone adds its contribution of the frame to the player's external
// push and takes it out again at the start of its next frame, so the push
// is always the sum of the zones' present contributions. The zone
// instances (HUD3D instances with these steps as their per-frame
// callbacks) are made once the movement model's push vector and the
// world-object registry exist; these steps take the push vector from their
// caller.
#pragma once

struct CylinderZoneState {
  double header;  // 1e21 (a game state record)
  float centre[3];
  float low_y, high_y;
  float radius, inner;  // inner 0: none
  float s1, s2, s3;     // strength at the radius, the inner radius, the centre
  float sector_start, sector_end;  // radians; equal: no sector
  int reverse;
  int mode;  // 1 toward the centre, 2 around it
  float last[3];
};

struct BoxZoneState {
  double header;
  float centre[3];
  float min[3], max[3];
  float radius;
  float direction[3];  // unit vector
  float strength;
  int flags;  // tests, all set ones must pass: see BoxZoneInit
  float last[3];
};

void CylinderZoneInit(CylinderZoneState *z, const float centre[3], float low_y, float high_y,
                      float radius, float s1, int reverse, int mode);
void CylinderZoneSet(CylinderZoneState *z, float inner, float s2, float s3, float sector_start,
                     float sector_end);
// Flags: 0x1 within the radius of the centre; 0x2, 0x4, 0x8 x, y, z within
// the corners; 0x10, 0x20, 0x40 within the radius in the y-z, x-z, x-y
// plane. 0 (nothing set up) unless flags & 0x7F is not 0; 1 otherwise. The
// direction is normalised.
int BoxZoneInit(BoxZoneState *z, const float centre[3], float radius, const float min[3],
                const float max[3], const float direction[3], float strength, int flags);

// One frame of a zone for the player at position: the last contribution
// leaves push, the new one (if any) joins it and is kept.
void CylinderZoneStep(CylinderZoneState *z, const float player[3], float push[3]);
void BoxZoneStep(BoxZoneState *z, const float player[3], float push[3]);
// Takes a zone's last contribution out of push and clears it (removal).
void ForceZoneWithdraw(float last[3], float push[3]);

// The two expanding rings of a halo t seconds after it was spawned.
struct HaloRingShape {
  int drawn;
  float alpha;
  float inner, outer;
};
// 1 while the halo lives (t up to 1.5 s), 0 once it should remove itself.
int HaloRingShapes(float t, HaloRingShape rings[2]);

// ---------------------------------------------------------------------------
// The instances: HUD3D instances in the main scene whose per-frame
// callbacks run the steps above against the player's push
// (PlayerState.ExternalVelocity), and the halo rings' draw callback.
// ---------------------------------------------------------------------------
struct RX_OBI;
struct RX_Lsr;

RX_OBI *ForceZoneCreateCylinder(const float centre[3], float low_y, float high_y, float radius,
                                float strength, int reverse, int mode);
int ForceZoneSetCylinder(RX_OBI *zone, float inner, float s2, float s3, float sector_start,
                         float sector_end);
// Null unless flags & 0x7F is not 0.
RX_OBI *ForceZoneCreateBox(const float centre[3], float radius, const float min[3],
                           const float max[3], const float direction[3], float strength, int flags);
// Takes the zone's last contribution out of the push and removes it.
int ForceZoneRemove(RX_OBI *zone);
int CylinderZoneCallback(RX_OBI *zone, void *data);
int BoxZoneCallback(RX_OBI *zone, void *data);

struct HaloRingState {
  double header;  // 1e21
  float start;
  float colour[4];
};
RX_OBI *HaloRingSpawn(const float position[3], const float rotation[3], const float colour[4]);
int HaloRingDrawCallback(RX_OBI *ring, void *data);
void DrawHaloRing(const float colour[4], float inner, float outer, int segments);
void DrawFadeRing(const float colour[4], float radius, int segments);

// Local spot lights: null colours are black (alpha 1); -1 keeps an
// exponent or attenuation, a cut-off of 1 degree keeps the cut-off.
RX_Lsr *LocalLightCreate(const float position[3], const float ambient[4], const float diffuse[4],
                         const float specular[4], float exponent, float cutoff_degrees,
                         float constant, float linear, float quadratic);
// Puts local light index at the viewer, pointing along the view.
int LocalLightPlace(int index);

// Trails: a ribbon of up to 16 edge pairs behind a moving object, newest
// first. The history shifts once per interval of the game clock while its
// newest entry follows the object every frame; the ribbon is the textured
// quads between the entries its length spans, the last five segments fading
// out.
//
// This module holds the trail's state and arithmetic. The trail instance
// (the "TRL" definition, its draw hook, the main scene) is not made here
// yet: it waits for the world-object registry that deletes an object's
// trails with it.
#pragma once

#include <cstdint>

constexpr int TRAIL_HISTORY = 16;
constexpr int TRAIL_QUADS = TRAIL_HISTORY - 1;

struct TrailState {
  double header;       // 1e21 (a game state record)
  float half_width;    // each edge's distance from the centre line; 10
  float interval;      // seconds between history shifts; 0.03
  float last_sample;   // game clock of the last shift
  float roll;          // subtracted from the object's z angle
  float colour[4];     // RGB used; the alpha is not
  float offset[3];     // centre line in the object's frame
  float history[TRAIL_HISTORY][2][3];  // left and right edge, newest first
  int32_t length;      // history entries the ribbon spans, 2..16; 16
};

// Zeroed state with the defaults above and colour (1, 1, 1, 1).
void TrailStateInit(TrailState *t);

// The edges for an object at position with rotation (Euler angles):
// left = position + (w + ox) X + oy Y + oz Z, right = position - (w - ox) X
// + oy Y + oz Z, with X, Y, Z the object's axes after the roll is taken
// from its z angle.
void TrailSampleEdges(const TrailState *t, const float position[3], const float rotation[3],
                      float left[3], float right[3]);

// One draw's step: unless paused, shifts the history (the oldest drops)
// when more than the interval has passed since the last shift, then sets
// entry 0 from the present pose. 1 when it shifted.
int TrailAdvance(TrailState *t, float clock, int paused, const float position[3],
                 const float rotation[3]);

// Fills every history entry with the present edges.
void TrailFill(TrailState *t, const float position[3], const float rotation[3]);

// The ribbon's length in history entries: a length above 16 is held at 16
// (the history holds no more); one below 2 spans no quad and is refused,
// leaving the length as it was. 1 when set, 0 when refused.
int TrailStateSetLength(TrailState *t, int length);

// The ribbon as drawn: length - 1 quads of 4 vertices (left i, right i,
// right i + 1, left i + 1) with texture coordinates (0,0), (1,0), (1,1),
// (0,1), the trail's RGB and the alpha of the history entry: 1, and for the
// last five entries of the ribbon 0.8, 0.6, 0.4, 0.2, 0 (entries 11 to 15
// of a full ribbon). Returns the number of quads.
struct TrailVertex {
  float xyz[3];
  float st[2];
  float rgba[4];
};
int TrailQuadVertices(const TrailState *t, TrailVertex out[TRAIL_QUADS * 4]);

// Draws the quads with the GL (the caller binds the texture); culling is
// off while they are drawn and on afterwards.
void TrailDrawQuads(const TrailState *t);

// ---------------------------------------------------------------------------
// Trail instances: "TRL" instances in the main scene whose draw callback
// advances and draws the ribbon behind the object they follow. The record
// is the instance's user data and goes with it (TrailDelete).
// ---------------------------------------------------------------------------
struct RX_OBI;
struct RX_Txr;

struct TrailObject {
  TrailState state;  // first: its header marks the record
  RX_OBI *object;    // followed; null: not drawn
  uint32_t object_id;
  RX_Txr *texture;   // RXU_TRAIL_TEXTURE
  int32_t actor_offsets;  // take the actor's float offsets out of its pose
};

// 0 with *out set; -1 when no instance could be made.
int TrailCreate(RX_OBI **out);
// Each does nothing on an instance without a trail record.
void TrailSetFlag(RX_OBI *trail, int actor_offsets);
void TrailSetHalfWidth(RX_OBI *trail, float half_width);
void TrailSetRoll(RX_OBI *trail, float roll);
void TrailSetOffset(RX_OBI *trail, float x, float y, float z);
void TrailSetColour(RX_OBI *trail, float r, float g, float b, float a);
void TrailSetInterval(RX_OBI *trail, float seconds);
// How many of the 16 history samples the ribbon spans (TrailStateSetLength);
// 1 when set, 0 when refused or without a trail record.
int TrailSetLength(RX_OBI *trail, int length);
void TrailAttach(RX_OBI *trail, RX_OBI *object);
// Fills the history with the present edges; nothing without an object.
void TrailReset(RX_OBI *trail);
TrailObject *TrailObjectOf(RX_OBI *trail);
// The draw callback.
int TrailDrawCallback(RX_OBI *trail, void *data);

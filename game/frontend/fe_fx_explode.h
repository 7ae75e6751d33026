// The bookkeeping of explosions, debris and bubbles that their spawners
// share: the sort class of each new explosion (newer ones in front), the
// cap on explosions in one frame, the size of an object's explosion, the
// age of a hit shard and the rise of a bubble. The spawners that use them
// are in fe_fx_anim.cpp, fe_fx_blast.cpp, fe_fx_debris.cpp and
// fe_fx_bubble.cpp.
#pragma once

// The sort class of the next explosion: 50000 less the depth counter, which
// runs 0, 1, ... 30001 and starts again at 0.
int ExplosionSortClass();

// Whether another object explosion may make effects at this clock: at most
// detail + 2 in one frame (a new clock value starts a new frame). Counts
// the explosion when it may.
int ExplosionFrameAllows(float clock, int detail);

// Both counters back to their start.
void ExplosionCountersReset();

// The scale of an object's explosion from its world box (xmin, xmax, ymin,
// ymax, zmin, zmax): s = (dx + dy + dz) / 1500; the billboard is 4500 s.
float ExplosionScaleOfBox(const float box[6]);

// A hit shard born at birth (the game clock truncated to whole seconds):
// its uniform scale (3 - age) x 0.5 now, and 1 in *expired once it is more
// than 2 s old.
float HitShardScale(float clock, int birth, int *expired);

// One frame of a rising bubble: k = 30 x the frame's duration, r a value of
// the standard generator; y rises (r & 15) x 0.1 x k + 3, x and z drift by
// (r & 63) x 0.1 x k - 3.2 and ((r >> 6) & 63) x 0.1 x k - 3.2.
void BubbleRise(float position[3], float k, int r);

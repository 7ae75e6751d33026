// Bubble emitters and their bubbles (see fe_fx_bubble.cpp).
#pragma once

#include <cstdint>

struct RX_OBI;

struct BubbleEmitterState {
  double header;      // 1e21 (a game state record)
  float ceiling;      // bubbles above it vanish
  float size;         // size factor, 1
  float life;         // emitter life in seconds
  float bubble_life;  // seconds
  float birth;        // game clock
  RX_OBI *source;     // followed object, or null
  uint32_t source_id;
  float offset[3];    // from the followed object, in its frame
};

struct BubbleState {
  double header;
  float ceiling;
  float life;
  float birth;
};

// The shared bubble texture ("..\junk\rx_bubl.rgb") and its square
// model, made by a level's Load and freed by its Unload. 1 when the model
// exists.
int BubbleInit();
int BubbleRelease();
RX_OBI *BubbleEmitterCreate();
void BubbleEmitterSetCeiling(RX_OBI *emitter, float height);
void BubbleEmitterSetSource(RX_OBI *emitter, RX_OBI *object, const float offset[3]);
void BubbleEmitterSetSize(RX_OBI *emitter, float size);
void BubbleEmitterSetLife(RX_OBI *emitter, float seconds);
void BubbleEmitterSetBubbleLife(RX_OBI *emitter, float seconds);
int BubbleEmitterDelete(RX_OBI *emitter);
RX_OBI *BubbleEmitterAttach(const float point[3], float ceiling, float life);
RX_OBI *BubbleEmitterFollow(RX_OBI *object, float ceiling, const float offset[3]);
int BubbleEmitterCallback(RX_OBI *emitter, void *data);
int BubbleCallback(RX_OBI *bubble, void *data);

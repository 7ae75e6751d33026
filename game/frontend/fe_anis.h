// Texture animations: a file of up to 500 .3df frames whose texels are
// swapped, by the game clock, into one named texture; and the 50-slot list
// of active animations that a level reset frees.
//
// ANIS file, little-endian: n 32-bit frame offsets from the start of the
// file (n = first offset / 4); each entry runs from its offset to the next
// (the last to the file's end): a 14-byte prefix, a .3df text header, then
// the frame's texels, 16-bit units high byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fe_3df.h"

struct RX_OBI;

constexpr int ANIS_FRAMES_MAX = 500;
constexpr int ANIS_ENTRY_PREFIX = 14;
constexpr int ANIS_LIST_SLOTS = 50;

// A run of frames the talking animation picks by weight (in percent).
struct AnisSequence {
  int32_t first, last;
  int32_t weight;
};

struct AnisRecord {
  double header;          // 1e21 when attached to an object as its state
  int32_t current_frame;  // geometry animations: the child shown
  int32_t frames_loop;    // frames the playback arithmetic counts
  int32_t frames_stored;  // frame buffers held
  float rate;             // frames a second
  float start_time;       // game clock when playing began
  TdfInfo frame_header;   // the header of the frame parsed last
  GrTexInfo upload;       // what a frame change hands the texture
  char name[32];          // texture shown (or base name of the children)
  uint8_t *frames[ANIS_FRAMES_MAX];
  int32_t loop_limit;     // loops played before stopping
  int32_t playing;
  int32_t frame_shown;    // frame image now in the texture, -1 none
  AnisRecord **owner;     // the caller's pointer a list free clears, or null
  int32_t sequence_count;    // talking animation: 3
  int32_t current_sequence;  // talking animation: -1 none, else 0..2
  const struct AnisSequence *sequences;  // talking animation: the table
  RX_OBI *parent;         // geometry animations: whose children are shown
};

// Loads an animation for the texture named texture_name. 0 with *out set,
// or 0 with *out null when the file cannot be read whole or is malformed
// (then "!!!!!!! Error loading anis <path> !!!!!!!" is printed); -1 with
// *out null when the file cannot be opened.
int AnisLoad(AnisRecord **out, const char *texture_name, const char *path);
// The same from a file already in memory; path is for the message.
int AnisLoadBuffer(AnisRecord **out, const char *texture_name, const uint8_t *file, size_t length,
                   const char *path);
// Frees every frame and the record (the texture keeps its own copy of the
// frame shown). Null is ignored.
void AnisFree(AnisRecord *record);
// Every call below does nothing on a null record.
void AnisUpdate(AnisRecord *record);
void AnisSetFrame(AnisRecord *record, int index);
void AnisSetLoops(AnisRecord *record, int loops);
void AnisSetPlaying(AnisRecord *record, int on);
void AnisIsPlaying(AnisRecord *record, int *flag);
void AnisSetRate(AnisRecord *record, float frames_per_second);

void AnisListAdd(AnisRecord *record);
void AnisListRemove(AnisRecord *record);
int AnisListCount();

// Geometry animations: the children ".../<base>00", ".../<base>01" ... of
// parent shown one at a time. GeoAnisCreate gives 1 with *out set (child 0
// on, the others off; the record joins the active list, which owns it, and
// remembers out to clear it when freed), or 0 with *out null when the
// parent has no child <base>00. Every call does nothing on a null record.
int GeoAnisCreate(AnisRecord **out, RX_OBI *parent, const char *base);
void GeoAnisUpdate(AnisRecord *record);
void GeoAnisSetFrame(AnisRecord *record, int index);
void GeoAnisSetLoops(AnisRecord *record, int loops);
void GeoAnisSetPlaying(AnisRecord *record, int on);
void GeoAnisIsPlaying(AnisRecord *record, int *flag);
void GeoAnisSetRate(AnisRecord *record, float frames_per_second);
// Takes the record out of the list, frees it and clears *record (and the
// pointer given at creation).
void GeoAnisFree(AnisRecord **record);
// The registry's destroy callback of a geometry animation's parent: frees
// the record, clears the caller's pointer and drops the entry.
struct RegistryEntry;
int GeoAnisDestroyCallback(RegistryEntry *entry, int index);

// Test seam: the texture download of a frame change (by default the GL
// library's replacement of the named texture's image; 0 when it was
// downloaded). Null restores it.
typedef int (*AnisUploadFn)(const char *texture, const GrTexInfo *image);
void FE_test_anis_upload(AnisUploadFn fn);

// The talking head of level Prairie: the level's loaded animation played in
// weighted sequences while the child ".../hey" of "T" is drawn, the third
// sequence on a cue (the fire buttons near the screen). 1 when the child
// was found and took the record (as its user data; the level frees it).
int InitTalkAnimation(AnisRecord *record);
int TalkAnimationCallback(RX_OBI *child, void *data);
// The presenter's voice of the level's bank, played near the screen while
// the third typed code is on.
constexpr const char *TALK_VOICE_SOUND = "PRESENT";

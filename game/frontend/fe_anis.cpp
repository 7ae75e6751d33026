// Texture animations and the active-animation list: see fe_anis.h.

#include "fe_anis.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_public.h"
#include "g_file.h"
#include "g_registry.h"
#include "game_start_public.h"
#include "rx_db_public.h"
#include "rx_txr_public.h"
#include "win32.h"

// The GL library's replacement of a texture's image (copies the texels and
// downloads the whole level chain).
int prlGlideTextureSetData(void *ignored, unsigned name, const GrTexInfo *image, const void *table,
                           GrTexInfo *info_out, void *table_out);

namespace {

AnisRecord *anis_list[ANIS_LIST_SLOTS];

// Finds the texture by name and replaces its image. 0, or -1 when there is
// no such texture or it has no GL texture yet.
int anis_gl_upload(const char *texture, const GrTexInfo *image) {
  RX_Txr *t = nullptr;
  unsigned handle = 0;
  if (RX_txr_inq_by_name(texture, &t) != 0 || !t || RX_txr_inq_handle(t, &handle) != 0 || !handle)
    return -1;
  return prlGlideTextureSetData(nullptr, handle, image, nullptr, nullptr, nullptr);
}

AnisUploadFn anis_upload = anis_gl_upload;

uint32_t anis_u32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Puts frame index into the named texture; the frame counts as shown only
// when the download happened.
void anis_show(AnisRecord *r, int index) {
  r->upload.data = r->frames[index];
  if (anis_upload(r->name, &r->upload) == 0) r->frame_shown = index;
}

// Parses every frame of a file in memory into r. 0, or -1 at the first
// fault.
int anis_frames(AnisRecord *r, const uint8_t *file, size_t length) {
  const uint32_t n = anis_u32(file) / 4;
  if (n < 1 || n > ANIS_FRAMES_MAX || length < size_t(n) * 4) return -1;
  r->frames_loop = r->frames_stored = 0;
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t begin = anis_u32(file + 4 * i);
    const uint32_t end = i + 1 < n ? anis_u32(file + 4 * (i + 1)) : uint32_t(length);
    // Entries rise, lie after the offset table and inside the file.
    if (begin < n * 4 || end > length || end < begin || end - begin <= ANIS_ENTRY_PREFIX) return -1;
    const char *text = reinterpret_cast<const char *>(file + begin + ANIS_ENTRY_PREFIX);
    const int text_length = int(end - begin - ANIS_ENTRY_PREFIX);
    if (!Parse3dfHeader(text, &r->frame_header, text_length)) return -1;
    // Every frame is shown through one upload description (the last
    // frame's): a frame of another format, size or level range would have
    // the download read a chain its texels do not hold.
    const Gu3dfHeader &h = r->frame_header.header;
    if (i > 0 && (h.format != r->upload.format || h.small_lod != r->upload.smallLod ||
                  h.large_lod != r->upload.largeLod || h.aspect_ratio != r->upload.aspectRatio))
      return -1;
    // The download reads the whole level chain from the frame's buffer.
    const uint32_t size = r->frame_header.mem_required;
    const uint32_t chain = Tdf3dfChainBytes(&r->frame_header.header);
    if (chain == 0 || size < chain) return -1;
    uint8_t *texels = static_cast<uint8_t *>(malloc(size));
    if (!texels) return -1;
    const uint8_t *src = file + end - size;
    uint32_t k = 0;
    for (; k + 1 < size; k += 2) {
      texels[k] = src[k + 1];
      texels[k + 1] = src[k];
    }
    if (k < size) texels[k] = src[k];
    r->frames[i] = texels;
    r->frames_loop = r->frames_stored = int32_t(i + 1);
    r->upload.smallLod = r->frame_header.header.small_lod;
    r->upload.largeLod = r->frame_header.header.large_lod;
    r->upload.aspectRatio = r->frame_header.header.aspect_ratio;
    r->upload.format = r->frame_header.header.format;
    r->upload.data = texels;
  }
  return 0;
}

}  // namespace

int AnisLoadBuffer(AnisRecord **out, const char *texture_name, const uint8_t *file, size_t length,
                   const char *path) {
  if (!out) return 0;
  *out = nullptr;
  if (!file || length < 4) {
    printf("!!!!!!! Error loading anis %s !!!!!!!\n", path ? path : "");
    return 0;
  }
  AnisRecord *r = static_cast<AnisRecord *>(calloc(1, sizeof(AnisRecord)));
  if (!r) return 0;
  snprintf(r->name, sizeof r->name, "%s", texture_name ? texture_name : "");
  r->rate = 15.0f;
  r->start_time = -1.0f;
  r->loop_limit = 1000000000;
  r->frame_shown = -1;
  if (anis_frames(r, file, length) != 0) {
    printf("!!!!!!! Error loading anis %s !!!!!!!\n", path ? path : "");
    AnisFree(r);
    return 0;
  }
  *out = r;
  return 0;
}

int AnisLoad(AnisRecord **out, const char *texture_name, const char *path) {
  char step[160];
  snprintf(step, sizeof step, "AnisLoad %s %s", texture_name ? texture_name : "",
           path ? path : "");
  GAME_trace(step);
  if (!out) return -1;
  *out = nullptr;
  FILE *f = FileOpen(path, 0);
  if (!f) return -1;
  FileClose(f);
  size_t length = 0;
  uint8_t *file = static_cast<uint8_t *>(ReadWholeFile(path, &length));
  if (!file) return 0;
  AnisLoadBuffer(out, texture_name, file, length, path);
  free(file);
  return 0;
}

void AnisFree(AnisRecord *r) {
  if (!r) return;
  for (int i = 0; i < r->frames_stored; i++) free(r->frames[i]);
  if (r->owner) *r->owner = nullptr;
  free(r);
}

void AnisUpdate(AnisRecord *r) {
  if (!r || !r->playing || PauseFlag || r->frames_loop < 1) return;
  const double elapsed = (double(GameClock) - double(r->start_time)) * double(r->rate);
  if (!(elapsed >= 0.0) || elapsed > 2e9) return;
  const long k = long(elapsed);
  const int frame = int(k % r->frames_loop);
  const long loops = k / r->frames_loop;
  if (loops >= r->loop_limit) {
    r->playing = 0;  // the texture keeps its last image
    return;
  }
  if (frame != r->frame_shown && frame < r->frames_stored) anis_show(r, frame);
}

void AnisSetFrame(AnisRecord *r, int index) {
  if (!r || index < 0 || index >= r->frames_stored || index == r->frame_shown) return;
  anis_show(r, index);
}

void AnisSetLoops(AnisRecord *r, int loops) {
  if (r) r->loop_limit = loops;
}

void AnisSetPlaying(AnisRecord *r, int on) {
  if (!r) return;
  r->playing = on;
  if (on) r->start_time = GameClock;
}

void AnisIsPlaying(AnisRecord *r, int *flag) {
  if (r && flag) *flag = r->playing;
}

void AnisSetRate(AnisRecord *r, float frames_per_second) {
  if (r) r->rate = frames_per_second;
}

void AnisListAdd(AnisRecord *r) {
  if (!r) return;
  for (AnisRecord *&slot : anis_list)
    if (!slot) {
      slot = r;
      return;
    }
  OutputDebugStringA("!!!!!! ERROR : CurAnis TOO SMALL !!!!!!!");
}

void AnisListRemove(AnisRecord *r) {
  if (!r) return;
  for (AnisRecord *&slot : anis_list)
    if (slot == r) slot = nullptr;
}

int AnisListCount() {
  int n = 0;
  for (AnisRecord *slot : anis_list) n += slot != nullptr;
  return n;
}

int AnisListReset() {
  GAME_trace("AnisListReset");
  memset(anis_list, 0, sizeof anis_list);
  return 0;
}

namespace {

// A geometry animation's registry entry goes with its record, so that the
// parent's removal does not free the record a second time.
void geo_unregister(AnisRecord *r) {
  if (!r || !r->parent) return;
  for (int i = 0; i < RegistryCount; i++)
    if (Registry[i].Destroy == GeoAnisDestroyCallback && Registry[i].Owner == r) {
      UnregisterObjectAt(i);
      return;
    }
}

}  // namespace

// The list owns what it holds: each record is freed once and its owner's
// pointer cleared.
int AnisFreeAll() {
  for (AnisRecord *&slot : anis_list) {
    AnisRecord *r = slot;
    slot = nullptr;
    geo_unregister(r);
    AnisFree(r);
  }
  return 0;
}

int GeoAnisDestroyCallback(RegistryEntry *entry, int index) {
  AnisRecord *r = entry ? static_cast<AnisRecord *>(entry->Owner) : nullptr;
  if (!r) return 0;
  AnisListRemove(r);
  AnisFree(r);  // clears the caller's pointer
  UnregisterObjectAt(index);
  return 1;
}

namespace {

RX_OBI *geo_child(AnisRecord *r, int index) {
  char path[64];
  snprintf(path, sizeof path, ".../%s%02d", r->name, index);
  RX_OBI *child = nullptr;
  if (RX_obi_find_child(r->parent, path, &child) != 0) return nullptr;
  return child;
}

// Shows child frame instead of the current one; nothing when either is
// missing (the parent lost a child or is gone).
void geo_show(AnisRecord *r, int frame) {
  RX_OBI *shown = geo_child(r, r->current_frame), *next = geo_child(r, frame);
  if (!shown || !next) return;
  RX_obi_set_state(shown, 0);
  RX_obi_set_state(next, 1);
  r->current_frame = frame;
}

}  // namespace

int GeoAnisCreate(AnisRecord **out, RX_OBI *parent, const char *base) {
  if (!out) return 0;
  *out = nullptr;
  if (!parent || !base || strlen(base) > 28) return 0;
  AnisRecord probe{};
  probe.parent = parent;
  snprintf(probe.name, sizeof probe.name, "%s", base);
  int count = 0;
  while (count < 100 && geo_child(&probe, count)) count++;
  if (count == 0) return 0;
  for (int k = 0; k < count; k++) RX_obi_set_state(geo_child(&probe, k), k == 0 ? 1 : 0);
  AnisRecord *r = static_cast<AnisRecord *>(calloc(1, sizeof(AnisRecord)));
  if (!r) return 0;
  *r = probe;
  r->frames_loop = r->frames_stored = count;
  r->rate = 15.0f;
  r->start_time = -1.0f;
  r->loop_limit = 1000000000;
  r->frame_shown = -1;
  r->owner = out;
  AnisListAdd(r);
  // The parent's removal frees the record; without an entry (the registry
  // could not grow) the owner or a reset still does.
  if (RegistryEntry *e = RegisterObject(parent, "GEOANIS", GeoAnisDestroyCallback)) e->Owner = r;
  *out = r;
  return 1;
}

void GeoAnisUpdate(AnisRecord *r) {
  if (!r || !r->playing || PauseFlag || r->frames_loop < 1) return;
  const double elapsed = (double(GameClock) - double(r->start_time)) * double(r->rate);
  if (!(elapsed >= 0.0) || elapsed > 2e9) return;
  const long k = long(elapsed);
  const int frame = int(k % r->frames_loop);
  if (k / r->frames_loop >= r->loop_limit) {
    r->playing = 0;
    return;
  }
  if (frame != r->current_frame) geo_show(r, frame);
}

void GeoAnisSetFrame(AnisRecord *r, int index) {
  if (!r || index < 0 || index >= r->frames_stored || index == r->current_frame) return;
  geo_show(r, index);
}

void GeoAnisSetLoops(AnisRecord *r, int loops) { AnisSetLoops(r, loops); }
void GeoAnisSetPlaying(AnisRecord *r, int on) { AnisSetPlaying(r, on); }
void GeoAnisIsPlaying(AnisRecord *r, int *flag) { AnisIsPlaying(r, flag); }
void GeoAnisSetRate(AnisRecord *r, float frames_per_second) { AnisSetRate(r, frames_per_second); }

void GeoAnisFree(AnisRecord **record) {
  if (!record || !*record) return;
  AnisRecord *r = *record;
  AnisListRemove(r);
  geo_unregister(r);
  AnisFree(r);  // clears the pointer given at creation
  *record = nullptr;
}

void FE_test_anis_upload(AnisUploadFn fn) { anis_upload = fn ? fn : anis_gl_upload; }

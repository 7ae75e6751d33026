// The per-frame mixer: places attached voices, measures each voice's
// distance by its falloff mode, culls voices out of range or out of the
// listener's zone, ranks the audible ones, lets the voice limit of them
// sound, frees finished one-shots and sets volume and pan.
#include <cmath>

#include "fe_view_public.h"
#include "g_math.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "rx_db_public.h"
#include "svc_sound_local.h"

int SND_max_voices();

namespace {

struct SND_Copy {
  int index;
  int key;
  float start;
};

SND_Copy snd_sorted[SND_VOICES];

bool snd_on_player(const Voice &v) { return v.object && v.object == PlayerState.Vehicle; }

// The object of an attached voice is still the one it was attached to.
bool snd_object_alive(const Voice &v) {
  int id = 0;
  return RX_obi_inq_id(v.object, &id) == 0 && id == v.object_id;
}

// Distance along one of the player's axes through a (low, reference, high) slab.
float snd_slab(float player, const float *p) {
  if (!(player > p[0]) || player > p[2]) return 1000000.0f;
  return p[1] == 0.0f ? 0.0f : std::fabs(player - p[1]);
}

void snd_distance(Voice *v) {
  switch (v->falloff) {
    case 1:
      v->distance = FastDistance3(v->relative[0], v->relative[1], v->relative[2]);
      break;
    case 2:
    case 5:
      v->distance = std::fabs(PlayerState.Position[1] - v->position[1]);
      break;
    case 3:
      v->distance = snd_slab(PlayerState.Position[1], v->position);
      break;
    case 4:
      v->distance = snd_slab(PlayerState.Position[2], v->position);
      break;
    default:
      break;
  }
}

void snd_cull(Voice *v) {
  if (v->state == VOICE_AUDIBLE && !v->restart && v->buffer) v->buffer->Stop();
  v->state = VOICE_CULLED;
  v->restart = 1;
}

void snd_zone_rules(Voice *v, int listener) {
  if (v->state == VOICE_CULLED) return;
  if (snd_on_player(*v)) v->zone = listener;
  else if (v->falloff == 0 || v->falloff == 1 || (v->falloff == 5 && listener == 8))
    v->zone = ZoneAt(v->position);
  else v->zone = listener;
  if (listener == 1 || listener == 4 || listener == 8) {
    if (!(v->zone & listener)) snd_cull(v);
  } else if (listener == 2) {
    if (v->zone == 1) v->volume = v->base_volume * 0.85f;
    else if (v->zone == 2) v->volume = v->base_volume * 0.925f;
    else if (v->zone == 4) snd_cull(v);
  }
}

// A one-shot has run out when its playing time covers its sample frames.
bool snd_time_up(const Voice &v) {
  if (!v.sound || v.sound->block_align <= 0) return true;
  double frames = double(v.sound->data_length) / v.sound->block_align;
  return double(GameClock - v.start_time) * v.frequency >= frames;
}

void snd_end_one_shot(Voice *v) {
  if (v->restart) {
    if (v->start_time == 0.0f) v->start_time = GameClock;
    else if (v->loops != -1 && snd_time_up(*v)) SND_voice_free(v);
    return;
  }
  if (v->loops != 1 || !v->buffer) return;
  DWORD status = 0;
  if (v->buffer->GetStatus(&status) == DS_OK && !(status & DSBSTATUS_PLAYING)) SND_voice_free(v);
}

// Descending by key; of two equal keys the later start counts one higher.
int snd_compare(const SND_Copy &a, const SND_Copy &b) {
  int ka = a.key + (a.start > b.start ? 1 : 0);
  int kb = b.key + (b.start > a.start ? 1 : 0);
  return kb - ka;
}

void snd_sort(SND_Copy *c, int n) {
  for (int i = 1; i < n; i++) {
    SND_Copy x = c[i];
    int j = i - 1;
    while (j >= 0 && snd_compare(c[j], x) > 0) {
      c[j + 1] = c[j];
      j--;
    }
    c[j + 1] = x;
  }
}

void snd_sound(Voice *v) {
  if (v->restart) {
    v->buffer->Play(0, 0, v->loops == 1 ? 0 : DSBPLAY_LOOPING);
    v->restart = 0;
  }
  float f = 1.0f - v->distance / (v->range * 1.4f);
  float loud = f >= 0.0f ? f * v->volume : 0.0f;
  long hundredths = long(loud * 10000.0f - 10000.0f);
  if (hundredths > DSBVOLUME_MAX) hundredths = DSBVOLUME_MAX;
  if (hundredths < DSBVOLUME_MIN) hundredths = DSBVOLUME_MIN;
  v->buffer->SetVolume(LONG(hundredths));
  long pan = 0;
  if (!snd_on_player(*v) && v->falloff != 2 && v->falloff != 5)
    pan = long(std::atan2(v->relative[0], std::fabs(v->relative[2])) * 3000.0f / 1.57f);
  v->buffer->SetPan(LONG(pan));
}

}  // namespace

int UpdateSound() {
  if (!SoundEnabled) return 0;
  int listener = PlayerState.Zone;
  int count = 0;
  for (int i = 0; i < SND_VOICES; i++) {
    Voice *v = &Voices[i];
    if (v->state == VOICE_FREE) continue;
    if (!v->buffer) {  // nothing to play: a claim whose sound was taken away
      SND_voice_free(v);
      continue;
    }
    if (snd_on_player(*v)) {
      v->distance = 0.0f;
    } else {
      if (v->object) {
        float box[6];
        int state = 0;
        if (!snd_object_alive(*v) || RX_obi_inq_bound_world(v->object, box, &state) != 0) {
          SND_voice_free(v);  // its object has gone
          continue;
        }
        for (int a = 0; a < 3; a++) v->position[a] = (box[2 * a] + box[2 * a + 1]) * 0.5f;
      }
      ViewToWorld(v->position, v->relative);
      if (v->relative[2] == 0.0f) v->relative[2] = 1.0f;
      snd_distance(v);
    }
    if (v->distance <= v->range * 0.7f) {
      if (v->state == VOICE_CULLED) {
        v->state = VOICE_AUDIBLE;
        v->restart = 1;
      }
    } else {
      snd_cull(v);
    }
    if (v->zone & listener) v->volume = v->base_volume;
    snd_zone_rules(v, listener);
    snd_end_one_shot(v);
    if (v->state == VOICE_AUDIBLE) {
      int key = v->priority + ((v->zone & listener) ? 10 : 0);
      snd_sorted[count++] = SND_Copy{i, key, v->start_time};
    }
  }
  snd_sort(snd_sorted, count);
  int limit = SND_max_voices();
  for (int k = limit; k < count; k++) {
    Voice *v = &Voices[snd_sorted[k].index];
    if (v->restart) continue;  // waiting: left waiting
    if (v->buffer) v->buffer->Stop();
    if (v->loops == -1) v->restart = 1;
    else SND_voice_free(v);
  }
  int sounding = count < limit ? count : limit;
  for (int k = 0; k < sounding; k++) snd_sound(&Voices[snd_sorted[k].index]);
  return 0;
}

// Frame buffers: one per GL back-end unit, with the unit's resolution and
// the list of top-level channels drawn into it. A frame buffer claims a unit
// lazily (at creation only when RX_ENV_FBF_UNIT names one).

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "plat_public.h"
#include "r_public.h"
#include "rx_draw_local.h"

namespace {

// Frame buffers in creation order, and the owner of each unit. owner[u] == f goes together with
// f->unit == u and unit_claimed set; claiming and releasing change all three at once.
struct RXP_FbfState {
  RX_FBF *first, *last;
  int units;
  RX_FBF *owner[RXP_FBF_UNITS_MAX];
};

RXP_FbfState rxp_fbf;

// Clears the table entry only if f holds it, so a frame buffer that has no unit can be passed too.
void rxp_release_slot(RX_FBF *f) {
  if (f->unit >= 0 && f->unit < rxp_fbf.units && rxp_fbf.owner[f->unit] == f)
    rxp_fbf.owner[f->unit] = nullptr;
  f->unit = -1;
  f->unit_claimed = 0;
}

// Callers here ignore a failure: f->unit then stays -1 and is passed on to the back end, whose
// answer decides.
int rxp_ensure_unit(RX_FBF *f) {
  if (f->unit_claimed) return 0;
  return RXI_fbf_claim_unit(f, -1);
}

}  // namespace

int RXI_fbf_init() {
  rxp_fbf = RXP_FbfState{};
  int n = 0;
  if (RXP_prl_inq_fbf_count(&n) != 0 || n < 0) n = 0;
  // The owner table has RXP_FBF_UNITS_MAX entries, so a count of 12 becomes 8. A failed query
  // gives 0, and every claim is then refused.
  rxp_fbf.units = n > RXP_FBF_UNITS_MAX ? RXP_FBF_UNITS_MAX : n;
  rxp_draw.fbf_current = nullptr;
  return 0;
}

int RXI_fbf_inq_unit_count(int *count) {
  if (count) *count = rxp_fbf.units;
  return 0;
}

int RX_fbf_create(RX_FBF **out) {
  if (!out) return -1;
  *out = nullptr;
  RX_FBF *f = static_cast<RX_FBF *>(RXI_rec_make(nullptr, sizeof(RX_FBF), 0, RX_TAG_FBF));
  f->req_width = f->req_height = -1;
  f->spare = -1;
  f->unit = -1;
  // Linked before the settings are applied: if one of them fails, -1 is returned with *out set and
  // the record still listed, so it still has to be freed.
  f->prev = rxp_fbf.last;
  if (rxp_fbf.last) rxp_fbf.last->next = f;
  else rxp_fbf.first = f;
  rxp_fbf.last = f;
  *out = f;

  const char *res = PLAT_env_get("RX_ENV_FBF_RESOLUTION");
  if (res && *res && strcasecmp(res, "default") != 0) {
    // A value that is not a size hands the back end a 0 for what is
    // missing; the back end decides whether it takes it.
    int w = 0, h = 0;
    RXI_fbf_read_resolution(res, &w, &h);
    if (RX_fbf_set_resolution(f, w, h) != 0) return -1;
  }
  const char *unit = PLAT_env_get("RX_ENV_FBF_UNIT");
  if (unit && *unit) {
    // Base 0 takes "0x2" as 2. Text without a number reads as 0 and claims unit 0; a negative
    // value leaves the unit to be claimed later.
    int u = int(strtol(unit, nullptr, 0));
    if (u >= 0) {
      if (RXI_fbf_claim_unit(f, u) != 0) return -1;
      R_msg_print(stdout, R_MSG_SEV_INFO_DETAIL, 0, "RX_fbf_create: unit set to %d\n", u);
    }
  }
  f->created = 1;
  return 0;
}

int RX_fbf_free(RX_FBF *f) {
  if (!RXP_fbf_ok(f)) return -1;
  RX_fbf_detach_all(f);
  rxp_release_slot(f);
  if (f->prev) f->prev->next = f->next;
  else rxp_fbf.first = f->next;
  if (f->next) f->next->prev = f->prev;
  else rxp_fbf.last = f->prev;
  // Otherwise RXI_fbf_make_current would go on examining a retired record; with null it selects
  // unit 0.
  if (rxp_draw.fbf_current == f) rxp_draw.fbf_current = nullptr;
  RXI_rec_retire(f, nullptr, 0);
  return 0;
}

int RXI_fbf_free_all() {
  while (rxp_fbf.first) RX_fbf_free(rxp_fbf.first);
  rxp_draw.fbf_current = nullptr;
  return 0;
}

// Unit -1 asks for the lowest unit that is free or already f's. With three units, unit 0 taken by
// another and f on 2, the search stops at 1, entry 2 is cleared and f moves to 1. All refusals
// come before the release, so a failed claim keeps the old unit.
int RXI_fbf_claim_unit(RX_FBF *f, int unit) {
  if (!RXP_fbf_ok(f)) return -1;
  if (unit == -1) {
    for (int i = 0; i < rxp_fbf.units; i++) {
      if (!rxp_fbf.owner[i] || rxp_fbf.owner[i] == f) {
        unit = i;
        break;
      }
    }
    if (unit == -1) return -1;
  }
  if (unit < 0 || unit >= rxp_fbf.units) return -1;
  if (rxp_fbf.owner[unit] && rxp_fbf.owner[unit] != f) return -1;
  rxp_release_slot(f);
  rxp_fbf.owner[unit] = f;
  f->unit = unit;
  f->unit_claimed = 1;
  // The cached size was read from the previous unit.
  f->aspect_valid = 0;
  return 0;
}

int RXI_fbf_select_unit(RX_FBF *f) {
  if (!RXP_fbf_ok(f)) return -1;
  rxp_ensure_unit(f);
  // A frame buffer without a unit is still handed over as unit -1: the back
  // end decides what that means.
  return RXP_prl_set_unit(f->unit) == 0 ? 0 : -1;
}

// Refreshes the cached size from the unit; 1024 by 768 gives an aspect of about 1.333. A zero size
// is stored but leaves aspect and aspect_valid as they were, which avoids dividing by zero.
int RXI_fbf_update_aspect(RX_FBF *f) {
  if (!RXP_fbf_ok(f)) return -1;
  int w = 0, h = 0;
  if (RXP_prl_fbf_inq_resolution(f->unit, &w, &h) != 0) return -1;
  f->width = w;
  f->height = h;
  if (w > 0 && h > 0) {
    f->aspect = float(w) / float(h);
    f->aspect_valid = 1;
  }
  return 0;
}

int RX_fbf_attach_channel(RX_FBF *f, RX_CHN *c) {
  if (!RXP_fbf_ok(f) || !RXP_chn_ok(c)) return -1;
  if (c->fbf || c->parent) return -1;
  rxp_ensure_unit(f);
  // Done before linking, so a refusal leaves the channel list unchanged.
  if (RXP_prl_init_unit(f->unit) != 0) return -1;
  f->aspect_valid = 0;
  RXI_fbf_update_aspect(f);
  c->prev_fbf = f->last_chn;
  c->next_fbf = nullptr;
  if (f->last_chn) f->last_chn->next_fbf = c;
  else f->first_chn = c;
  f->last_chn = c;
  return RXI_chn_attach_window(c, f);
}

int RX_fbf_detach_channel(RX_FBF *f, RX_CHN *c) {
  if (!RXP_fbf_ok(f) || !RXP_chn_ok(c) || c->fbf != f || c->parent) return -1;
  RXP_chn_release_window(c);
  if (c->prev_fbf) c->prev_fbf->next_fbf = c->next_fbf;
  else f->first_chn = c->next_fbf;
  if (c->next_fbf) c->next_fbf->prev_fbf = c->prev_fbf;
  else f->last_chn = c->prev_fbf;
  c->next_fbf = c->prev_fbf = nullptr;
  c->fbf = nullptr;
  return 0;
}

// The loop ends because each detach advances first_chn, which requires every listed channel to
// have fbf == f and no parent.
int RX_fbf_detach_all(RX_FBF *f) {
  if (!RXP_fbf_ok(f)) return -1;
  while (f->first_chn) RX_fbf_detach_channel(f, f->first_chn);
  return 0;
}

int RX_fbf_set_resolution(RX_FBF *f, int w, int h) {
  if (!RXP_fbf_ok(f)) return -1;
  f->req_width = w;
  f->req_height = h;
  f->aspect_valid = 0;
  rxp_ensure_unit(f);
  if (RXP_prl_fbf_set_resolution(f->unit, w, h) != 0) return -1;
  int rw = 0, rh = 0;
  // The back end may settle on another size than the one asked for, so the size it reports
  // replaces the request.
  if (RXP_prl_fbf_inq_resolution(f->unit, &rw, &rh) == 0) {
    f->req_width = rw;
    f->req_height = rh;
  }
  return 0;
}

// Reports the size kept by the last RX_fbf_set_resolution, -1 by -1 before any;
// RX_fbf_inq_window_size asks the back end instead.
int RX_fbf_inq_resolution(RX_FBF *f, int *w, int *h) {
  bool ok = RXP_fbf_ok(f);
  if (w) *w = ok ? f->req_width : 0;
  if (h) *h = ok ? f->req_height : 0;
  return ok ? 0 : -1;
}

int RX_fbf_inq_window_size(RX_FBF *f, int *w, int *h) {
  if (RXP_fbf_ok(f) && RXI_fbf_update_aspect(f) == 0 && f->aspect_valid) {
    if (w) *w = f->width;
    if (h) *h = f->height;
    return 0;
  }
  if (w) *w = 1280;
  if (h) *h = 1024;
  return -1;
}

int RX_fbf_inq_unit(RX_FBF *f, int *unit) {
  bool ok = RXP_fbf_ok(f);
  if (unit) *unit = ok ? f->unit : -1;
  return ok ? 0 : -1;
}

// Null means unit 0. Reads the back end directly, without claiming a unit or touching the cached
// size, and falls back to 640 by 480.
int RXI_fbf_inq_size(RX_FBF *f, int *w, int *h) {
  int unit = 0;
  if (f) {
    if (!RXP_fbf_ok(f)) {
      if (w) *w = 640;
      if (h) *h = 480;
      return -1;
    }
    unit = f->unit;
  }
  int rw = 0, rh = 0;
  if (RXP_prl_fbf_inq_resolution(unit, &rw, &rh) != 0 || rw <= 0 || rh <= 0) {
    if (w) *w = 640;
    if (h) *h = 480;
    return -1;
  }
  if (w) *w = rw;
  if (h) *h = rh;
  return 0;
}

RX_FBF *RXI_fbf_inq_first() { return rxp_fbf.first; }

RX_FBF *RXI_fbf_inq_next(RX_FBF *f) { return RXP_fbf_ok(f) ? f->next : nullptr; }

// Gives the channel attached last, so a walk over the list continues through prev_fbf.
RX_CHN *RXI_fbf_inq_channel(RX_FBF *f) { return RXP_fbf_ok(f) ? f->last_chn : nullptr; }

int RXI_fbf_set_state(RX_FBF *f, int created) {
  if (!RXP_fbf_ok(f)) return -1;
  f->created = created;
  return 0;
}

// Spatial-logic hooks: the seam where a spatial-logic engine would attach.
// Each hook traces its call on standard output and keeps only the
// bookkeeping the object database relies on: the managed and registered
// words, and a scene data block while the scene holds managed instances.

#include "rx_db_local.h"

namespace {

struct SplState {
  int managed_in_scenes;  // process-wide
  RX_ChnSceneFn channel_scene;
};

SplState spl;

int trace(const char *name) {
  fflush(stderr);
  printf("SPL: %s\n", name);
  fflush(stdout);
  return 0;
}

// The mark goes to the freed record and its descendants only: its later
// siblings stay in the world and keep theirs.
void obd_mark_subtree(RX_OBD *d, int value) {
  d->spl_managed = value;
  for (RX_OBD *c = d->child; c; c = c->next) obd_mark_subtree(c, value);
}

void obi_clear_subtree(RX_OBI *o) {
  o->spl_managed = 0;
  for (RX_OBI *c = o->child; c; c = c->next) obi_clear_subtree(c);
}

}  // namespace

int RXI_spl_set_channel_scene_fn(RX_ChnSceneFn fn) {
  spl.channel_scene = fn;
  return 0;
}

int RXI_spl_inq_managed_count(int *count) {
  if (count) *count = spl.managed_in_scenes;
  return 0;
}

int RXI_obd_set_spl_managed(void *definition) {
  RX_OBD *d = static_cast<RX_OBD *>(definition);
  if (!RXP_obd_ok(d)) return -1;
  obd_mark_subtree(d, 1);
  return 0;
}

int RX_spl_create_from_obd(void *, const char *) { return trace("RX_spl_create_from_obd"); }

int RXI_spl_import(RX_ImportRequest *, RX_ImportStatus *) { return trace("RXI_spl_import"); }

int RXI_spl_obd_attach_child(RX_OBD *, RX_OBD *) { return trace("RXI_spl_obd_attach_child"); }

int RXI_spl_obi_attach_child(RX_OBI *, RX_OBI *) { return trace("RXI_spl_obi_attach_child"); }

void *RXI_spl_obi_changed_xform(RX_OBI *) {
  trace("RXI_spl_obi_changed_xform");
  return nullptr;
}

int RXI_spl_obd_copy(RX_OBD *, RX_OBD *) { return trace("RXI_spl_obd_copy"); }

int RXI_spl_obi_copy(RX_OBI *, RX_OBI *) { return trace("RXI_spl_obi_copy"); }

int RXI_spl_obd_detach_child(RX_OBD *) { return trace("RXI_spl_obd_detach_child"); }

int RXI_spl_obi_detach_child(RX_OBI *) { return trace("RXI_spl_obi_detach_child"); }

int RXI_spl_free_scene(RX_SCN *s) {
  // The block is the scene's: free it here rather than lose it.
  void *data = nullptr;
  RXI_scn_inq_user_data(s, &data);
  RXI_scn_set_user_data(s, nullptr);
  R_free(data);
  return trace("RXI_spl_free_scene");
}

int RXI_spl_free_obd(RX_OBD *obd) {
  if (RXP_obd_ok(obd)) {
    obd_mark_subtree(obd, 0);
    obd->spl_registered = 0;
  }
  return trace("RXI_spl_free_obd");
}

int RXI_spl_free_obi(RX_OBI *obi) {
  if (RXP_obi_ok(obi)) {
    obi_clear_subtree(obi);
    obi->spl_registered = 0;
  }
  return trace("RXI_spl_free_obi");
}

int RXI_spl_obi_instance(RX_OBD *obd, RX_OBI *obi) {
  fflush(stderr);
  char a[32], b[32];
  const char *dn = obd->name;
  const char *on = obi->name;
  if (!dn[0]) {
    snprintf(a, sizeof a, "0x%p", static_cast<void *>(obd));
    dn = a;
  }
  if (!on[0]) {
    snprintf(b, sizeof b, "0x%p", static_cast<void *>(obi));
    on = b;
  }
  printf("SPL: RXI_spl_obi_instance( \"%s\". \"%s\" ) ;\n", dn, on);
  fflush(stdout);
  return 0;
}

int RXI_spl_scene_process(void *channel) {
  RX_SCN *s = nullptr;
  if (spl.channel_scene) spl.channel_scene(channel, &s);
  return trace("RXI_spl_scene_process");
}

int RXI_spl_scn_object_add(RX_SCN *s, RX_OBI *) {
  if (!RXP_scn_ok(s)) return -1;
  if (spl.managed_in_scenes == 0) {
    if (RXI_scn_set_user_data(s, R_calloc(1, 4)) != 0) return -1;
  }
  spl.managed_in_scenes++;
  return trace("RXI_spl_scn_object_add");
}

int RXI_spl_scn_object_remove(RX_SCN *s, RX_OBI *) {
  if (spl.managed_in_scenes <= 0) return -1;
  spl.managed_in_scenes--;
  if (spl.managed_in_scenes == 0) {
    // The block lives on the scene that got it, which need not be this one.
    RX_SCN *t = nullptr;
    for (RX_scn_inq_first(&t); t; RX_scn_inq_next(t, &t)) {
      void *data = nullptr;
      RXI_scn_inq_user_data(t, &data);
      if (data) {
        RXI_scn_set_user_data(t, nullptr);
        R_free(data);
      }
    }
  }
  (void)s;
  return trace("RXI_spl_scn_object_remove");
}

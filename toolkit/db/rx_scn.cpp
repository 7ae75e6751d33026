// Scenes: ordered lists of instances (by sort class, then sort rank, stable
// among equal keys), lights and fog, and the list of all scenes.

#include "rx_db_local.h"

namespace {

struct ScnState {
  RX_SCN *first, *last;
  RX_SCNNode *free_nodes;
  RX_LightValidFn light_valid;
};

ScnState scn;

RX_SCNNode *node_take() {
  RX_SCNNode *n = scn.free_nodes;
  if (n) {
    scn.free_nodes = n->next;
    memset(n, 0, sizeof *n);
    return n;
  }
  return static_cast<RX_SCNNode *>(R_calloc(1, sizeof(RX_SCNNode)));
}

// A node's instance is the one it was added with: the instance is taken out
// of every scene before it is freed, and the id makes sure of it.
bool node_holds(const RX_SCNNode *n, const RX_OBI *obi) {
  return n->instance == obi && RXP_obi_ok(obi) && obi->id == n->instance_id;
}

void insert_ordered(RX_SCN *s, RX_SCNNode *node, const RX_OBI *obi) {
  RX_SCNNode *stop = s->last;
  for (; stop; stop = stop->prev) {
    const RX_OBI *o = stop->instance;
    if (o->sort_class < obi->sort_class ||
        (o->sort_class == obi->sort_class && o->sort_rank <= obi->sort_rank))
      break;
  }
  node->prev = stop;
  node->next = stop ? stop->next : s->first;
  if (node->prev)
    node->prev->next = node;
  else
    s->first = node;
  if (node->next)
    node->next->prev = node;
  else
    s->last = node;
}

// Light nodes whose light has been freed are dropped when the list changes,
// so that a new light at the same address is not refused as present.
void drop_stale_lights(RX_SCN *s) {
  for (RX_SCNLight *l = s->light_first; l;) {
    RX_SCNLight *next = l->next;
    if (!RXI_scn_light_inq(l)) {
      if (l->prev)
        l->prev->next = l->next;
      else
        s->light_first = l->next;
      if (l->next)
        l->next->prev = l->prev;
      else
        s->light_last = l->prev;
      R_free(l);
    }
    l = next;
  }
}

}  // namespace

// Start-up: the scene list is emptied. Scenes left by an earlier run of the
// toolkit are freed rather than dropped, so that no listed record outlives it.
int RXI_scn_init() {
  while (scn.first) RX_scn_free(scn.first);
  scn.first = scn.last = nullptr;
  return 0;
}

int RXI_scn_set_light_validator(RX_LightValidFn fn) {
  scn.light_valid = fn;
  return 0;
}

int RX_scn_create(RX_SCN **out) {
  RX_SCN *s = static_cast<RX_SCN *>(RXI_rec_make(nullptr, sizeof(RX_SCN), 0, RX_TAG_SCN));
  s->prev = scn.last;
  if (scn.last)
    scn.last->next = s;
  else
    scn.first = s;
  scn.last = s;
  if (out) *out = s;
  return 0;
}

int RX_scn_free(RX_SCN *s) {
  if (!RXP_scn_ok(s)) return -1;
  int rc = 0;
  if (s->spl_data) {
    if (RXI_spl_free_scene(s) != 0) rc = -1;
    s->spl_data = nullptr;
  }
  if (RXI_scn_remove_all(s) != 0) rc = -1;
  while (s->light_first) {
    RX_SCNLight *l = s->light_first;
    s->light_first = l->next;
    R_free(l);
  }
  if (s->prev)
    s->prev->next = s->next;
  else
    scn.first = s->next;
  if (s->next)
    s->next->prev = s->prev;
  else
    scn.last = s->prev;
  RXI_rec_retire(s, nullptr, 0);
  return rc;
}

int RXI_scn_free_all() {
  int rc = 0;
  while (scn.first)
    if (RX_scn_free(scn.first) != 0) rc = -1;
  RXP_scn_nodes_release();
  return rc;
}

int RX_scn_add_object(RX_SCN *s, RX_OBI *obi) {
  if (!RXP_scn_ok(s) || !RX_obi_is_valid(obi)) return -1;
  for (RX_SCNNode *n = s->first; n; n = n->next)
    if (node_holds(n, obi)) return -1;
  RX_SCNNode *node = node_take();
  node->instance = obi;
  node->instance_id = obi->id;
  obi->scene_count++;
  insert_ordered(s, node, obi);
  if (obi->spl_managed == 1) {
    node->managed = 1;
    if (RXI_spl_scn_object_add(s, obi) != 0) return -1;
  }
  return 0;
}

int RX_scn_add_light(RX_SCN *s, void *light) {
  if (!light || (scn.light_valid && !scn.light_valid(light)) || !RXP_scn_ok(s)) return -1;
  drop_stale_lights(s);
  for (RX_SCNLight *l = s->light_first; l; l = l->next)
    if (l->light == light) return -1;
  RX_SCNLight *l = static_cast<RX_SCNLight *>(R_calloc(1, sizeof(RX_SCNLight)));
  l->light = light;
  l->light_id = RXI_rec_registered_id(light);
  l->prev = s->light_last;
  if (s->light_last)
    s->light_last->next = l;
  else
    s->light_first = l;
  s->light_last = l;
  return 0;
}

int RX_scn_set_fog(RX_SCN *s, void *fog) {
  if (!RXP_scn_ok(s)) return -1;
  s->fog = fog;
  s->fog_id = fog ? RXI_rec_registered_id(fog) : 0;
  return 0;
}

int RX_scn_inq_fog(RX_SCN *s, void **fog) {
  if (fog) *fog = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  // A fog freed since it was set is absent, even when a new record has
  // taken its address.
  if (fog && s->fog && RXI_rec_registered_id(s->fog) == s->fog_id) *fog = s->fog;
  return 0;
}

int RX_scn_set_name(RX_SCN *s, const char *name) {
  if (!RXP_scn_ok(s)) return -1;
  RXI_rec_set_name(s->name, name);
  return 0;
}

int RX_scn_inq_name(RX_SCN *s, char *name) {
  if (!RXP_scn_ok(s)) {
    if (name) name[0] = '\0';
    return -1;
  }
  RXI_rec_inq_name(s->name, name);
  return 0;
}

int RXI_scn_set_user_data(RX_SCN *s, void *data) {
  if (!RXP_scn_ok(s)) return -1;
  s->spl_data = data;
  return 0;
}

int RXI_scn_inq_user_data(RX_SCN *s, void **data) {
  if (data) *data = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  if (data) *data = s->spl_data;
  return 0;
}

int RX_scn_inq_first(RX_SCN **out) {
  if (out) *out = scn.first;
  return 0;
}

int RX_scn_inq_next(RX_SCN *s, RX_SCN **out) {
  if (out) *out = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  if (out) *out = s->next;
  return 0;
}

int RX_scn_inq_first_node(RX_SCN *s, RX_SCNNode **out) {
  if (out) *out = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  if (out) *out = s->first;
  return 0;
}

int RX_scn_inq_light_list(RX_SCN *s, RX_SCNLight **out) {
  if (out) *out = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  if (out) *out = s->light_first;
  return 0;
}

void *RXI_scn_light_inq(const RX_SCNLight *node) {
  if (!node || !node->light) return nullptr;
  // Lights are freed to the heap: the id the registry gives the address now
  // tells whether it is still the light that was added.
  return RXI_rec_registered_id(node->light) == node->light_id ? node->light : nullptr;
}

int RX_scn_inq_first_object(RX_SCN *s, RX_OBI **out) {
  if (out) *out = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  if (out && s->first) *out = s->first->instance;
  return 0;
}

int RX_scn_inq_next_object(RX_SCN *s, RX_OBI *obi, RX_OBI **out) {
  if (out) *out = nullptr;
  if (!RXP_scn_ok(s)) return -1;
  for (RX_SCNNode *n = s->first; n; n = n->next) {
    if (node_holds(n, obi)) {
      if (out && n->next) *out = n->next->instance;
      break;
    }
  }
  return 0;
}

int RXI_scn_contains(RX_SCN *s, RX_OBI *obi, int *flag) {
  if (flag) *flag = 0;
  if (!RXP_scn_ok(s) || !obi) return -1;
  for (RX_SCNNode *n = s->first; n; n = n->next) {
    if (node_holds(n, obi)) {
      if (flag) *flag = 1;
      break;
    }
  }
  return 0;
}

int RXI_scn_add_to_scenes_of(RX_OBI *obi, RX_OBI *other) {
  if (!RX_obi_is_valid(obi) || !RX_obi_is_valid(other)) return -1;
  int rc = 0;
  for (RX_SCN *s = scn.first; s; s = s->next) {
    int in = 0;
    RXI_scn_contains(s, obi, &in);
    if (in && RX_scn_add_object(s, other) != 0) rc = -1;
  }
  return rc;
}

// ---------------------------------------------------------------------------
// Node removal
// ---------------------------------------------------------------------------

int RXI_scn_remove_node(RX_SCN *s, RX_SCNNode *node) {
  if (!RXP_scn_ok(s) || !node) return -1;
  RX_OBI *obi = node->instance;
  bool live = RXP_obi_ok(obi) && obi->id == node->instance_id;
  // The remove hook pairs with the add hook run for this node, whatever the
  // instance's mark says now (freeing clears the mark before the removal).
  if (node->managed == 1 && RXI_spl_scn_object_remove(s, obi) != 0) return -1;
  if (s->walk_next == node) s->walk_next = node->next;
  if (node->prev)
    node->prev->next = node->next;
  else
    s->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    s->last = node->prev;
  if (live && obi->scene_count > 0) obi->scene_count--;
  node->instance = nullptr;
  node->prev = nullptr;
  node->next = scn.free_nodes;
  scn.free_nodes = node;
  return 0;
}

int RXI_scn_remove_instance(RX_OBI *obi) {
  if (!obi) return -1;
  int rc = 0;
  for (RX_SCN *s = scn.first; s; s = s->next) {
    for (RX_SCNNode *n = s->first; n;) {
      RX_SCNNode *next = n->next;
      if (n->instance == obi && RXI_scn_remove_node(s, n) != 0) rc = -1;
      n = next;
    }
  }
  return rc;
}

int RXI_scn_remove_all(RX_SCN *s) {
  if (!RXP_scn_ok(s)) return -1;
  int rc = 0;
  for (RX_SCNNode *n = s->first; n;) {
    RX_SCNNode *next = n->next;
    if (RXI_scn_remove_node(s, n) != 0) rc = -1;
    n = next;
  }
  return rc;
}

void RXP_scn_nodes_release() {
  while (scn.free_nodes) {
    RX_SCNNode *n = scn.free_nodes;
    scn.free_nodes = n->next;
    R_free(n);
  }
}

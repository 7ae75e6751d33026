// Object instances: instancing definition trees, the instance tree with
// attach and detach, lookup, freeing and copying.

#include "rx_db_local.h"

// Builds trees of live instances from definition trees and looks after them until they are freed.
// Instancing a definition or copying an instance makes the nodes recursively, links children in
// their source order and then enters the top node in the root list of rxp_obi, which also holds
// the free list of records. Between calls an instance is meant to have either a parent or a root
// node, not both. Attach, detach and free keep to that while they also update the callback list,
// the scenes and the ancestors' counts, so the tree leaves the callback list before its links
// change and enters it again afterwards.
RXP_ObiState rxp_obi;

namespace {

constexpr size_t OBI_LINK = offsetof(RX_OBI, next);

RX_OBI *obi_make() {
  RX_OBI *o = static_cast<RX_OBI *>(
      RXI_rec_make(&rxp_obi.free_list, sizeof(RX_OBI), OBI_LINK, RX_TAG_OBI));
  // These defaults matter for fields that fill_from leaves alone, such as state and fade;
  // draw_state is replaced there by the definition's value. copy_down overwrites them all with the
  // source's.
  o->state = 1;
  o->draw_state = 1;
  o->fade = 1.0f;
  o->matrix_dirty = 1;
  return o;
}

// The instance's own block from the definition's: a sized block is the
// instance's own copy (zeros when the definition has none), an unsized one
// is shared and stays the caller's.
void take_block(int32_t src_size, void *src, int32_t *size, void **block, int32_t *external) {
  *size = src_size;
  if (src_size > 0) {
    *block = R_calloc(1, size_t(src_size));
    // The block starts as zeros, so a size of 16 with no source gives the instance 16 zero bytes
    // of its own.
    if (src) memcpy(*block, src, size_t(src_size));
    *external = 0;
  } else if (src) {
    *block = src;
    *external = 1;
  }
}

// Works out the flag from the instance's own template fields, so fill_from must have copied those
// first. Any offset in x or z rules it out in every mode.
int shared_template_flag(const RX_OBI *o) {
  if (!rxp_obd.template_fast || o->shared_template_off) return 0;
  if (o->template_position[0] != 0.0f || o->template_position[2] != 0.0f) return 0;
  const float *ua = o->template_unit_axis;
  // Mode 1 accepts an axis close to plus or minus y and ignores the y offset. A unit axis of (0,
  // -0.98, 0.005) passes, while (0.02, 0.99, 0) fails because 0.02 is above 0.01. The other modes
  // skip the axis test but need a y offset of exactly zero.
  if (o->template_mode == 1)
    return (ua[1] > 0.97f || ua[1] < -0.97f) && ua[0] >= -0.01f && ua[0] <= 0.01f &&
           ua[2] >= -0.01f && ua[2] <= 0.01f;
  return o->template_position[1] == 0.0f;
}

// Copies the definition's settings into a fresh record. Children, links and list membership are
// left to instance_down and make_root.
void fill_from(RX_OBI *o, RX_OBD *d) {
  memcpy(o->name, d->name, sizeof o->name);
  o->definition = d;
  // The id is kept beside the pointer so that RX_obi_inq_definition can tell when the definition's
  // record has been freed or reused.
  o->definition_id = d->id;
  o->callback = d->update_cb;
  o->pre_draw_cb = d->pre_draw_cb;
  o->post_draw_cb = d->post_draw_cb;
  take_block(d->user_data_size, d->user_data, &o->user_data_size, &o->user_data,
             &o->user_data_external);
  if (d->cb_data && RXI_cbd_is_list(d->cb_data)) {
    // Each instance runs its own callbacks: paths get their own clocks.
    o->cb_data = RXI_cbd_clone(static_cast<RX_CBD_REC *>(d->cb_data));
    // The size is that of the cloned list record, not the definition's cb_data_size. The list flag
    // must go with it, since release and duplication are both handed that flag to choose how to
    // treat the block.
    o->cb_data_size = int32_t(sizeof(RX_CBD_REC));
    o->cb_data_external = 0;
    o->cb_data_is_list = 1;
  } else {
    take_block(d->cb_data_size, d->cb_data, &o->cb_data_size, &o->cb_data, &o->cb_data_external);
  }
  o->stack = d->stack;
  // The stack pointer is shared with the definition, so the instance takes its own reference;
  // release_record gives it back. The override stack follows the same rule.
  RXP_dls_ref(o->stack);
  if (d->extra.count > 0) RXP_dls_array_fill(&o->extra, d->stack, &d->extra);
  o->override_stack = d->override_stack;
  RXP_dls_ref(o->override_stack);
  o->draw_state = d->draw_state;
  o->sort_class = d->sort_class;
  o->sort_rank = d->sort_rank;
  memcpy(o->bound.own_box, d->bound.own_box, sizeof o->bound.own_box);
  o->bound.own_state = d->bound.own_state;
  // Only the definition's own box is taken over. The combined bound starts empty and dirty, so it
  // has to be worked out for this instance.
  o->bound.state = RX_BOUND_EMPTY;
  o->bound.dirty = 1;
  memcpy(o->bound.lod_center, d->bound.lod_center, sizeof o->bound.lod_center);
  o->bound.lod_center_auto = d->bound.lod_center_auto;
  o->lod_group = d->lod_group;
  o->place = d->place;
  o->draw_word = d->draw_word;
  memcpy(o->origin_offset, d->origin_offset, sizeof o->origin_offset);
  o->origin_offset_set = d->origin_offset_set;
  o->draw_all_children = d->draw_all_children;
  o->lod_state = d->lod_state;
  o->lod_near = d->lod_near;
  o->lod_far = d->lod_far;
  o->lod_adapt = d->lod_adapt;
  o->lod_adapt_rate = d->lod_adapt_rate;
  o->lod_adapt_min = d->lod_adapt_min;
  o->lod_adapt_factor = 1.0f;
  o->bound_auto_update = d->bound_auto_update;
  o->alpha_state = d->alpha_state;
  o->alpha_method = d->alpha_method;
  o->alpha_value = d->alpha_value;
  o->deferred = d->deferred;
  o->template_mode = d->template_mode;
  memcpy(o->template_axis, d->template_axis, sizeof o->template_axis);
  memcpy(o->template_unit_axis, d->template_unit_axis, sizeof o->template_unit_axis);
  memcpy(o->template_position, d->template_position, sizeof o->template_position);
  o->shared_template_off = d->shared_template_off;
  o->shared_template_use = 0;
  // This has to follow the template copies above, because the helper reads them from the instance
  // and not from the definition.
  o->shared_template_flag = shared_template_flag(o);
  memcpy(o->own_counts, d->own_counts, sizeof o->own_counts);
  // The totals are taken over whole, which is why instance_down links children without calling
  // RXP_obi_counts_up; adding them again would count the children twice.
  memcpy(o->total_counts, d->total_counts, sizeof o->total_counts);
  o->surface = d->surface;
  o->user_tag = d->user_tag;
  o->scale_factor = d->scale_factor;
  o->instance_copy_hook = d->instance_copy_hook;
  o->instance_free_hook = d->instance_free_hook;
  o->identity = RXP_place_is_identity(&d->place);
  o->matrix_dirty = 1;
  RXP_data_copy(&o->data, &d->data);
  o->comment = RXP_strdup(d->comment);
  RXP_masks_copy(&o->switch_count, &o->switch_words, &o->switch_masks, d->switch_count,
                 d->switch_words, d->switch_masks);
  o->switch_index = d->switch_index;
  o->spl_managed = d->spl_managed;
}

// Appends at the tail, so children keep the order in which they are linked. The child's old parent
// and sibling links are overwritten, so it must already be out of any other tree.
void link_last_child(RX_OBI *parent, RX_OBI *child) {
  child->parent = parent;
  child->next = nullptr;
  child->prev = parent->last_child;
  if (parent->last_child)
    parent->last_child->next = child;
  else
    parent->child = child;
  parent->last_child = child;
}

// Repairs both ends of the parent's list before the neighbours. For a sole child, next and prev
// are null, so the parent's child and last_child both become null. Counts, dirty marks and the
// root list are left to the caller.
void unlink_from_parent(RX_OBI *o) {
  RX_OBI *p = o->parent;
  if (p) {
    if (p->child == o) p->child = o->next;
    if (p->last_child == o) p->last_child = o->prev;
  }
  if (o->prev) o->prev->next = o->next;
  if (o->next) o->next->prev = o->prev;
  o->next = o->prev = o->parent = nullptr;
}

RX_OBI *instance_down(RX_OBD *d, RX_OBI *parent) {
  RX_OBI *o = obi_make();
  fill_from(o, d);
  // The parent is set before the children are built, so hooks running further down can already
  // walk up to the top. The node joins its parent's child list only after this call returns.
  o->parent = parent;
  for (RX_OBD *c = d->child; c; c = c->next) link_last_child(o, instance_down(c, o));
  // The hook runs once the whole subtree below the node exists, so children's hooks run before
  // their parent's.
  if (d->instance_hook) d->instance_hook(d, o);
  return o;
}

// Gives back what the record owns or holds a reference to; links, scenes and the root list must
// have been dealt with before. Retiring comes last because the steps above still read the record.
void release_record(RX_OBI *o) {
  RXP_data_free(&o->data);
  RXP_cbl_leave(o);
  R_free(o->comment);
  o->comment = nullptr;
  R_free(o->switch_masks);
  o->switch_masks = nullptr;
  RXP_dls_release(o->stack);
  o->stack = nullptr;
  RXP_dls_array_release(&o->extra);
  RXP_dls_release(o->override_stack);
  o->override_stack = nullptr;
  RXP_cbdata_release(&o->cb_data_size, &o->cb_data, &o->cb_data_external, &o->cb_data_is_list);
  RXP_block_release(&o->user_data_size, &o->user_data, &o->user_data_external);
  RXI_rec_retire(o, &rxp_obi.free_list, OBI_LINK);
}

// Frees a node and all below it. The top call passes false so that the siblings of the freed
// instance survive; the recursive call passes true to take the whole child list.
void free_down(RX_OBI *o, bool with_siblings) {
  while (o) {
    // The sibling is read first, because unlinking clears next and the record is retired before
    // the loop moves on.
    RX_OBI *sibling = with_siblings ? o->next : nullptr;
    // The free hook runs while the children are still in place, so a parent's hook runs before
    // those of its children, the reverse of instancing.
    if (o->instance_free_hook) o->instance_free_hook(o);
    free_down(o->child, true);
    // The two tests are equal when the node has both a parent and a root node, or neither. That is
    // only reported; the steps below handle each link on its own.
    if ((o->parent != nullptr) == (o->root_node != nullptr))
      R_msg_print(stderr, R_MSG_SEV_WARNING, 0, "obi_free_down_next: inconsistent parenting\n");
    // Children may have been added to scenes too: no node may outlive its
    // instance.
    if (o->scene_count > 0) RXI_scn_remove_instance(o);
    if (o->root_node) RXP_root_remove(&rxp_obi.roots, &o->root_node);
    if (o->parent) unlink_from_parent(o);
    release_record(o);
    o = sibling;
  }
}

// Duplicates a subtree by copying each record bytewise and then replacing whatever must not be
// shared. A new pointer field that the record owns needs its own step here, or two instances would
// free the same memory.
RX_OBI *copy_down(RX_OBI *src) {
  RX_OBI *c = obi_make();
  // The bytewise copy also overwrites the new record's id with the source's, so the id is saved
  // and put back before the record is registered.
  uint32_t id = c->id;
  memcpy(c, src, sizeof *c);
  c->id = id;
  RXI_rec_register(c);
  // These still point into the source's tree and lists. Clearing them keeps the copy from
  // unlinking the source's neighbours, and make_root later enters the top node afresh.
  c->next = c->prev = c->child = c->last_child = c->parent = nullptr;
  c->root_node = nullptr;
  c->cb_prev = c->cb_next = nullptr;
  c->cb_listed = 0;
  c->scene_count = 0;
  RXP_dls_ref(c->stack);
  RXP_dls_ref(c->override_stack);
  // The array is emptied before it is filled, since the copied bytes still refer to the source's
  // storage. The data buffers below are handled alike.
  c->extra = RX_DLSArray{};
  if (src->extra.count > 0) RXP_dls_array_fill(&c->extra, src->stack, &src->extra);
  c->data = RX_DataBufArray{};
  RXP_data_copy(&c->data, &src->data);
  c->comment = RXP_strdup(src->comment);
  RXP_masks_copy(&c->switch_count, &c->switch_words, &c->switch_masks, src->switch_count,
                 src->switch_words, src->switch_masks);
  // Toolkit-owned blocks are duplicated, a callback list is cloned, and
  // caller-owned blocks stay shared.
  if (!c->cb_data_external) {
    RXP_block_dup(&c->cb_data_size, &c->cb_data, &c->cb_data_external, &c->cb_data_is_list);
  }
  if (!c->user_data_external) {
    // User data has no list flag in the record, so a local zero has it duplicated as a plain
    // block.
    int32_t not_list = 0;
    RXP_block_dup(&c->user_data_size, &c->user_data, &c->user_data_external, &not_list);
  }
  for (RX_OBI *s = src->child; s; s = s->next) link_last_child(c, copy_down(s));
  if (c->instance_copy_hook) c->instance_copy_hook(src, c);
  return c;
}

// Walks up from the node, and counts a node as part of its own subtree. RX_obi_attach_child relies
// on this to refuse a cycle as well as attaching an instance to itself.
bool in_subtree(const RX_OBI *node, const RX_OBI *root) {
  for (const RX_OBI *p = node; p; p = p->parent)
    if (p == root) return true;
  return false;
}

RX_OBI *root_of(RX_OBI *o) {
  while (o->parent) o = o->parent;
  return o;
}

void make_root(RX_OBI *o) {
  RXP_root_add(&rxp_obi.roots, o, &o->root_node);
  RXP_cbl_enter_tree(o);
}

}  // namespace

// ---------------------------------------------------------------------------
// Instancing
// ---------------------------------------------------------------------------

int RX_obi_instance(RX_OBD *obd, RX_OBI **out) {
  if (out) *out = nullptr;
  obd = RXP_obd_get(obd);
  if (!obd) return -1;
  RX_OBI *o = instance_down(obd, nullptr);
  make_root(o);
  // Spatial logic is told only after the instance is a root with all its children. The output is
  // set after this step, so it stays null when the step fails.
  if (o->spl_managed == 1 && RXI_spl_obi_instance(obd, o) != 0) return -1;
  if (out) *out = o;
  return 0;
}

int RX_obi_instance_by_name(const char *path, RX_OBI **out) {
  if (out) *out = nullptr;
  RX_OBD *d = nullptr;
  if (RX_obd_inq_by_name(path, &d) != 0 || !d) return -1;
  return RX_obi_instance(d, out);
}

// ---------------------------------------------------------------------------
// Tree
// ---------------------------------------------------------------------------

int RX_obi_attach_child(RX_OBI *parent, RX_OBI *child) {
  // A child that still has a parent is refused, so moving it between parents takes RX_obi_detach
  // first.
  if (!RXP_obi_ok(child) || child->parent) return -1;
  // With no parent given, a root is taken out of its scenes and entered in the root list again; an
  // instance without a root node is refused.
  if (!parent) {
    if (!child->root_node) return -1;
    RXI_scn_remove_instance(child);
    RXP_cbl_leave_tree(child);
    RXP_root_remove(&rxp_obi.roots, &child->root_node);
    make_root(child);
    return 0;
  }
  if (!RXP_obi_ok(parent) || in_subtree(parent, child)) return -1;
  // From here on the child is drawn and called through its parent, so it gives up its scenes and
  // root node. The callback list is left before linking and entered after it, when the new
  // ancestors are in place.
  RXI_scn_remove_instance(child);
  RXP_cbl_leave_tree(child);
  RXP_root_remove(&rxp_obi.roots, &child->root_node);
  link_last_child(parent, child);
  RXP_cbl_enter_tree(child);
  RXP_obi_mark_dirty(parent);
  // The child's totals already cover its subtree, so they are added once to the parent and each
  // ancestor, for kinds 1 to 9.
  RXP_obi_counts_up(parent, child->total_counts, 1, 9, 1);
  if (parent->spl_managed == 1 && child->spl_managed == 1)
    if (RXI_spl_obi_attach_child(parent, child) != 0) return -1;
  return 0;
}

int RX_obi_detach(RX_OBI *obi) {
  if (!RXP_obi_ok(obi)) return -1;
  // An instance that is already a root is only entered again in the callback and root lists; its
  // transform and scenes stay as they are.
  if (!obi->parent) {
    RXP_cbl_leave_tree(obi);
    RXP_root_remove(&rxp_obi.roots, &obi->root_node);
    make_root(obi);
    return 0;
  }
  float scale[3], rotation[3], position[3];
  // The world transform, the old root and the parent are all read before unlinking. Afterwards the
  // ancestors can no longer be reached from the instance, and root_of would return the instance
  // itself.
  RX_obi_inq_world_transform(obi, scale, rotation, position);
  RX_OBI *old_root = root_of(obi);
  RX_OBI *parent = obi->parent;
  RXP_cbl_leave_tree(obi);
  unlink_from_parent(obi);
  RXP_obi_mark_dirty(parent);
  RXP_obi_counts_up(parent, obi->total_counts, 1, 9, -1);
  make_root(obi);
  // A root has no parent transform above it, so storing the world values as its own keeps it where
  // it was.
  RX_obi_set_position(obi, position[0], position[1], position[2]);
  RX_obi_set_rotation(obi, rotation[0], rotation[1], rotation[2]);
  RX_obi_set_scale(obi, scale[0], scale[1], scale[2]);
  // The instance was shown through its old root, so it joins that root's scenes to remain visible.
  RXI_scn_add_to_scenes_of(old_root, obi);
  if (obi->spl_managed == 1 && RXI_spl_obi_detach_child(obi) != 0) return -1;
  return 0;
}

namespace {

// Reads one tree link chosen by a member pointer. A null link still returns 0, so callers tell the
// end of a list by the output and not by the return value.
int inq_link(RX_OBI *obi, RX_OBI **out, RX_OBI *RX_OBI::*field) {
  if (out) *out = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  if (out) *out = obi->*field;
  return 0;
}

}  // namespace

int RX_obi_inq_parent(RX_OBI *obi, RX_OBI **out) { return inq_link(obi, out, &RX_OBI::parent); }
int RX_obi_inq_child(RX_OBI *obi, RX_OBI **out) { return inq_link(obi, out, &RX_OBI::child); }
int RX_obi_inq_sibling(RX_OBI *obi, RX_OBI **out) { return inq_link(obi, out, &RX_OBI::next); }

int RX_obi_inq_root(RX_OBI *obi, RX_OBI **out) {
  if (out) *out = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  if (out) *out = root_of(obi);
  return 0;
}

int RX_obi_inq_definition(RX_OBI *obi, RX_OBD **out) {
  if (out) *out = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  // Definitions are recycled: a freed one, or a new one in its record, is
  // not this instance's definition any more.
  RX_OBD *d = obi->definition;
  if (!RXP_obd_ok(d) || d->id != obi->definition_id) return -1;
  if (out) *out = d;
  return 0;
}

int RX_obi_inq_first(RX_OBI **out) {
  if (out)
    *out = rxp_obi.roots.first ? static_cast<RX_OBI *>(rxp_obi.roots.first->record) : nullptr;
  return 0;
}

// Steps along the root list, not among siblings. The last root and an instance with a parent both
// give null with a return of 0.
int RX_obi_inq_next(RX_OBI *obi, RX_OBI **out) {
  if (out) *out = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  if (out && obi->root_node && obi->root_node->next)
    *out = static_cast<RX_OBI *>(obi->root_node->next->record);
  return 0;
}

int RX_obi_inq_by_name(const char *path, RX_OBI **out) {
  if (out) *out = nullptr;
  return RXP_path_lookup_roots(rxp_obi.roots, path, out);
}

int RX_obi_find_child(RX_OBI *obi, const char *path, RX_OBI **out) {
  if (out) *out = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  return RXP_path_lookup_child(obi, path, out);
}

// ---------------------------------------------------------------------------
// Freeing and copying
// ---------------------------------------------------------------------------

int RX_obi_free(RX_OBI *obi) {
  if (!RXP_obi_ok(obi)) return -1;
  int rc = 0;
  if (obi->spl_registered == 1 && RXI_spl_free_obi(obi) != 0) rc = -1;
  if (obi->parent) {
    // The ancestors are corrected first, while the parent link and the totals still exist;
    // free_down unlinks the instance and retires its record.
    RXP_obi_counts_up(obi->parent, obi->total_counts, 1, 9, -1);
    RXP_obi_mark_dirty(obi->parent);
  }
  free_down(obi, false);
  // A failure in spatial logic is passed on in the result, but the instance is freed all the same.
  return rc;
}

// Takes the first root again on each turn instead of stepping along the list, because freeing a
// tree removes its node and hooks may change the list.
int RXI_obi_free_all() {
  while (rxp_obi.roots.first) {
    RX_OBI *o = static_cast<RX_OBI *>(rxp_obi.roots.first->record);
    // A root node whose record is no longer live is dropped alone; RX_obi_free would refuse it and
    // the loop would not end.
    if (!RXP_obi_ok(o)) {
      RX_RootNode *n = rxp_obi.roots.first;
      RXP_root_remove(&rxp_obi.roots, &n);
      continue;
    }
    RX_obi_free(o);
  }
  return 0;
}

// The copy becomes a root even when the source has a parent, and belongs to no scene. Unlike
// RX_obi_instance, the output is set before spatial logic is told, so the caller has the copy even
// when -1 is returned.
int RX_obi_copy(RX_OBI *obi, RX_OBI **out) {
  if (out) *out = nullptr;
  if (!RXP_obi_ok(obi)) return -1;
  RX_OBI *c = copy_down(obi);
  make_root(c);
  if (out) *out = c;
  if (c->spl_managed == 1 && RXI_spl_obi_copy(obi, c) != 0) return -1;
  return 0;
}

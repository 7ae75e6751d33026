// Callback nodes and callback lists: several per-frame callbacks on one
// definition, run by a dispatcher in priority order. Instances made from
// such a definition get their own list, with their own path copies.

#include "rx_db_local.h"
#include "rx_pat_local.h"

namespace {

bool cbn_ok(const RX_CBN_REC *n) { return RXI_rec_is_live(n, RX_TAG_CBN) != 0; }

int is_path(const void *data) {
  int flag = 0;
  RXU_pat_inq_is_path(data, &flag);
  return flag;
}

}  // namespace

int RX_CBN(RX_CBN_REC **out) {
  RX_CBN_REC *n = static_cast<RX_CBN_REC *>(RXI_rec_make(nullptr, sizeof(RX_CBN_REC), 0, RX_TAG_CBN));
  if (out) *out = n;
  return 0;
}

int RXI_cbn_set_callback(RX_CBN_REC *node, RX_CbnFn fn) {
  if (!cbn_ok(node)) return -1;
  node->callback = fn;
  return 0;
}

int RXI_cbn_set_data(RX_CBN_REC *node, int size, void *data) {
  if (!cbn_ok(node)) return -1;
  node->data_size = size;
  node->data = data;
  return 0;
}

int RXI_cbn_set_priority(RX_CBN_REC *node, int priority) {
  if (!cbn_ok(node)) return -1;
  node->priority = priority;
  return 0;
}

int RX_CBD(RX_CBD_REC **out) {
  RX_CBD_REC *l = static_cast<RX_CBD_REC *>(RXI_rec_make(nullptr, sizeof(RX_CBD_REC), 0, RX_TAG_CBD));
  if (out) *out = l;
  return 0;
}

int RXI_cbd_is_list(const void *pointer) { return RXI_rec_is_live(pointer, RX_TAG_CBD); }

int RXI_cbd_insert(RX_CBD_REC *list, RX_CBN_REC *node) {
  if (!RXI_cbd_is_list(list) || !cbn_ok(node)) return -1;
  // Ascending priority; a node goes after every node of equal or lower
  // priority.
  RX_CBN_REC *after = list->last;
  while (after && after->priority > node->priority) after = after->prev;
  node->prev = after;
  node->next = after ? after->next : list->first;
  if (node->prev)
    node->prev->next = node;
  else
    list->first = node;
  if (node->next)
    node->next->prev = node;
  else
    list->last = node;
  return 0;
}

int RXI_cbn_attach(RX_OBD *obd, RX_CBN_REC *node) {
  obd = RXP_obd_get(obd);
  if (!obd || !cbn_ok(node)) return -1;
  int size = 0;
  void *data = nullptr;
  RX_obd_inq_user_data(obd, &size, &data);
  if (RXI_cbd_is_list(data)) return RXI_cbd_insert(static_cast<RX_CBD_REC *>(data), node);
  RX_CBD_REC *list = nullptr;
  RX_CBD(&list);
  RX_ObiCallbackFn old = nullptr;
  RX_obd_inq_update_callback(obd, &old);
  if (size > 0 || old) {
    // The definition's existing callback and block keep running, first
    // (a callback without a block too).
    RX_CBN_REC *wrap = nullptr;
    RX_CBN(&wrap);
    wrap->obi_callback = old;
    wrap->data_size = size;
    // The list takes the block over: detach it from the definition without
    // freeing it.
    wrap->data = data;
    if (!obd->cb_data_external) {
      wrap->data_kind = RX_CBN_DATA_OWNED;
      obd->cb_data = nullptr;
      obd->cb_data_size = 0;
    }
    RXI_cbd_insert(list, wrap);
  }
  RX_obd_set_user_data(obd, int(sizeof(RX_CBD_REC)), list);
  // The definition owns the list it was given here.
  obd->cb_data_external = 0;
  obd->cb_data_is_list = 1;
  RX_obd_set_update_callback(obd, RXI_cbd_dispatch_obi);
  return RXI_cbd_insert(list, node);
}

int RXI_cbd_dispatch(void *object, void *list) {
  if (!RXI_cbd_is_list(list)) return -1;
  RX_CBD_REC *l = static_cast<RX_CBD_REC *>(list);
  // A callback may free the object it runs for, and with it this list: the
  // ids taken now tell afterwards whether either is still the same record.
  const uint32_t list_id = RXI_rec_registered_id(l);
  const uint32_t object_id = object ? RXI_rec_registered_id(object) : 0;
  for (RX_CBN_REC *n = l->first; n;) {
    RX_CBN_REC *next = n->next;
    if (n->obi_callback)
      n->obi_callback(static_cast<RX_OBI *>(object), n->data);
    else if (n->callback)
      n->callback(object, n->data);
    if (RXI_rec_registered_id(l) != list_id || !RXI_cbd_is_list(l)) break;
    if (object_id && RXI_rec_registered_id(object) != object_id) break;
    if (next && !cbn_ok(next)) break;
    n = next;
  }
  return 0;
}

int RXI_cbd_dispatch_obi(RX_OBI *instance, void *list) { return RXI_cbd_dispatch(instance, list); }

int RXI_cbd_free(RX_CBD_REC *list) {
  if (!RXI_cbd_is_list(list)) return -1;
  for (RX_CBN_REC *n = list->first; n;) {
    RX_CBN_REC *next = n->next;
    // A path copy may already be gone with the path list at shutdown: the
    // registry tells.
    if (n->data_kind == RX_CBN_DATA_OWNED_PATH && is_path(n->data))
      RXI_pat_delete(static_cast<RX_PAT *>(n->data));
    else if (n->data_kind == RX_CBN_DATA_OWNED)
      R_free(n->data);
    RXI_rec_retire(n, nullptr, 0);
    n = next;
  }
  RXI_rec_retire(list, nullptr, 0);
  return 0;
}

RX_CBD_REC *RXI_cbd_clone(RX_CBD_REC *source) {
  RX_CBD_REC *list = nullptr;
  RX_CBD(&list);
  if (!RXI_cbd_is_list(source)) return list;
  for (RX_CBN_REC *s = source->first; s; s = s->next) {
    RX_CBN_REC *n = nullptr;
    RX_CBN(&n);
    if (is_path(s->data)) {
      RX_PAT *copy = nullptr;
      RXI_pat_copy(static_cast<RX_PAT *>(s->data), &copy);
      int size = 0;
      RXU_pat_inq_size(&size);
      n->callback = RXI_pat_update;
      n->data = copy;
      n->data_size = size;
      n->data_kind = RX_CBN_DATA_OWNED_PATH;
    } else {
      n->callback = s->callback;
      n->obi_callback = s->obi_callback;
      n->data_size = s->data_size;
      if (s->data_size > 0) {
        n->data = R_calloc(1, size_t(s->data_size));
        if (s->data) memcpy(n->data, s->data, size_t(s->data_size));
        n->data_kind = RX_CBN_DATA_OWNED;
      }
    }
    n->priority = s->priority;
    RXI_cbd_insert(list, n);
  }
  return list;
}

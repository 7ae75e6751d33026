// The per-frame callback list: every instance with a per-frame callback, in
// depth-first pre-order of the instance forest (roots in root-list order),
// walked once a frame. Callbacks may free, detach or make instances while
// the walk runs; the walk position moves on when its instance leaves.

#include "rx_db_local.h"

namespace {

// position is the instance whose callback runs. When it leaves the list,
// position becomes the instance after it (null: the walk is over) and moved
// is set, so the walk goes on from there. An instance that leaves and comes
// back during its own callback lands before that instance and does not run
// again this frame; neither does one entered at the end while the last
// instance's callback ran after that instance left.
struct CblState {
  RX_OBI *first, *last;
  RX_OBI *position;
  int moved;
};

CblState cbl;

// First listed instance in o's subtree, o itself included.
RX_OBI *first_listed_in(RX_OBI *o) {
  if (o->cb_listed) return o;
  for (RX_OBI *c = o->child; c; c = c->next)
    if (RX_OBI *r = first_listed_in(c)) return r;
  return nullptr;
}

// The listed instance that follows x in tree order: below x first, then in
// the subtrees of the later siblings of x and of each ancestor, then in the
// trees of the later roots.
RX_OBI *successor(RX_OBI *x) {
  for (RX_OBI *c = x->child; c; c = c->next)
    if (RX_OBI *r = first_listed_in(c)) return r;
  RX_OBI *top = x;
  for (RX_OBI *a = x; a; a = a->parent) {
    for (RX_OBI *s = a->next; s; s = s->next)
      if (RX_OBI *r = first_listed_in(s)) return r;
    top = a;
  }
  if (!top->root_node) return nullptr;
  for (RX_RootNode *n = top->root_node->next; n; n = n->next)
    if (RX_OBI *r = first_listed_in(static_cast<RX_OBI *>(n->record))) return r;
  return nullptr;
}

void insert_before(RX_OBI *x, RX_OBI *succ) {
  x->cb_listed = 1;
  x->cb_next = succ;
  x->cb_prev = succ ? succ->cb_prev : cbl.last;
  if (x->cb_prev)
    x->cb_prev->cb_next = x;
  else
    cbl.first = x;
  if (succ)
    succ->cb_prev = x;
  else
    cbl.last = x;
}

}  // namespace

void RXP_cbl_leave(RX_OBI *obi) {
  if (!obi->cb_listed) return;
  if (cbl.position == obi) {
    cbl.position = obi->cb_next;
    cbl.moved = 1;
  }
  if (obi->cb_prev)
    obi->cb_prev->cb_next = obi->cb_next;
  else
    cbl.first = obi->cb_next;
  if (obi->cb_next)
    obi->cb_next->cb_prev = obi->cb_prev;
  else
    cbl.last = obi->cb_prev;
  obi->cb_prev = obi->cb_next = nullptr;
  obi->cb_listed = 0;
}

void RXP_cbl_enter(RX_OBI *obi) {
  if (!obi->callback) return;
  RXP_cbl_leave(obi);
  // Only instances that belong to the forest can be placed in tree order.
  RX_OBI *top = obi;
  while (top->parent) top = top->parent;
  if (!top->root_node) return;
  insert_before(obi, cbl.first ? successor(obi) : nullptr);
}

void RXP_cbl_enter_tree(RX_OBI *obi) {
  // Pre-order: each instance enters before its descendants, so each one
  // finds the same successor after the subtree.
  RXP_cbl_enter(obi);
  for (RX_OBI *c = obi->child; c; c = c->next) RXP_cbl_enter_tree(c);
}

void RXP_cbl_leave_tree(RX_OBI *obi) {
  RXP_cbl_leave(obi);
  for (RX_OBI *c = obi->child; c; c = c->next) RXP_cbl_leave_tree(c);
}

int RXI_obi_run_callbacks() {
  RX_OBI *o = cbl.first;
  while (o) {
    cbl.position = o;
    cbl.moved = 0;
    if (o->state != 0 && o->callback) o->callback(o, o->cb_data);
    if (cbl.moved)
      o = cbl.position;
    else
      o = o->cb_next;
  }
  cbl.position = nullptr;
  cbl.moved = 0;
  return 0;
}

int RXI_obi_frame_callbacks() { return RXI_obi_run_callbacks(); }

RX_OBI *RXI_obi_inq_first_callback() { return cbl.first; }
RX_OBI *RXI_obi_inq_last_callback() { return cbl.last; }

RX_OBI *RXI_obi_inq_next_callback(RX_OBI *obi) { return RXP_obi_ok(obi) ? obi->cb_next : nullptr; }

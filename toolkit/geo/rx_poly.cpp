// Polygon records, their copies and the decomposition of a polygon record
// into triangle records through the array decomposer.

#include <cstdio>
#include <cstring>

#include "r_public.h"
#include "rx_geo_local.h"

namespace {

// Up to 762 output vertices: a polygon of 256 vertices gives 254 triangles.
constexpr int POLY_OUT_CAPACITY = 3 * (POLY_VERTICES_MAX - 2);

template <typename Node>
void poly_list_free(Node *n) {
  while (n) {
    Node *next = n->next;
    R_free(n);
    n = next;
  }
}

template <typename Node>
Node *poly_list_copy(const Node *n) {
  Node *first = nullptr, **link = &first;
  for (; n; n = n->next) {
    Node *c = static_cast<Node *>(R_malloc(sizeof(Node)));
    memcpy(c->v, n->v, sizeof(c->v));
    c->next = nullptr;
    *link = c;
    link = &c->next;
  }
  return first;
}

template <typename Node>
int poly_list_count(const Node *n, int cap) {
  int count = 0;
  for (; n && count < cap; n = n->next) count++;
  return count;
}

// Appends a node with the values vals to a list kept through its tail link.
template <typename Node>
void poly_list_append(Node ***link, const float *vals) {
  Node *c = static_cast<Node *>(R_malloc(sizeof(Node)));
  memcpy(c->v, vals, sizeof(c->v));
  c->next = nullptr;
  **link = c;
  *link = &c->next;
}

// A polygon's vertices with the attribute lists that take part, as flat
// rows: position, then vectors 1, vectors 2 and pairs when present.
struct PolyPacked {
  int count;
  int stride;
  bool has1, has2, has_pairs;
  float data[POLY_VERTICES_MAX * POLY_STRIDE_MAX];
};

// -1 when the polygon has more vertices than the rows hold.
int poly_pack(const RX_Polygon *p, PolyPacked *pk) {
  int n = poly_list_count(p->positions, POLY_VERTICES_MAX + 1);
  if (n > POLY_VERTICES_MAX) return -1;
  pk->count = n;
  pk->has1 = poly_list_count(p->vectors1, n) >= n;
  pk->has2 = poly_list_count(p->vectors2, n) >= n;
  pk->has_pairs = poly_list_count(p->pairs, n) >= n;
  pk->stride = 3 + (pk->has1 ? 3 : 0) + (pk->has2 ? 3 : 0) + (pk->has_pairs ? 2 : 0);
  const RX_PolyNode3 *a = p->positions, *b = p->vectors1, *c = p->vectors2;
  const RX_PolyNode2 *d = p->pairs;
  for (int i = 0; i < n; i++) {
    float *row = pk->data + size_t(i) * pk->stride;
    memcpy(row, a->v, sizeof(a->v));
    row += 3;
    a = a->next;
    if (pk->has1) {
      memcpy(row, b->v, sizeof(b->v));
      row += 3;
      b = b->next;
    }
    if (pk->has2) {
      memcpy(row, c->v, sizeof(c->v));
      row += 3;
      c = c->next;
    }
    if (pk->has_pairs) {
      memcpy(row, d->v, sizeof(d->v));
      d = d->next;
    }
  }
  return 0;
}

// A polygon record of the rows rows[0 .. size-1] (each pk->stride floats).
RX_Polygon *poly_unpack(const RX_Polygon *src, const PolyPacked &pk, const float *const *rows,
                        int size) {
  RX_Polygon *p = poly_polygon_alloc();
  memcpy(p->attributes, src->attributes, sizeof(p->attributes));
  p->name_record = src->name_record;
  p->vertex_count = size;
  RX_PolyNode3 **l0 = &p->positions, **l1 = &p->vectors1, **l2 = &p->vectors2;
  RX_PolyNode2 **l3 = &p->pairs;
  for (int i = 0; i < size; i++) {
    const float *row = rows[i];
    poly_list_append(&l0, row);
    row += 3;
    if (pk.has1) {
      poly_list_append(&l1, row);
      row += 3;
    }
    if (pk.has2) {
      poly_list_append(&l2, row);
      row += 3;
    }
    if (pk.has_pairs) poly_list_append(&l3, row);
  }
  return p;
}

// Halves the polygon given by its row indices until only triangles are
// left, appending them to the result through link.
void poly_halve(const RX_Polygon *src, const PolyPacked &pk, const int *idx, int n,
                RX_Polygon ***link) {
  if (n < 4) {
    const float *rows[3];
    for (int i = 0; i < n; i++) rows[i] = pk.data + size_t(idx[i]) * pk.stride;
    RX_Polygon *p = poly_unpack(src, pk, rows, n);
    **link = p;
    *link = &p->next;
    return;
  }
  int k = n / 2;
  int half[POLY_VERTICES_MAX];
  poly_halve(src, pk, idx, k + 1, link);  // vertices 0 .. k
  int m = 0;
  for (int i = k; i < n; i++) half[m++] = idx[i];
  half[m++] = idx[0];  // vertices k .. n-1, then 0
  poly_halve(src, pk, half, m, link);
}

}  // namespace

RX_Polygon *poly_polygon_alloc() {
  RX_Polygon *p = static_cast<RX_Polygon *>(R_calloc(1, sizeof(RX_Polygon)));
  const float one = 1.0f;
  memcpy(&p->attributes[0], &one, sizeof(one));
  p->attributes[1] = 0;
  memcpy(&p->attributes[2], &one, sizeof(one));
  p->attributes[3] = 5;
  p->attributes[4] = 0;
  p->attributes[5] = 1;
  return p;
}

RX_Polygon *copy_polygon(const RX_Polygon *polygon) {
  if (!polygon) return nullptr;
  RX_Polygon *p = poly_polygon_alloc();
  memcpy(p->attributes, polygon->attributes, sizeof(p->attributes));
  p->name_record = polygon->name_record;
  p->positions = poly_list_copy(polygon->positions);
  p->vectors1 = poly_list_copy(polygon->vectors1);
  p->vectors2 = poly_list_copy(polygon->vectors2);
  p->pairs = poly_list_copy(polygon->pairs);
  p->vertex_count = poly_list_count(p->positions, INT32_MAX);
  return p;
}

void poly_polygon_free(RX_Polygon *polygon) {
  if (!polygon) return;
  poly_list_free(polygon->positions);
  poly_list_free(polygon->vectors1);
  poly_list_free(polygon->vectors2);
  poly_list_free(polygon->pairs);
  R_free(polygon);
}

void poly_polygon_list_free(RX_Polygon *first) {
  while (first) {
    RX_Polygon *next = first->next;
    poly_polygon_free(first);
    first = next;
  }
}

RX_PolyNode3 *vertex_copy(const RX_PolyNode3 *node) {
  if (!node) return nullptr;
  RX_PolyNode3 *c = static_cast<RX_PolyNode3 *>(R_malloc(sizeof(RX_PolyNode3)));
  memcpy(c->v, node->v, sizeof(c->v));
  c->next = nullptr;
  return c;
}

RX_Polygon *poly_decompose_polygon(const RX_Polygon *polygon) {
  if (!polygon) return nullptr;
  // A polygon from a model file may be arbitrarily long: one the decomposer
  // cannot hold is refused (the caller drops it) rather than ending the
  // program.
  int n = poly_list_count(polygon->positions, POLY_VERTICES_MAX + 1);
  if (n > POLY_VERTICES_MAX) {
    fprintf(stderr, "poly_decompose_polygon: error -- out of vertex space\n");
    return nullptr;
  }
  if (n < 3) return nullptr;
  if (n == 3) return copy_polygon(polygon);
  static_assert(sizeof(PolyPacked) < 16384, "packed rows belong on the stack");
  PolyPacked pk;
  poly_pack(polygon, &pk);
  float out[POLY_OUT_CAPACITY * POLY_STRIDE_MAX];
  int sizes[POLY_OUT_CAPACITY];
  int total = 0;
  if (pgd_polygon_decompose_3(pk.stride, pk.count, pk.data, POLY_OUT_CAPACITY, "", &total, out,
                              sizes) != 0)
    return nullptr;
  RX_Polygon *first = nullptr, **link = &first;
  const float *rows[POLY_OUT_CAPACITY];
  for (int i = 0; i < total; i++) rows[i] = out + size_t(i) * pk.stride;
  for (int i = 0; i < total;) {
    int size = sizes[i];
    if (size <= 0 || i + size > total) break;
    RX_Polygon *p = poly_unpack(polygon, pk, rows + i, size);
    *link = p;
    link = &p->next;
    i += size;
  }
  return first;
}

RX_Polygon *poly_split_halves(const RX_Polygon *first) {
  RX_Polygon *result = nullptr, **link = &result;
  for (const RX_Polygon *p = first; p; p = p->next) {
    int n = poly_list_count(p->positions, POLY_VERTICES_MAX + 1);
    if (n < 4) {
      RX_Polygon *c = copy_polygon(p);
      c->next = nullptr;
      *link = c;
      link = &c->next;
      continue;
    }
    if (n > POLY_VERTICES_MAX) continue;  // never made by the decomposer
    PolyPacked pk;
    poly_pack(p, &pk);
    int idx[POLY_VERTICES_MAX];
    for (int i = 0; i < n; i++) idx[i] = i;
    poly_halve(p, pk, idx, n, &link);
  }
  return result;
}

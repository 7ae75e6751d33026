// The 3D Studio importer's entry: the import request's options, the steps
// of an import in order, and the release of the importer's own records
// (nothing of them outlives the call; the toolkit objects it made stay).

#include <cstring>

#include "i3ds_local.h"

void i3ds_free_nodes(I3dsState *s);

namespace {

// Any other control word, unspecified included, counts as off.
bool i3ds_on(int word) { return word == RX_CTL_ON || word == RX_CTL_ON_ALWAYS; }

void i3ds_options(I3dsState *s, const RX_ImportRequest *r) {
  s->geometry = i3ds_on(r->geometry);
  s->structure = i3ds_on(r->structure);
  s->depth_limit = -1;
  // A requested depth turns structure on by itself. Nodes count depth from 1, hence the added one:
  // a request of 0 gives only the root nodes definitions, a request of 2 those down to depth 3.
  if (r->structure_depth != -1) {
    s->depth_limit = r->structure_depth + 1;
    s->structure = 1;
  }
  // Unlike the other switches, lighting is on when unspecified.
  s->lighting = r->lighting == RX_CTL_UNSPECIFIED || i3ds_on(r->lighting);
  s->mtl_retain = i3ds_on(r->mtl_retain);
  s->texture = i3ds_on(r->texture);
  s->hlhsr = i3ds_on(r->hlhsr);
  s->smooth_polygon = i3ds_on(r->smooth_polygon);
  s->smooth_line = i3ds_on(r->smooth_line);
  s->smooth_point = i3ds_on(r->smooth_point);
}

}  // namespace

// Accepts a state from any stage of the import, or null. Toolkit materials and textures are left
// alone, as the recorded definitions outlive this state.
void imp3dsFreeState(I3dsState *s) {
  if (!s) return;
  if (s->reader.stream) fclose(s->reader.stream);
  i3ds_free_nodes(s);
  for (I3dsObject *o = s->objects, *next; o; o = next) {
    next = o->next;
    for (int i = 0; i < o->vertex_count; i++) {
      // Starts at the second entry, because the first is part of the vertex and goes with the
      // array.
      for (I3dsSmooth *e = o->vertices[i].smooth.next, *en; e; e = en) {
        en = e->next;
        R_free(e);
      }
    }
    R_free(o->vertices);
    R_free(o->faces);
    R_free(o);
  }
  for (I3dsMaterial *m = s->materials, *next; m; m = next) {
    next = m->next;
    R_free(m);
  }
  R_free(s);
}

// Returns -1 for a missing request or file name, or when a step fails; status is written only on
// success. Each step runs only if those before it returned 0.
int RXI_imp_import_3ds(RX_ImportRequest *request, RX_ImportStatus *status) {
  if (!request || !request->file) return -1;
  I3dsState *s = static_cast<I3dsState *>(R_calloc(1, sizeof(I3dsState)));
  s->messages = stderr;
  s->master_scale = 1.0f;
  // The first node adds one, which wraps to index 0.
  s->node_counter = 0xFFFF;
  s->pending_node_id = -1;
  s->request = request;
  snprintf(s->reader.path, sizeof s->reader.path, "%s", request->file);
  i3ds_options(s, request);
  if (R_path_base_name(request->file, sizeof s->base_name, s->base_name, nullptr) != 0)
    s->base_name[0] = '\0';
  const char *name = request->name && request->name[0] ? request->name : s->base_name;
  i3ds_copy(s->def_name, sizeof s->def_name, name);
  R_msg_print_flags(stdout, R_MSG_SEV_INFO, 0, R_MSG_FLAG_SUPPRESS_PREFIX,
                    "%sImporting 3D Studio file: %s as %s\n", R_msg_inq_prefix(), s->reader.path,
                    s->def_name);

  int rc = imp3dsOpenFile(s);
  if (rc == 0) rc = imp3dsReadChunks(s, 0x4D4D);
  // Runs after a failed read too; the later steps work from memory.
  imp3dsCloseFile(s);
  if (rc == 0) {
    // A file without key-frame nodes gets one root node per object, since the build walks nodes,
    // not objects.
    i3ds_default_nodes(s);
    rc = imp3dsInitState(s);
  }
  if (rc == 0) rc = imp3dsDefaultMaterial(s);
  if (rc == 0) rc = imp3dsCreateTextures(s);
  if (rc == 0) rc = imp3dsBuildTransforms(s);
  if (rc == 0) rc = imp3dsSmoothNormals(s);
  if (rc != 0) {
    R_msg_print_flags(s->messages, R_MSG_SEV_ERROR, 0, R_MSG_FLAG_SUPPRESS_PREFIX, "%s%s\n",
                      R_msg_inq_prefix(), "unable to process 3ds file\n");
    imp3dsFreeState(s);
    return -1;
  }
  RX_OBD *top = nullptr;
  i3ds_build(s, &top);
  if (status) {
    // The caller states its structure's size, and a field is written only if it fits wholly
    // inside.
    if (size_t(status->size) >= offsetof(RX_ImportStatus, result) + sizeof(int32_t))
      status->result = 0;
    if (size_t(status->size) >= offsetof(RX_ImportStatus, definition) + sizeof(void *))
      status->definition = top;
  }
  imp3dsFreeState(s);
  return 0;
}

// The OpenFlight model loader: the importer the toolkit's registry calls for
// ".flt" and ".rxm" files, the loader's named group records (GEC), the
// directive language of model comments, and the mesh builder (tam) that
// turns the loader's polygons into triangle strips in the open definition's
// display list.
//
// Status convention: 0 success, -1 failure.
#pragma once

#include <cstdint>

#include "rx_public.h"

struct RX_Mtl;
struct RX_Txr;

// ---------------------------------------------------------------------------
// Importer
// ---------------------------------------------------------------------------

int mgl_import(RX_ImportRequest *request, RX_ImportStatus *status);
int mgl_import_file(RX_ImportRequest *request, RX_ImportStatus *status);
// Toolkit shutdown: releases the pool and the loader's work tables.
int RXI_mgl_exit();

// Statistics counters the loader fills on the definitions it makes.
enum {
  MGL_COUNT_TRIANGLES = 4,  // triangles emitted to GL
  MGL_COUNT_POLYGONS = 5,   // polygons read from the file
  MGL_COUNT_VERTICES = 9,   // polygon corners read from the file
};

// ---------------------------------------------------------------------------
// Named loader records (tag GEC): what the loader hands a geometry surface
// as the name record of the faces it feeds.
// ---------------------------------------------------------------------------

struct MGL_GEC {
  uint32_t tag, id;
  char *name;
  MGL_GEC *next, *prev;
};

int RXI_gec_create(MGL_GEC **out);
int RXI_gec_free(MGL_GEC *gec);
int RXI_gec_free_all();
int RXI_gec_set_name(MGL_GEC *gec, const char *name);
// First record whose name equals name exactly; null name finds the first
// record without a name.
MGL_GEC *RXI_gec_find(const char *name);

// ---------------------------------------------------------------------------
// Mesh builder
// ---------------------------------------------------------------------------

struct TAM;

// Reads the TAM_TST_* settings (toolkit start-up; the first tam_create does
// it too).
int tam_init_tst_controls();
TAM *tam_create();
int tam_reset(TAM *tam);
int tam_free(TAM *tam);
// Emits everything captured as triangle strips and triangles, then resets.
int tam_flush_mesh(TAM *tam);
int tam_polygon_path(TAM *tam, const char *path);
int tam_subobject_open(TAM *tam, const char *name);
int tam_subobject_close(TAM *tam, const char *name);
// Counts of the last generation.
int tam_inq_counts(TAM *tam, int *faces, int *meshes, int *independent);

// Capture calls: a null tam makes the GL or toolkit call at once.
void tam_glBegin(TAM *tam, unsigned mode);
void tam_glEnd(TAM *tam);
void tam_glVertex3fv(TAM *tam, const float *v);
void tam_glColor4fv(TAM *tam, const float *rgba);
void tam_glColor3fv(TAM *tam, const float *rgb);
void tam_glNormal3fv(TAM *tam, const float *n);
void tam_glTexCoord2fv(TAM *tam, const float *st);
void tam_glMaterialfv(TAM *tam, unsigned face, unsigned pname, const float *values);
void tam_glMaterialf(TAM *tam, unsigned face, unsigned pname, float value);
void tam_glEnable(TAM *tam, unsigned cap);
void tam_glDisable(TAM *tam, unsigned cap);
int tam_RX_mtl_set_current(TAM *tam, RX_Mtl *mtl);
int tam_RX_txr_set_current(TAM *tam, RX_Txr *txr);
int tam_RX_txr_set_current_with_detail(TAM *tam, RX_Txr *txr, RX_Txr *detail);

// Pass-through calls: always made at once.
void tam_glBlendFunc(TAM *tam, unsigned sfactor, unsigned dfactor);
void tam_glCallList(TAM *tam, unsigned list);
void tam_glColorMask(TAM *tam, unsigned char r, unsigned char g, unsigned char b,
                     unsigned char a);
void tam_glDepthMask(TAM *tam, unsigned char flag);
void tam_glLineWidth(TAM *tam, float width);
void tam_glMultMatrixf(TAM *tam, const float *m);
void tam_glPolygonMode(TAM *tam, unsigned face, unsigned mode);
void tam_glPopMatrix(TAM *tam);
void tam_glPushMatrix(TAM *tam);
void tam_glStencilFunc(TAM *tam, unsigned func, int ref, unsigned mask);
void tam_glStencilOp(TAM *tam, unsigned fail, unsigned zfail, unsigned zpass);

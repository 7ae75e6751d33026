// Materials: the GL lighting material of a surface (shininess and four
// colours for one face selection) kept in a display list of glMaterial
// calls. Setting a colour marks a material changed; defining rebuilds its
// list; making it current calls the list.
//
// Status convention: 0 success, -1 bad handle or refused argument.
#pragma once

struct RX_Mtl;

int RX_mtl_create(RX_Mtl **out);
int RX_mtl_free(RX_Mtl *m);
int RX_mtl_free_all();

int RX_mtl_set_name(RX_Mtl *m, const char *name);
int RX_mtl_set_shininess(RX_Mtl *m, float shininess);
int RX_mtl_set_ambient(RX_Mtl *m, const float *rgba);
int RX_mtl_set_diffuse(RX_Mtl *m, const float *rgba);
int RX_mtl_set_specular(RX_Mtl *m, const float *rgba);
int RX_mtl_set_emission(RX_Mtl *m, const float *rgba);
// GL_FRONT, GL_BACK or GL_FRONT_AND_BACK; takes effect at the next
// definition.
int RX_mtl_set_face(RX_Mtl *m, unsigned face);

int RX_mtl_define(RX_Mtl *m);
int RX_mtl_define_all();
int RX_mtl_set_current(RX_Mtl *m);

int RX_mtl_inq_by_name(const char *name, RX_Mtl **out);
// name: a buffer of 256 bytes.
int RX_mtl_inq_name(RX_Mtl *m, char *name);
int RX_mtl_inq_shininess(RX_Mtl *m, float *shininess);
// The colour inquiries leave the output untouched on failure.
int RX_mtl_inq_ambient(RX_Mtl *m, float *rgba);
int RX_mtl_inq_diffuse(RX_Mtl *m, float *rgba);
int RX_mtl_inq_specular(RX_Mtl *m, float *rgba);
int RX_mtl_inq_emission(RX_Mtl *m, float *rgba);
int RX_mtl_inq_face(RX_Mtl *m, unsigned *face);
int RX_mtl_inq_first(RX_Mtl **out);
int RX_mtl_inq_next(RX_Mtl *m, RX_Mtl **out);
// The material whose list was called last (null when none).
int RX_mtl_inq_current(RX_Mtl **out);

int RXI_mtl_init();

// The seam between the GL core and a device back end. The core declares
// these functions and each back end (Direct3D, Glide, the recording back end
// of the tests) defines them; they are bound when the program is linked.
// Realisers read the state an executor has just stored in the current
// context and make the device follow it.
#pragma once

#include "prl_context.h"

struct TextureObject;



// Whether the operating-system string names a Windows 95-family system with
// a minor version other than 0 "Win98". The game's library calls every
// system of that family "Win95", lanthor tells the two apart.
extern const int RXP_prl_os_string_tells_win98;

// Realisers.
void RXP_prl_update_depth_state();
void RXP_prl_update_fog_state();
void rxp_prl_polygon_cull_state();  // computes and stores the cull sign too
void RXP_prl_realize_glScissor();
void RXP_prl_update_texture_state();

// Operations with arguments.
void RXP_prl_be_alpha_test_enable(int on);
void RXP_prl_be_blend_enable(int on);
void rxp_prl_tex_bind(GLenum target, TextureObject *obj);
void RXP_prl_set_texture_env_mode();
void RXP_prl_set_texture_filter_min(TextureObject *obj);
void RXP_prl_set_texture_filter_mag(TextureObject *obj);
void RXP_prl_set_texture_wrap(TextureObject *obj);
void __glhd_TexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid *pixels);
void RXP_prl_tex_free(TextureObject *obj);
void RXP_prl_execute_glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig,
                              GLfloat xmove, GLfloat ymove, const GLubyte *bitmap);
void RXP_prl_dl_faces(const PrimitiveBlock *block);
void RXP_prl_dl_lines(const PrimitiveBlock *block, int mode);
void RXP_prl_dl_points(const PrimitiveBlock *block);
// Binds the device to the context's window; called by make-current before
// the state push.
int RXP_prl_device_bind(GlContext *gc);
void RXP_prl_context_init_hw();
int RXI_prl_swap_buffers();

// Executors that a back end supplies whole, because its device decides how
// they take effect. The core offers the standard forms below (validation and
// state), which a back end may call.
void __glim_AlphaFunc(GLenum func, GLclampf ref);
void __glim_BlendFunc(GLenum sfactor, GLenum dfactor);
void __glim_DepthFunc(GLenum func);
void __glim_DepthMask(GLboolean flag);
void __glim_DrawBuffer(GLenum mode);
void __glim_Clear(GLbitfield mask);
void __glim_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void __glim_ClearDepth(GLclampd depth);
void __glim_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
void __glim_BindTexture(GLenum target, GLuint name);
void __glim_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params);
const GLubyte *__glim_GetString(GLenum name);
void __glim_TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                          GLsizei height, GLenum format, GLenum type, const GLvoid *pixels);

// Standard forms. Each returns 0 when the call was valid and the context now
// holds the new state (the back end then tells its device), -1 after a
// recorded error.
int RXP_prl_std_AlphaFunc(GLenum func, GLclampf ref);
int RXP_prl_std_BlendFunc(GLenum sfactor, GLenum dfactor);
int RXP_prl_std_DepthFunc(GLenum func);  // validates only; store with _store
void RXP_prl_std_DepthFunc_store(GLenum func);
int RXP_prl_std_DepthMask(GLboolean flag);
int RXP_prl_std_DrawBuffer(GLenum mode);
int RXP_prl_std_ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
int RXP_prl_std_ClearDepth(GLclampd depth);
int RXP_prl_std_ColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a);
// Binds the name in the current unit and calls rxp_prl_tex_bind for the 2D
// and detail targets.
void RXP_prl_std_BindTexture(GLenum target, GLuint name);
// Stores the parameter and calls the filter/wrap operations where needed.
void RXP_prl_std_TexParameterfv(GLenum target, GLenum pname, const GLfloat *params);
const GLubyte *RXP_prl_std_GetString(GLenum name);

// Helper for the cull realisers: +1 back, 0 both, -1 front, negated for a
// clockwise front face (handedness not included).
float RXP_prl_cull_sign(const GlContext *gc);


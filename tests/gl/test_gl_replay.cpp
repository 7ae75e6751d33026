// Replay of records the interpreter used to stop at, and damaged lists.

#include <cmath>
#include <cstring>

#include "gl_test_util.h"

TEST_F(GlTest, ReplayCarriesOutClearIndexLineStippleAndTexSubImage) {
  const GLubyte px[4] = {42, 0, 0, 0};
  glNewList(1, GL_COMPILE);
  glClearIndex(2);
  glLineStipple(1, 0xFF);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glEnable(GL_FOG);
  glEndList();
  krv_test::CaptureStreams cap(false, true);
  glCallList(1);
  cap.Stop();
  EXPECT_EQ(std::string::npos, cap.Err().find("unknown display list record"));
  EXPECT_EQ(1u, PRL_rec_find("tex_sub_image 0xde1 0 1 2 1x1 0x1908 0x1401 first=42").size());
  EXPECT_TRUE(glIsEnabled(GL_FOG));  // the records after them ran too
}

TEST_F(GlTest, UnknownRecordEndsOnlyThatList) {
  glNewList(1, GL_COMPILE);
  glEnable(GL_FOG);
  glEnable(GL_BLEND);
  glEndList();
  glNewList(2, GL_COMPILE);
  glCallList(1);
  glEnable(GL_LIGHTING);
  glEndList();
  void *p = nullptr;
  ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
  prl_put_u32((uint8_t *)p, 72);  // a type that is never written
  krv_test::CaptureStreams cap(false, true);
  glCallList(2);
  cap.Stop();
  EXPECT_EQ("unknown display list record type = 72\n", cap.Err());
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(GlTest, BadRecordLengthsEndTheReplay) {
  for (uint32_t bad : {0u, 4u, 7u, 1000u}) {
    glNewList(1, GL_COMPILE);
    glEnable(GL_FOG);
    glEnable(GL_BLEND);
    glEndList();
    void *p = nullptr;
    ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
    prl_put_u32((uint8_t *)p + 4, bad);
    glDisable(GL_FOG);
    glDisable(GL_BLEND);
    krv_test::CaptureStreams cap(false, true);
    glCallList(1);
    cap.Stop();
    EXPECT_NE(std::string::npos, cap.Err().find("bad length")) << bad;
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(0, gc->list_depth);
  }
}

// Blend, hint, viewport and scissor records keep enums and integers as
// floats. A damaged list's NaN or huge float is taken as 0 or saturated (an
// invalid enum, a negative size) and refused by the call, never converted
// bare.
TEST_F(GlTest, WildFloatsInIntegerFieldsAreRefusedByTheCall) {
  const float nan = std::nanf("");
  struct Case {
    const char *what;
    void (*record)();
    uint32_t op;
    uint32_t field;  // byte offset in the record
    float value;
    GLenum error;
  } cases[] = {
      {"hint target NaN", [] { glHint(GL_FOG_HINT, GL_NICEST); }, RXK_PRL_OP_glHint, 8, nan,
       GL_INVALID_ENUM},
      {"blend factor huge", [] { glBlendFunc(GL_SRC_ALPHA, GL_ONE); }, RXK_PRL_OP_glBlendFunc, 8,
       1e30f, GL_INVALID_ENUM},
      {"viewport width far below zero", [] { glViewport(1, 2, 30, 40); }, RXK_PRL_OP_glViewport,
       16, -1e30f, GL_INVALID_VALUE},
      {"scissor height NaN", [] { glScissor(1, 2, 30, 40); }, RXK_PRL_OP_glScissor, 20, nan,
       GL_NO_ERROR},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    glNewList(1, GL_COMPILE);
    c.record();
    glEndList();
    void *p = nullptr;
    ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
    ASSERT_EQ(c.op, prl_get_u32((const uint8_t *)p));
    memcpy((uint8_t *)p + c.field, &c.value, 4);
    while (glGetError() != GL_NO_ERROR) {
    }
    glCallList(1);
    EXPECT_EQ(c.error, glGetError());
  }
  GLint box[4];
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ(30, box[2]);
  EXPECT_EQ(0, box[3]);  // NaN taken as 0
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  EXPECT_NE(30, view[2]);  // the refused viewport left the old one
}

// Image and bitmap records whose size asks for more bytes than they carry
// (a damaged list) are refused before the call could read past them.
TEST_F(GlTest, ImageRecordsShorterThanTheirSizeAreRefused) {
  const GLubyte px[4] = {42, 0, 0, 0};
  struct Case {
    const char *what;
    void (*record)(const GLubyte *);
    uint32_t op;
    uint32_t field;  // the width's byte offset
    const char *call;
  } cases[] = {
      {"sub image", [](const GLubyte *p) {
         glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
       }, RXK_PRL_OP_glTexSubImage2D, 24, "tex_sub_image"},
      {"image", [](const GLubyte *p) {
         glTexImage2D(GL_TEXTURE_2D, 0, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, p);
       }, RXK_PRL_OP_glTexImage2D, 20, "tex_image"},
      {"bitmap", [](const GLubyte *p) { glBitmap(8, 1, 0, 0, 0, 0, p); }, RXK_PRL_OP_glBitmap, 8,
       "bitmap"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    glNewList(1, GL_COMPILE);
    c.record(px);
    glEndList();
    void *p = nullptr;
    ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
    ASSERT_EQ(c.op, prl_get_u32((const uint8_t *)p));
    prl_put_u32((uint8_t *)p + c.field, 100000);  // far more than the record holds
    PRL_rec_clear();
    krv_test::CaptureStreams cap(false, true);
    glCallList(1);
    cap.Stop();
    EXPECT_NE(std::string::npos, cap.Err().find("inconsistent payload")) << cap.Err();
    EXPECT_TRUE(PRL_rec_find(c.call).empty());
  }
}

TEST_F(GlTest, ShortPayloadIsRefused) {
  glNewList(1, GL_COMPILE);
  glLoadIdentity();
  glEndList();
  void *p = nullptr;
  ASSERT_EQ(0, RXK_prl_inq_list_pointer_temp(1, 16, &p));
  prl_put_u32((uint8_t *)p, RXK_PRL_OP_glLoadMatrix);  // needs 72 bytes, has 8
  krv_test::CaptureStreams cap(false, true);
  glCallList(1);
  cap.Stop();
  EXPECT_NE(std::string::npos, cap.Err().find("inconsistent payload"));
}

TEST_F(GlTest, RecordsAfterBitmapReplayUnaligned) {
  const GLubyte bits[4] = {0x80, 0, 0, 0};
  const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glNewList(1, GL_COMPILE);
  glBitmap(3, 1, 0, 0, 0, 0, bits);  // one byte: the next record is unaligned
  glLoadMatrixf(m);
  glEndList();
  int next = 0;
  ASSERT_EQ(0, RXK_prl_inq_list_offset_next_temp(1, 16, &next));
  EXPECT_EQ(16 + 33, next);
  glCallList(1);
  float got[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, got);
  for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], got[i]);
}

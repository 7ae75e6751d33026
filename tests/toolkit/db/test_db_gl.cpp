// The object database on the real GL library core (recording back end):
// definition lists opened, appended and dropped through glNewList,
// prlAppendList and prlIsListNonEmpty, and deleted with their last holder.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include "plat_public.h"
#include "prismel_ext.h"
#include "prl_local.h"
#include "prl_rec.h"
#include "rx_db_public.h"

namespace {

class DbGl : public ::testing::Test {
 protected:
  void SetUp() override {
    PLAT_env_set("PRISMEL_VERBOSITY", "0");
    RXP_prl_context_create(&gc);
    RXP_prl_context_make_current(gc);
    RXI_obd_init();
  }
  void TearDown() override {
    RXI_obd_free_all();
    RXI_scn_free_all();
    RXP_prl_library_shutdown();
    PRL_rec_clear();
  }
  GlContext *gc = nullptr;
};

TEST_F(DbGl, NestedDefinitionsRecordIntoTheirOwnLists) {
  RX_OBD *a = nullptr, *b = nullptr, *c = nullptr;
  RX_obd_open("A", &a);
  glBegin(GL_TRIANGLES);
  glVertex3f(0, 0, 0);
  glVertex3f(1, 0, 0);
  glVertex3f(0, 1, 0);
  glEnd();
  RX_obd_open("B", &b);
  glColor3f(1, 0, 0);
  RX_obd_close(b);
  RX_obd_open("C", &c);  // nothing recorded: its list is dropped
  RX_obd_close(c);
  glColor3f(0, 1, 0);  // appended to A's list
  RX_obd_close(a);
  uint32_t la = 0, lb = 0, lc = 0;
  RXI_obd_inq_current_item(a, &la);
  RXI_obd_inq_current_item(b, &lb);
  RXI_obd_inq_current_item(c, &lc);
  ASSERT_NE(la, 0u);
  ASSERT_NE(lb, 0u);
  EXPECT_EQ(lc, 0u);
  EXPECT_TRUE(glIsList(la));
  EXPECT_TRUE(prlIsListNonEmpty(la));
  EXPECT_TRUE(prlIsListNonEmpty(lb));
  RX_OBI *o = nullptr;
  ASSERT_EQ(RX_obi_instance(a, &o), 0);
  uint32_t lo = 0;
  RXK_obi_inq_list_prl(o, &lo);
  EXPECT_EQ(lo, la);
  RX_obd_free(a);
  EXPECT_TRUE(glIsList(la));  // the instance still holds it
  RX_obi_free(o);
  EXPECT_FALSE(glIsList(la));
  EXPECT_FALSE(glIsList(lb));
}

TEST_F(DbGl, ClipperSwitchIsLookedUpByName) {
  // The recording back end offers no entries by name: the toolkit keeps no
  // switch and still builds and frees its lists.
  EXPECT_EQ(wglGetProcAddress("RXI_prl_set_clip_state"), nullptr);
  EXPECT_EQ(RXI_obd_inq_clip_state_fn(), nullptr);
  RX_OBD *a = nullptr;
  RX_obd_open("A", &a);
  glColor3f(1, 0, 0);
  RX_obd_close(a);
  uint32_t la = 0;
  RXI_obd_inq_current_item(a, &la);
  EXPECT_TRUE(prlIsListNonEmpty(la));
  RX_obd_free(a);
  EXPECT_FALSE(glIsList(la));
}

}  // namespace

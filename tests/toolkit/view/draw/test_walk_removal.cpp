// Callbacks run by the instance walk free instances of the scene they run
// in: the next one of the walk, themselves, or hundreds of others. The rest
// of the pass and every later frame draw exactly the instances still alive,
// and shutdown frees every scene node once (ASan checks both).

#include <algorithm>
#include <string>
#include <vector>

#include "draw_test_support.h"

using draw_test::Events;
using draw_test::Triangle;

namespace {

struct Removal {
  const char *name;
  bool in_pre_draw;                   // the geometry callback instead of the draw callback
  std::vector<std::string> victims;   // names A's callback frees ("*" : every other instance)
  std::vector<std::string> first;     // drawn in the frame of the removal
  std::vector<std::string> later;     // drawn in the next frame
};

std::vector<RX_OBI *> g_all;
std::vector<std::string> g_victims;

std::string NameOf(RX_OBI *o) {
  char name[RX_NAME_SIZE];
  RX_obi_inq_name(o, name);
  return name;
}

int Record(RX_OBI *o, void *) {
  Events().push_back(NameOf(o));
  return 0;
}

// A's callback: records A (when given), then frees the victims once.
int RemoveVictims(RX_OBI *o, void *) {
  if (o) Events().push_back(NameOf(o));
  std::vector<std::string> victims;
  victims.swap(g_victims);
  for (RX_OBI *&v : g_all) {
    if (!v) continue;
    std::string n = NameOf(v);
    bool hit = std::find(victims.begin(), victims.end(), n) != victims.end() ||
               (!victims.empty() && victims[0] == "*" && n != "A");
    if (hit) {
      RX_obi_free(v);
      v = nullptr;
    }
  }
  return 0;
}

std::vector<std::string> Drawn(const std::vector<std::string> &events) {
  std::vector<std::string> out;
  for (const std::string &e : events)
    if (e.size() == 1) out.push_back(e);  // the lettered instances; the many others are uncounted
  return out;
}

}  // namespace

TEST_F(DrawTest, CallbacksMayRemoveAnyInstanceOfTheirScene) {
  const Removal cases[] = {
      {"next of the walk", false, {"B"}, {"A", "C", "D"}, {"A", "C", "D"}},
      {"next, from the geometry callback", true, {"B"}, {"A", "C", "D"}, {"A", "C", "D"}},
      {"itself", false, {"A"}, {"A", "B", "C", "D"}, {"B", "C", "D"}},
      {"the next two and the last", false, {"B", "C", "D"}, {"A"}, {"A"}},
      {"an earlier one", false, {"A", "D"}, {"A", "B", "C"}, {"B", "C"}},
      {"500 others", false, {"*"}, {"A"}, {"A"}},
  };
  for (const Removal &c : cases) {
    SCOPED_TRACE(c.name);
    g_all.clear();
    const char *names[] = {"A", "B", "C", "D"};
    for (const char *n : names) {
      RX_OBI *o = Triangle(n, 0, 0, -10);
      RX_obi_set_post_draw_callback(o, Record);
      g_all.push_back(o);
    }
    if (c.victims[0] == "*")
      for (int i = 0; i < 500; i++) g_all.push_back(Triangle(("many" + std::to_string(i)).c_str(), 0, 0, -10));
    for (RX_OBI *o : g_all) ASSERT_EQ(RX_scn_add_object(scn, o), 0);
    // Both callbacks of A: the one under test removes, the other records
    // nothing more.
    if (c.in_pre_draw) {
      RX_obi_set_post_draw_callback(g_all[0], nullptr);
      RX_obi_set_draw_callback(g_all[0], RemoveVictims);
    } else {
      RX_obi_set_post_draw_callback(g_all[0], RemoveVictims);
    }
    g_victims = c.victims;
    Events().clear();
    Frame();
    EXPECT_EQ(Drawn(Events()), c.first);
    Events().clear();
    Frame();
    EXPECT_EQ(Drawn(Events()), c.later);
    // The scene lists exactly the live instances.
    int listed = 0;
    RX_SCNNode *n = nullptr;
    RX_scn_inq_first_node(scn, &n);
    for (; n; n = n->next) listed++;
    int live = 0;
    for (RX_OBI *o : g_all) live += o ? 1 : 0;
    EXPECT_EQ(listed, live);
    for (RX_OBI *o : g_all)
      if (o) RX_obi_free(o);
    Frame();
  }
}

TEST_F(DrawTest, PerFrameCallbacksMayRemoveInstancesOfTheScene) {
  // A's per-frame callback frees B (the next instance of the scene and of
  // the callback list), then the frame draws what is left.
  g_all.clear();
  for (const char *n : {"A", "B", "C", "D"}) {
    RX_OBI *o = Triangle(n, 0, 0, -10);
    RX_obi_set_post_draw_callback(o, Record);
    RX_obi_set_callback(o, [](RX_OBI *o, void *) {
      Events().push_back("tick " + NameOf(o));
      return 0;
    });
    g_all.push_back(o);
    ASSERT_EQ(RX_scn_add_object(scn, o), 0);
  }
  RX_obi_set_callback(g_all[0], [](RX_OBI *o, void *d) {
    Events().push_back("tick " + NameOf(o));
    return RemoveVictims(nullptr, d);
  });
  g_victims = {"B"};
  Events().clear();
  RXI_obi_frame_callbacks();
  Frame();
  EXPECT_EQ(Events(), (std::vector<std::string>{"tick A", "tick C", "tick D", "A", "C", "D"}));
  for (RX_OBI *o : g_all)
    if (o) RX_obi_free(o);
}

// The screen node table: every node set (PC, VCR, arcade) is built in one
// table of rows that grows ten rows at a time and is then cut to size. The
// sets themselves are built by fe_nodes_*.cpp.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_player.h"
#include "game_start_public.h"
#include "netplay_public.h"
#include "svc_public.h"
#include "win32.h"

ScreenNode *CurrentNode;
ScreenNode *NodeTable;
int NodeCount;

namespace {

constexpr int FE_NODE_GROW = 10;  // rows added each time the table is full
int fe_fail_grow;                 // test hook: growths that fail

}  // namespace

// The rows of a set are appended one by one and the table is then cut to
// its row count; a failed step leaves the table as it was.
ScreenNode *NodeShrink() {
  if (NodeCount == 0) return nullptr;
  void *rows = std::realloc(NodeTable, size_t(NodeCount) * sizeof(ScreenNode));
  if (!rows) return nullptr;
  NodeTable = static_cast<ScreenNode *>(rows);
  return NodeTable;
}

int NodeTableReset() {
  std::free(NodeTable);
  NodeTable = nullptr;
  NodeCount = 0;
  // The current node was a row of the table.
  CurrentNode = nullptr;
  return 0;
}

int NodeTableGrow(int *capacity) {
  if (!capacity) return 0;
  if (*capacity >= NodeCount + 1) return 1;
  if (fe_fail_grow > 0) {
    fe_fail_grow--;
    return 0;
  }
  int rows = *capacity + FE_NODE_GROW;
  if (rows < NodeCount + 1) rows = NodeCount + 1;
  void *table = std::realloc(NodeTable, size_t(rows) * sizeof(ScreenNode));
  if (!table) return 0;
  NodeTable = static_cast<ScreenNode *>(table);
  std::memset(NodeTable + NodeCount, 0, size_t(rows - NodeCount) * sizeof(ScreenNode));
  *capacity = rows;
  return 1;
}

int NodeAdd(int *capacity, const char *name, int (*enter)(int, int), int (*frame)(),
            int (*leave)()) {
  // A name that does not fit its row could never be found again.
  if (!name || std::strlen(name) >= sizeof(ScreenNode{}.Name)) return 0;
  if (!NodeTableGrow(capacity)) return 0;
  ScreenNode *n = &NodeTable[NodeCount++];
  std::memcpy(n->Name, name, std::strlen(name) + 1);
  n->Enter = enter;
  n->Frame = frame;
  n->Leave = leave;
  return 1;
}

ScreenNode *NodeFind(const char *name) {
  if (!name || !name[0]) return nullptr;
  for (int i = 0; i < NodeCount; i++) {
    const char *row = NodeTable[i].Name;
    // The first two characters sort out most rows before the whole compare.
    if (row[0] != name[0] || (row[0] && row[1] != name[1])) continue;
    if (std::strcmp(row, name) == 0) return &NodeTable[i];
  }
  return nullptr;
}

void FE_test_fail_node_grow(int count) { fe_fail_grow = count; }


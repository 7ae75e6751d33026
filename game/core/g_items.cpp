// Item selection and the values each item gives its group.

#include "g_items.h"

#include "fe_public.h"
#include "game_public.h"
#include "game_start_public.h"
#include "svc_public.h"

namespace {

struct ItemRow {
  int item;
  int primary;
  // Network game values, then single-player ones (damage scaled by the
  // difficulty factor; speeds for levels 0-2 and for the later levels).
  int net_damage;
  float net_range, net_speed;
  float damage_factor;
  float range, speed_early, speed_late;
  // False leaves the secondary range as the previously activated item set it; of the rows below,
  // only the plasma does this.
  bool sets_range;
};

const ItemRow kItems[] = {
    {ITEM_GUN, 1, 200, 20000, 0, 200, 20000, 0, 0, true},
    {ITEM_LASER, 1, 12000, 40000, 0, 1500, 40000, 0, 0, true},
    {ITEM_BOOST, 1, 0, 0, 0, 0, 0, 0, 0, true},
    {ITEM_BUOY, 1, 0, 0, 0, 0, 0, 0, 0, true},
    {ITEM_MISSILE, 0, 400, 40000, 5000, 500, 25000, 8000, 12000, true},
    {ITEM_PLASMA, 0, 2000, 0, 15000, 1000, 0, 9000, 13500, false},
    {ITEM_NUKE, 0, 3000, 18000, 7000, 15000, 18000, 7000, 10500, true},
};

// Cycle order of each group.
const int kPrimaryCycle[] = {ITEM_GUN, ITEM_LASER, ITEM_BOOST, ITEM_BUOY};
const int kSecondaryCycle[] = {ITEM_MISSILE, ITEM_PLASMA, ITEM_NUKE};

const ItemRow *row_of(int item) {
  for (const ItemRow &r : kItems)
    if (r.item == item) return &r;
  return nullptr;
}

}  // namespace

// The argument must equal one row's bit. A mask of two items matches no row and changes nothing,
// just like an item not owned.
int ActivateItem(int item) {
  const int previous = PlayerState.SelectedItems;
  const ItemRow *r = row_of(item);
  if (!r || !(PlayerState.OwnedItems & item)) return previous;
  const bool net = NetGameActive != 0;
  // The single-player product is cut toward zero: a missile at difficulty 0.75 gives 0.75 * 500 =
  // 375. Network damage ignores the difficulty.
  const int damage = net ? r->net_damage : int(OptionDifficulty * r->damage_factor);
  const float range = net ? r->net_range : r->range;
  const float speed = net ? r->net_speed : CurrentLevel <= 2 ? r->speed_early : r->speed_late;
  if (r->primary) {
    PlayerState.PrimaryDamage = damage;
    PlayerState.PrimaryRange = range;
    // Clearing the whole group first leaves one item selected in it, while the other group's bits
    // stay as they are.
    PlayerState.SelectedItems &= ~ITEM_PRIMARY_MASK;
  } else {
    PlayerState.SecondaryDamage = damage;
    if (r->sets_range) PlayerState.SecondaryRange = range;
    PlayerState.SecondarySpeed = speed;
    PlayerState.SelectedItems &= ~ITEM_SECONDARY_MASK;
  }
  PlayerState.SelectedItems |= item;
  return previous;
}

int CycleItem(int group) {
  const int *cycle = group ? kPrimaryCycle : kSecondaryCycle;
  const int count = group ? 4 : 3;
  int at = -1;
  for (int i = 0; i < count; i++)
    if (PlayerState.SelectedItems & cycle[i]) at = i;
  if (at < 0) return 0;
  // Steps 1 to count - 1 try each other item once and never the selected one. With the nuke
  // selected (at = 2), step 1 gives 3 % 3 = 0, the missile, and step 2 the plasma.
  for (int step = 1; step < count; step++) {
    int item = cycle[(at + step) % count];
    if (PlayerState.OwnedItems & item) {
      ActivateItem(item);
      return 1;
    }
  }
  return 0;
}

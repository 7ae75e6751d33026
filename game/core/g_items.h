// The player's items: a primary group (machine gun, laser, boost, buoy)
// and a secondary group (missile, plasma, nuke), as bits of PlayerState's
// owned and selected sets. Activating an item selects it alone in its
// group and sets the group's damage, range and speed.
#pragma once

constexpr int ITEM_GUN = 0x10000;
constexpr int ITEM_LASER = 0x20000;
constexpr int ITEM_BOOST = 0x40000;
constexpr int ITEM_BUOY = 0x80000;
constexpr int ITEM_MISSILE = 0x1;
constexpr int ITEM_PLASMA = 0x10;
constexpr int ITEM_NUKE = 0x8;
constexpr int ITEM_PRIMARY_MASK = ITEM_GUN | ITEM_LASER | ITEM_BOOST | ITEM_BUOY;
constexpr int ITEM_SECONDARY_MASK = ITEM_MISSILE | ITEM_PLASMA | ITEM_NUKE;

// Returns the selected set from before; an item not owned changes nothing.
int ActivateItem(int item);
// group 1 primary, 0 secondary: the next owned item after the selected one
// in cycle order, wrapping; nothing when the group has no selection.
int CycleItem(int group);

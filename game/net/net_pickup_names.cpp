// Which pickups a network level really places: the weapons the set-up
// switched off give way to enabled ones, taken in turn.

#include <cstdio>

#include "net_public.h"

namespace {

enum Choice { MISSILE, PLASMA, LASER, NUKE, BULLETS };

struct Offer {
  uint32_t bit;
  const char *weapon_name;  // null: never a weapon pickup
  int weapon_kind;
  const char *ammo_name;    // null: never an ammunition pickup
  int ammo_kind;
};

const Offer kOffers[] = {
    {0x1, "NET_MISL_WEAP", NET_PICKUP_MISSILE_LAUNCHER, "NET_MISL_AMO", NET_PICKUP_MISSILES},
    {0x10, "NET_PLAS_WEAP", NET_PICKUP_PLASMA_GUN, "NET_CELL_AMO", NET_PICKUP_CELLS},
    {0x20000, "NET_LASE_WEAP", NET_PICKUP_LASER, nullptr, 0},
    {0x8, "NET_NUKE_WEAP", NET_PICKUP_NUKE_LAUNCHER, "NET_NUKE_AMO", NET_PICKUP_NUKES},
    {0x10000, nullptr, 0, "NET_BULL_AMO", NET_PICKUP_BULLETS},
};

// The weapon each replaceable kind stands for, and whether it is a weapon.
struct Replaceable {
  int kind;
  Choice choice;
  bool weapon;
};
const Replaceable kReplaceable[] = {
    {NET_PICKUP_MISSILE_LAUNCHER, MISSILE, true}, {NET_PICKUP_PLASMA_GUN, PLASMA, true},
    {NET_PICKUP_LASER, LASER, true},              {NET_PICKUP_NUKE_LAUNCHER, NUKE, true},
    {NET_PICKUP_MISSILES, MISSILE, false},        {NET_PICKUP_CELLS, PLASMA, false},
    {NET_PICKUP_NUKES, NUKE, false},
};

Choice weapon_list[4], ammo_list[4];
int weapon_count, ammo_count;
unsigned counter;

}  // namespace

int NetPickups(char *name, size_t size, int kind) {
  if (!name) {
    counter = 0;
    weapon_count = ammo_count = 0;
    const Choice weapons[] = {MISSILE, PLASMA, LASER, NUKE};
    for (Choice c : weapons)
      if (NetSettings.weapons & kOffers[c].bit) weapon_list[weapon_count++] = c;
    ammo_list[ammo_count++] = BULLETS;
    const Choice ammo[] = {MISSILE, PLASMA, NUKE};
    for (Choice c : ammo)
      if (NetSettings.weapons & kOffers[c].bit) ammo_list[ammo_count++] = c;
    return 0;
  }
  const Replaceable *r = nullptr;
  for (const Replaceable &x : kReplaceable)
    if (x.kind == kind) r = &x;
  if (!r || (NetSettings.weapons & kOffers[r->choice].bit)) return kind;
  bool weapon = r->weapon;
  Choice c;
  if (weapon && weapon_count == 0) {
    weapon = false;
    c = BULLETS;
  } else if (weapon) {
    c = weapon_list[counter % unsigned(weapon_count)];
  } else {
    // The list always holds the bullets once it was built; before that the
    // bullets stand in.
    c = ammo_count ? ammo_list[counter % unsigned(ammo_count)] : BULLETS;
  }
  counter++;
  const Offer &o = kOffers[c];
  // A weapon mode choice always has a weapon name; bullets never do.
  if (weapon && o.weapon_name) {
    std::snprintf(name, size, "%s", o.weapon_name);
    return o.weapon_kind;
  }
  std::snprintf(name, size, "%s", o.ammo_name);
  return o.ammo_kind;
}

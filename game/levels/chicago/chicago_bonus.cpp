// Level Chicago's TIME pickups: taking one adds its seconds to the mission
// clock, shows them as the last time bonus and scores 2000.

#include "chicago_bonus.h"

#include "fe_hud_public.h"
#include "fe_message_window.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_pickup.h"
#include "g_registry.h"
#include "g_player.h"
#include "game_public.h"
#include "net_format.h"
#include "rx_db_public.h"
#include "svc_public.h"

// Pickups respond to touch only while BonusSwitch is on. OnBonusTouch then checks the object's
// state, removes it and pays out time, score and window messages.
int BonusSwitch;
int BonusTaken;
int BonusScoreFlag = 1;

int OnBonusTouch(TriggerRecord *trigger, int) {
  if (!BonusSwitch || !trigger) return 1;
  BonusTaken = 1;
  RX_OBI *object = trigger->Object;
  int state = 0;
  // BonusTaken is already set here, even if this check refuses the pickup.
  if (!object || RX_obi_inq_state(object, &state) != 0 || state != 1) return 1;
  const int value = int(int32_t(trigger->User[0]));
  // Must come before RemoveObject, because it is given the object.
  NotePickupTaken(object);
  RemoveObject(object);
  PlaySoundOn("BUOY", PlayerVehicle(), 8);
  if (BonusScoreFlag) {
    MissionAddTime(float(value));
    // Keeps the low 15 bits: 30 stays 30, while -1 would show as 32767.
    HudTimeBonus(value & 0x7fff);
  }
  AddScore(2000);
  if (HudShown && MessageWindow) {
    auto *window = static_cast<FeMessageWindow *>(MessageWindow);
    const char *head = TextByIndex(0);
    MessageWindowPost(window, head ? head : "", 0);
    char text[128];
    const TextFormatArg arg = TextArgInt(value);
    const char *format = TextByIndex(1);
    TextFormatBounded(text, sizeof text, format ? format : "", &arg, 1);
    MessageWindowPost(window, text, 0);
  }
  return 0;
}

// The TIME pickups' touch callback.

#include "chicago_bonus.h"

#include <cstdio>

#include "fe_message_window.h"
#include "fe_public.h"
#include "g_player.h"
#include "g_trigger.h"
#include "game_public.h"
#include "lvl_public.h"
#include "net_format.h"
#include "svc_public.h"

int BonusSwitch = 1;
int BonusTaken;
int BonusScores = 1;
int LastBonus;
int BonusMessages = 1;

int OnBonusTouch(TriggerRecord *trigger, int) {
  if (!trigger || !BonusSwitch) return 1;
  BonusTaken = 1;
  RX_OBI *obi = GameInstanceLive(trigger->Object, trigger->ObjectId);
  int state = 0;
  if (obi) RX_obi_inq_state(obi, &state);
  if (!obi || state != 1) return 1;
  const int value = int(trigger->User[0]);
  RemoveObject(obi);
  PlaySoundOn("BUOY", PlayerVehicle(), 8);
  if (BonusScores) {
    MissionAddTime(float(value));
    LastBonus = value;
  }
  AddScore(2000);
  if (BonusMessages && MessageWindow) {
    auto *window = static_cast<FeMessageWindow *>(MessageWindow);
    if (const char *taken = TextByIndex(0)) MessageWindowPost(window, taken, 0);
    char text[128] = "";
    const TextFormatArg arg = TextArgInt(value);
    TextFormatBounded(text, sizeof text, TextByIndex(1) ? TextByIndex(1) : "", &arg, 1);
    MessageWindowPost(window, text, 0);
  }
  return 0;
}

// The chat line of a network game: a key picks the addressee and opens
// the entry line, each update shows what is typed, return sends it as
// record 11 and echoes it in the network message window. Preset messages
// from net.dat go out the same way.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "fe_message_window.h"
#include "fe_public.h"
#include "net_format.h"
#include "netplay_public.h"
#include "svc_public.h"

int NetChatActive;
int NetChatSlot = -1;
NetSavedSettings NetSaved;
FeMessageWindow *NetMessageWindow;

namespace {

constexpr int kChatChars = 45;
char last_posted[128];
char prompt[128];

int local_slot() {
  for (int i = 0; i < NET_MAX_PLAYER; i++)
    if (NetPlayer[i].active && NetPlayer[i].id == NetLocalId) return i;
  return -1;
}

int local_team() {
  int me = local_slot();
  int t = me >= 0 ? NetPlayer[me].team : 0;
  return t >= 0 && t < NET_MAX_PLAYER ? t : 0;
}

int draw_prompt() {
  const float *c = NetTeam[local_team()].colour;
  return DrawStringAligned(0.031f, 0.041f, prompt, 0.25f, -0.8726f, c[0], c[1], c[2], c[3]);
}

}  // namespace

void NetPost(const char *line, int colour) {
  if (!line) return;
  std::snprintf(last_posted, sizeof last_posted, "%s", line);
  if (NetMessageWindow) MessageWindowPost(NetMessageWindow, line, colour);
  // The headless demo reads what each process saw from its output.
  std::printf("Krovane: net message: %s\n", line);
  std::fflush(stdout);
}

const char *NetLastPostedLine() { return last_posted; }

void NetChatPrompt(int list_index) {
  int slot = NetPlayerByListIndex(list_index);
  if (slot >= 0 && slot == local_slot()) return;
  NetChatSlot = slot;
  NetChatActive = 1;
  BeginTextEntry(1, kChatChars);
}

void NetChatPoll() {
  if (!NetChatActive) return;
  const char *text = GetTextEntry();
  size_t n = text ? std::strlen(text) : 0;
  // The text ends with the cursor mark: the character before it is the
  // last one typed.
  if (n < 2 || text[n - 2] != '\n') {
    if (NetChatSlot < 0)
      std::snprintf(prompt, sizeof prompt, "TO EVERYONE : %s", text ? text : "");
    else
      std::snprintf(prompt, sizeof prompt, "TO %s : %s", NetPlayer[NetChatSlot].name, text);
    QueueDisplay2D(draw_prompt);
    return;
  }
  char line[64];
  size_t len = n - 2 < sizeof line - 1 ? n - 2 : sizeof line - 1;
  std::memcpy(line, text, len);
  line[len] = 0;
  if (len) NetSendChat(line, NetChatSlot, 1);
  EndTextEntry();
  NetChatActive = 0;
}

void NetSendChat(const char *text, int number, int direct) {
  if (!text) return;
  char upper[256];
  size_t n = 0;
  for (; text[n] && n < sizeof upper - 1; n++) upper[n] = char(std::toupper((unsigned char)text[n]));
  upper[n] = 0;
  int slot = direct ? number : NetPlayerByListIndex(number);
  if (slot >= NET_MAX_PLAYER) slot = -1;
  DPID to = slot < 0 ? 0 : NetPlayer[slot].id;
  NetSendChat(to, upper);
  char echo[160];
  if (slot < 0) {
    TextFormatArg args[] = {TextArgString(upper)};
    TextFormatBounded(echo, sizeof echo, TextByIndex(13), args, 1);
  } else {
    TextFormatArg args[] = {TextArgString(NetPlayer[slot].name), TextArgString(upper)};
    TextFormatBounded(echo, sizeof echo, TextByIndex(12), args, 2);
  }
  NetPost(echo, local_team());
}

int NetSendPresetChat(int preset, int list_index) {
  if (preset < 0 || preset >= NET_PRESETS) return 0;
  int slot = NetPlayerByListIndex(list_index);
  if (slot >= 0 && slot == local_slot()) return 0;
  if (!NetSaved.presets[preset][0]) return 0;
  NetSendChat(NetSaved.presets[preset], list_index, 0);
  return 1;
}

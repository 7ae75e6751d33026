// The English language file. The game looks texts up by number, and a
// number is the entry's position in the file, so the table below is
// written out densely: a number without its own text gets a visible
// stand-in ("TEXT 17") rather than shifting every later entry.

#include <cstdio>
#include <string>

#include "dd_public.h"

namespace {

struct DD_Text {
  int number;
  const char *text;
};

// Texts whose use the game's code fixes (formats included: the callers pass
// exactly these arguments, so the conversions must match).
const DD_Text dd_english[] = {
    {0, "TIME BONUS"},
    {1, "+%d SECONDS"},
    // Network pickups: what was taken.
    {3, "NEW ITEM"},
    {4, "NEW WEAPON"},
    {5, "PLASMA GUN"},
    {14, "MISSILE LAUNCHER"},
    {15, "LASER"},
    {16, "NUKE LAUNCHER"},
    {17, "BOOSTER"},
    {18, "BULLETS"},
    {19, "MISSILES"},
    {20, "PLASMA CELLS"},
    {21, "NUKES"},
    {22, "ENERGY"},
    {23, "BUOY"},
    {24, "AMMUNITION OF A DEAD PLAYER"},
    // Network kills: self, another team's player, a team mate.
    {10, "%s DESTROYED HIMSELF"},
    {11, "%s DESTROYED %s"},
    {12, "TO %s: %s"},
    {13, "TO ALL: %s"},
    {25, "BUOY DROPPED"},
    {26, "BUOY LOST"},
    // Prairie's buoys: how many are left, and the way out once none is.
    {27, "%d BUOYS LEFT TO COLLECT"},
    {28, "ONE BUOY LEFT TO COLLECT"},
    {8, "ALL BUOYS COLLECTED: REACH THE PORTAL"},
    // Tunnel's boost pads: a boost starts, ends at the exit pad, is held
    // by fire and goes on after a count (the number of seconds).
    {29, "BOOST"},
    {30, "BOOST OFF"},
    {31, "BOOST HELD"},
    {32, "BOOST AGAIN IN %d SECONDS"},
    // Water's nuke tokens: the one taken (by its number), how many are
    // left, and the nuke all five give.
    {34, "NUKE TOKEN ONE"},
    {35, "NUKE TOKEN TWO"},
    {36, "NUKE TOKEN THREE"},
    {37, "NUKE TOKEN FOUR"},
    {38, "NUKE TOKEN FIVE"},
    {39, "%d NUKE TOKENS LEFT TO COLLECT"},
    {40, "ONE NUKE TOKEN LEFT TO COLLECT"},
    {41, "ALL FIVE NUKE TOKENS: THE NUKE IS ARMED"},
    // The mission texts of levels 0 to 4: Prairie, Tunnel, Canyon, Chicago, Water.
    {42, "PRAIRIE:\\nCOLLECT THE FIVE BUOYS,\\nTHEN REACH THE PORTAL"},
    {43, "TUNNEL:\\nDESTROY THE MACHINE AT THE END"},
    {44, "CANYON:\\nREACH THE END OF THE CANYON"},
    {45, "CHICAGO:\\nCLEAR THE CITY OF ENEMIES"},
    {46, "WATER:\\nCOLLECT THE FIVE NUKE TOKENS\\nTO ARM THE NUKE"},
    {47, "%s DESTROYED TEAM MATE %s"},
    {49, "THE NETWORK GAME CANNOT START"},
    {57, "ONLY ONE TEAM HAS PLAYERS. PLAY ANYWAY?"},
    {58, "KROVANE"},
    {59, "DO YOU REALLY WANT TO QUIT?"},
    // The HUD's weapon panel: the four weapons, then the three specials.
    {60, "GUN"},
    {61, "LASER"},
    {62, "BOOSTER"},
    {63, "BUOY"},
    {64, "MISSILE"},
    {65, "PLASMA"},
    {66, "NUKE"},
    {67, "KILLS"},
    // The play and after-play screens.
    {71, "GAME OVER"},
    {72, "MISSION COMPLETE"},
    {73, "INSERT %d MORE COINS"},
    {74, "PRESS FIRE TO START"},
    {75, "LOADING"},
    {76, "PRESS FIRE TO GO ON"},
    {79, "PRESS FIRE TO CONTINUE"},
    {80, "LAST LIFE"},
    {81, "%d LIVES LEFT"},
    {82, "MISSILE LOCK"},
    {84, "RELEASE THE JOYSTICK"},
    {85, "TEAM %s WINS THE GAME"},
    {86, "TEAM %s LEADS"},
    {87, "%s WINS THE GAME"},
    {88, "%s LEADS"},
    {89, "RED"},
    {90, "BLUE"},
    {91, "PURPLE"},
    {92, "ORANGE"},
    {93, "GREEN"},
    {94, "YELLOW"},
    {95, "VIOLET"},
    {96, "TEAL"},
    {97, "DRAW GAME"},
    {98, "A NEW LEVEL IS OPEN"},
    {99, "PRESS FIRE TO PLAY AGAIN"},
    {100, "WELL DONE"},
    {101, "PRESS FIRE TO PLAY AGAIN"},
    {102, "CHOOSE A LEVEL"},
    {103, "ALL LEVELS IN A ROW"},
    {104, "THE SESSION IS FULL"},
    {106, "KEY"},
    {107, "JOYSTICK"},
    {108, "AXIS"},
    {109, "HAT"},
    {110, "LINEAR"},
    {111, "SOFT"},
    {112, "SMOOTH"},
    {113, "FINE"},
    {114, "FINEST"},
    {115, "TURN"},
    {116, "THRUST"},
    {117, "SLIDE"},
    {118, "LOOK"},
    {119, "CLIMB"},
    {120, "BUTTON"},
    {121, "CANCEL"},
    {123, "DEATH MATCH"},
    {124, "TEAM PLAY"},
    {125, "%d MINUTES"},
    {126, "%d KILLS"},
    {127, "UNLIMITED"},
    {128, "PRAIRIE"},
    {129, "CANYON"},
    {130, "CHICAGO"},
    {131, "WATER"},
    {132, "FALLS"},
    {133, "LOW"},
    {134, "MEDIUM"},
    {135, "HIGH"},
    {136, "SLOW"},
    {137, "MEDIUM"},
    {138, "FAST"},
    {139, "%d MS"},
    {140, "THIS COMPUTER HAS LITTLE MEMORY FOR A NETWORK GAME"},
    {141, "DO NOT SHOW THIS AGAIN"},
    {122, "OK"},
    {142, "HALL OF FAME"},
    {143, "PRAIRIE"},
    {144, "TUNNEL"},
    {145, "CANYON"},
    {146, "CHICAGO"},
    {147, "WATER"},
    {148, "HALL OF FAME"},
};

constexpr int DD_TEXT_COUNT = 149;

}  // namespace

void DD_scramble_language(const std::string &plain, std::vector<uint8_t> *out) {
  out->clear();
  std::string text = plain;
  if (text.find('*') == std::string::npos) text += '*';
  out->reserve(text.size());
  for (unsigned char b : text) {
    unsigned v = (b & 0x77u) | ((b >> 3) & 1u) << 7 | ((b >> 7) & 1u) << 3;
    out->push_back(uint8_t(~v));
  }
}

int DD_english_text_count() { return DD_TEXT_COUNT; }

std::string DD_english_text() {
  std::string s = "// Krovane English texts (demo data), one text per line by number\r\n";
  const char *texts[DD_TEXT_COUNT] = {};
  for (const DD_Text &t : dd_english) texts[t.number] = t.text;
  for (int i = 0; i < DD_TEXT_COUNT; i++) {
    char stand_in[32];
    if (!texts[i]) std::snprintf(stand_in, sizeof stand_in, "TEXT %d", i);
    s += texts[i] ? texts[i] : stand_in;
    s += "\r\n";
  }
  return s + "*";
}

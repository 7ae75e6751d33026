// The network set-up dialogs' templates: where each control lies and what
// kind it is, in dialog pixels of a 640 x 480 window (a caption band takes
// the top 30 pixels). Every language's resource number gets the same
// layout with its language's labels; the texts the dialogs set themselves
// come from the language file.

#include <cstring>
#include <vector>

#include "netplay_local.h"
#include "win32_dialog.h"

namespace {

// Constant tables hold the controls of each dialog, a second table maps English labels to their
// translations, and one registration call combines the two. For each resource number it copies a
// dialog's controls, swaps the label pointers for those of the language, and hands the finished
// template to the dialog layer. The English wording is the key between the tables, so a label and
// its translation row must be spelled alike. A flag shared by all calls lets the templates be
// added once per process.
constexpr int kStatic = W32_CTL_STATIC, kEdit = W32_CTL_EDIT, kButton = W32_CTL_BUTTON,
              kDefault = W32_CTL_DEFBUTTON, kCheck = W32_CTL_CHECKBOX, kList = W32_CTL_LISTBOX,
              kCombo = W32_CTL_COMBOBOX;

// Rows read number, kind, x, y, width, height, text. Labels share the number -1, so that number
// cannot single one out. Right edges line up at 384, as in 16 + 368 for the list and 304 + 80 for
// Cancel, which leaves a margin of 16 in the dialog's width of 400.
const W32_DialogItem kConnection[] = {
    {-1, kStatic, 16, 38, 120, 22, "Player Name :"},
    {1063, kEdit, 140, 38, 90, 22, nullptr},
    {-1, kStatic, 16, 68, 200, 18, "Connection :"},
    {1065, kList, 16, 88, 368, 94, nullptr},
    {1066, kButton, 16, 194, 180, 28, "&Join Existing Game"},
    {1067, kDefault, 204, 194, 180, 28, "&Start New Game"},
    {IDCANCEL, kButton, 304, 232, 80, 28, "Cancel"},
};

// The list and the Cancel button both end at 324 (16 + 308 and 244 + 80), 16 short of the width of
// 340 given in kLayouts; a change to one of these numbers needs the others changed with it.
const W32_DialogItem kSelect[] = {
    {-1, kStatic, 16, 38, 200, 18, "Games :"},
    {1069, kList, 16, 58, 308, 124, nullptr},
    {IDOK, kDefault, 148, 192, 80, 28, "OK"},
    {IDCANCEL, kButton, 244, 192, 80, 28, "Cancel"},
};

// The label ends at 126 and the edit field starts at 130, so a translation of the label has 110
// pixels to fit in.
const W32_DialogItem kNewGame[] = {
    {-1, kStatic, 16, 46, 110, 22, "Game Name :"},
    {1068, kEdit, 130, 46, 90, 22, nullptr},
    {IDOK, kDefault, 124, 98, 80, 28, "OK"},
    {IDCANCEL, kButton, 220, 98, 80, 28, "Cancel"},
};

// The check box's label is a text of its own laid over the box's row, so
// that a click on the label ticks the box too.
const W32_DialogItem kMemory[] = {
    {1092, kStatic, 16, 38, 448, 100, nullptr},
    {1094, kCheck, 16, 146, 448, 20, nullptr},
    {1093, kStatic, 36, 146, 428, 20, nullptr},
    {IDOK, kDefault, 384, 182, 80, 28, "OK"},
};

// The multiplayer dialog: the host's choices top left, players and team
// colours top right, the chat bottom left, the preset messages right.
const W32_DialogItem kMultiplayer[] = {
    {-1, kStatic, 8, 32, 128, 22, "Session Mode :"},
    {1085, kCombo, 140, 32, 176, 22, nullptr},
    {-1, kStatic, 8, 58, 128, 22, "Winning :"},
    {1081, kCombo, 140, 58, 176, 22, nullptr},
    {-1, kStatic, 8, 84, 128, 22, "Area :"},
    {1083, kCombo, 140, 84, 176, 22, nullptr},
    {-1, kStatic, 8, 110, 128, 22, "Radar Range :"},
    {1080, kCombo, 140, 110, 176, 22, nullptr},
    {-1, kStatic, 8, 136, 128, 22, "Bonus Rate :"},
    {1082, kCombo, 140, 136, 176, 22, nullptr},
    {-1, kStatic, 8, 162, 128, 22, "Tick Rate :"},
    {1084, kCombo, 140, 162, 176, 22, nullptr},
    {-1, kStatic, 8, 192, 120, 18, "Weapons :"},
    {1026, kCheck, 8, 212, 100, 20, "Missile"},
    {1027, kCheck, 110, 212, 100, 20, "Laser"},
    {1028, kCheck, 212, 212, 104, 20, "Plasma"},
    {1029, kCheck, 8, 234, 100, 20, "Nuke"},
    {1030, kCheck, 110, 234, 100, 20, "Booster"},
    {1031, kCheck, 212, 234, 104, 20, "First Aid"},
    {-1, kStatic, 324, 32, 120, 18, "Players :"},
    {1045, kList | W32_CTL_OWNERDRAW | W32_CTL_EXTENDEDSEL, 324, 52, 200, 124, nullptr},
    {-1, kStatic, 532, 32, 100, 18, "Teams :"},
    {1072, kButton | W32_CTL_OWNERDRAW, 532, 52, 46, 26, nullptr},
    {1073, kButton | W32_CTL_OWNERDRAW, 584, 52, 46, 26, nullptr},
    {1074, kButton | W32_CTL_OWNERDRAW, 532, 83, 46, 26, nullptr},
    {1075, kButton | W32_CTL_OWNERDRAW, 584, 83, 46, 26, nullptr},
    {1076, kButton | W32_CTL_OWNERDRAW, 532, 114, 46, 26, nullptr},
    {1077, kButton | W32_CTL_OWNERDRAW, 584, 114, 46, 26, nullptr},
    {1078, kButton | W32_CTL_OWNERDRAW, 532, 145, 46, 26, nullptr},
    {1079, kButton | W32_CTL_OWNERDRAW, 584, 145, 46, 26, nullptr},
    {-1, kStatic, 8, 260, 100, 18, "Chat :"},
    {1090, kList, 8, 280, 376, 124, nullptr},
    {1089, kEdit, 8, 412, 290, 24, nullptr},
    {1091, kButton, 304, 410, 80, 28, "Send"},
    {-1, kStatic, 392, 184, 120, 18, "Messages :"},
    {1046, kEdit, 392, 204, 240, 22, nullptr},
    {1055, kEdit, 392, 229, 240, 22, nullptr},
    {1056, kEdit, 392, 254, 240, 22, nullptr},
    {1057, kEdit, 392, 279, 240, 22, nullptr},
    {1058, kEdit, 392, 304, 240, 22, nullptr},
    {1059, kEdit, 392, 329, 240, 22, nullptr},
    {1060, kEdit, 392, 354, 240, 22, nullptr},
    {1061, kEdit, 392, 379, 240, 22, nullptr},
    {1062, kEdit, 392, 404, 240, 22, nullptr},
    {IDOK, kDefault, 432, 442, 96, 30, "Play"},
    {IDCANCEL, kButton, 536, 442, 96, 30, "Cancel"},
};

// Ties one set of controls to the resource numbers under which it is registered; the template's
// own caption and labels are the English ones.
struct Layout {
  // The index follows the order of Words::text: English, French, German, Italian, Spanish.
  int resources[5];  // by language
  W32_DialogTemplate tmpl;
};

// Taking the array by reference keeps its length in the type, so a plain pointer is refused at
// compile time; kConnection, with its seven rows, gives 7.
template <size_t N>
constexpr int count(const W32_DialogItem (&)[N]) {
  return int(N);
}

// Index 2 of the second row is 112, which therefore gets the German caption "Spiel beitreten".
// Five equal numbers make a dialog that is registered once.
const Layout kLayouts[] = {
    {{102, 123, 124, 125, 126}, {"Network Connection", 400, 272, kConnection, count(kConnection)}},
    {{103, 111, 112, 113, 114}, {"Select Existing Game", 340, 232, kSelect, count(kSelect)}},
    {{104, 115, 116, 117, 118}, {"Start New Game", 320, 140, kNewGame, count(kNewGame)}},
    {{101, 119, 120, 121, 122}, {"Multiplayer Game", 640, 480, kMultiplayer, count(kMultiplayer)}},
    {{127, 127, 127, 127, 127}, {"Memory", 480, 222, kMemory, count(kMemory)}},
};

// The templates' texts in English, French, German, Italian and Spanish
// (code page 1252), short enough for their controls.
struct Words {
  // Entry 0 is both the English text and the search key.
  const char *text[5];
};
// Keys must match the control tables to the letter, including "&" and the space before a colon.
// One row serves all uses of a label, as "Cancel" does for several dialogs. The French radar label
// is split into two literals because a hex escape takes in all hex digits that follow: the "e"
// after \xE9 would otherwise become part of the number.
const Words kWords[] = {
    {{"Network Connection", "Connexion r\xE9seau", "Netzwerkverbindung", "Connessione di rete", "Conexi\xF3n de red"}},
    {{"Select Existing Game", "Rejoindre une partie", "Spiel beitreten", "Partite esistenti", "Partidas existentes"}},
    {{"Start New Game", "Nouvelle partie", "Neues Spiel", "Nuova partita", "Nueva partida"}},
    {{"Multiplayer Game", "Partie multijoueur", "Mehrspieler-Spiel", "Partita multigiocatore", "Partida multijugador"}},
    {{"Player Name :", "Joueur :", "Spieler :", "Giocatore :", "Jugador :"}},
    {{"Connection :", "Connexion :", "Verbindung :", "Connessione :", "Conexi\xF3n :"}},
    {{"&Join Existing Game", "&Rejoindre", "&Beitreten", "&Unisciti", "&Unirse"}},
    {{"&Start New Game", "&Nouvelle partie", "&Neues Spiel", "&Nuova partita", "&Nueva partida"}},
    {{"Cancel", "Annuler", "Abbrechen", "Annulla", "Cancelar"}},
    {{"Games :", "Parties :", "Spiele :", "Partite :", "Partidas :"}},
    {{"Game Name :", "Nom :", "Name :", "Nome :", "Nombre :"}},
    {{"Session Mode :", "Mode :", "Modus :", "Modalit\xE0 :", "Modo :"}},
    {{"Winning :", "Victoire :", "Sieg :", "Vittoria :", "Victoria :"}},
    {{"Area :", "Zone :", "Gebiet :", "Zona :", "Zona :"}},
    {{"Radar Range :", "Port\xE9" "e radar :", "Radarweite :", "Radar :", "Radar :"}},
    {{"Bonus Rate :", "Bonus :", "Bonusrate :", "Bonus :", "Bonos :"}},
    {{"Tick Rate :", "Cadence :", "Taktrate :", "Cadenza :", "Ritmo :"}},
    {{"Weapons :", "Armes :", "Waffen :", "Armi :", "Armas :"}},
    {{"Missile", "Missile", "Rakete", "Missile", "Misil"}},
    {{"Laser", "Laser", "Laser", "Laser", "L\xE1ser"}},
    {{"Nuke", "Bombe", "Atom", "Atomica", "Nuclear"}},
    {{"Booster", "Turbo", "Turbo", "Turbo", "Turbo"}},
    {{"First Aid", "Soins", "Heilung", "Cure", "Botiqu\xEDn"}},
    {{"Players :", "Joueurs :", "Spieler :", "Giocatori :", "Jugadores :"}},
    {{"Teams :", "\xC9quipes :", "Teams :", "Squadre :", "Equipos :"}},
    {{"Chat :", "Dialogue :", "Chat :", "Chat :", "Chat :"}},
    {{"Send", "Envoyer", "Senden", "Invia", "Enviar"}},
    {{"Messages :", "Messages :", "Texte :", "Messaggi :", "Mensajes :"}},
    {{"Play", "Jouer", "Spielen", "Gioca", "Jugar"}},
    {{"Memory", "M\xE9moire", "Speicher", "Memoria", "Memoria"}},
};

// Looks a label up by its English wording and returns the entry for the language, which must be 0
// to 4 since the index is not checked. The pointers returned are to string literals or to the
// caller's own text, so nothing needs freeing.
const char *say(const char *english, int language) {
  // Controls without a label pass through here with null, which strcmp must not be given.
  if (!english) return nullptr;
  for (const Words &w : kWords)
    if (std::strcmp(w.text[0], english) == 0) return w.text[language];
  // A label without a row keeps its English text in all languages, as "OK" and "Plasma" do. A
  // misspelled key ends here too, without any error.
  return english;
}

// Set by the first registration and not cleared in this file.
bool registered;

}  // namespace

// Adds 21 templates on the first call: four dialogs in five languages and one shared by all of
// them.
void NetDialogLayoutRegister() {
  // Stands before the test of the flag, so it runs on every call, while the templates are added
  // only on the first.
  NetBitmapsRegister();
  if (registered) return;
  registered = true;
  for (const Layout &l : kLayouts)
    for (int language = 0; language < 5; language++) {
      // A resource every language shares (the memory warning) stays English.
      if (language > 0 && l.resources[language] == l.resources[0]) continue;
      // A fresh copy for each language, since the tables are const and the next language must
      // again find the English keys in them.
      std::vector<W32_DialogItem> items(l.tmpl.items, l.tmpl.items + l.tmpl.count);
      for (W32_DialogItem &item : items) item.text = say(item.text, language);
      // Size and control count carry over unchanged; only the caption and the control pointer are
      // replaced.
      W32_DialogTemplate t = l.tmpl;
      t.caption = say(l.tmpl.caption, language);
      // Points into this pass's vector, which is gone at the end of the loop body; the vector must
      // not grow between here and the call below.
      t.items = items.data();
      W32_dialog_resource_add(l.resources[language], &t);
    }
}

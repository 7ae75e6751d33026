// The track editor: its panels, menus and per-frame step. See g_editor.h.

#include "g_editor.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fe_menu_public.h"
#include "fe_public.h"
#include "fe_switch_public.h"
#include "g_track_callees.h"
#include "game_public.h"
#include "game_start_public.h"
#include "lvl_public.h"
#include "svc_public.h"

// Lets the user record, play, cut and paste the tracks of one metatrack, with this single state
// shared by the buttons, menus, timeline and frame step. InitVcrP builds a new metatrack and the
// panels; after that TrackEditorFrame turns the mouse into clicks, offers them to the menus,
// panels and timeline in turn, and then runs one step of play, recording or idle preview. State
// chooses the step: positive plays, negative records, zero is idle. File commands only open a
// dialog, and their work is done later in a completion handler that looks up the selected track
// again. FreeTrackRecorder releases everything and resets the state.
TrackEditorState TrackEditor;

namespace {

// The track list holds one widget more than this, because the METATRACK header comes first: track
// i is widget i + 1.
constexpr int EDITOR_TRACK_WIDGETS = METATRACK_MAX_TRACKS;
const float kVcrColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
const float kTrackColour[4] = {0.8f, 0.5f, 0.4f, 0.7f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
// The timeline strip under the VCR panel.
const float kTimelineRect[4] = {-0.63f, -0.98f, 0.987f, -0.91f};

// A failed load or save rings the console's bell.
void ed_bell() {
  std::fputc(7, stdout);
  std::fflush(stdout);
}

Metatrack *ed_meta() { return TrackEditor.Current; }

// Null covers both a missing metatrack and a selection outside its tracks, so callers need to test
// only this pointer.
TrackRecord *ed_selected() {
  Metatrack *m = ed_meta();
  if (!m || m->Selected < 0 || m->Selected >= m->TrackCount) return nullptr;
  return &m->Tracks[m->Selected];
}

Widget *ed_vcr(const char *name) { return WidgetFind(&TrackEditor.Vcr, name); }

// Changes only the disabled flag, and ignores a name that is not on the VCR panel.
void ed_enable(const char *name, int on) {
  if (Widget *w = ed_vcr(name)) {
    if (on) w->Flags &= ~WIDGET_DISABLED;
    else w->Flags |= WIDGET_DISABLED;
  }
}

int ed_track0_has_samples() {
  Metatrack *m = ed_meta();
  return m && m->TrackCount > 0 && m->Tracks[0].Count > 0;
}

// The track widgets follow the metatrack: a widget beyond its track count
// names no track and is disabled; the others carry their kind.
void ed_refresh_tracks() {
  Metatrack *m = ed_meta();
  WidgetList &l = TrackEditor.Tracks;
  // Starts at 1 to pass over the METATRACK header; widget 3, for example, stands for track 2.
  for (int w = 1; w < l.Count; w++) {
    int track = w - 1;
    Widget &wid = l.Widgets[w];
    if (!m || track >= m->TrackCount) {
      wid.Flags |= WIDGET_DISABLED;
      // A widget without a track is switched off as well, so that a track that is gone does not
      // stay the one that is on.
      wid.Flags &= ~WIDGET_ON;
      continue;
    }
    wid.Flags &= ~WIDGET_DISABLED;
    // Track 0 keeps the CAMERA label it was built with.
    if (track > 0) TrackLabel(&wid, track);
  }
}

// Transport ----------------------------------------------------------------

int ed_transport(Widget *w) {
  TrackEditorState &e = TrackEditor;
  Metatrack *m = ed_meta();
  if (!m) return 0;
  // The first letter of the widget's name picks the action. The resume button is named Esume
  // because R already means Record, so renaming a button in ed_build_vcr changes what it does.
  switch (w->Name[0]) {
    case 'P':  // Play
      if (e.State != EDITOR_IDLE) return 0;
      ed_enable("Record", 0);
      ed_enable("Stop", 1);
      return TrackPlay(m, 1);
    case 'R':  // Record
      if (e.State != EDITOR_IDLE) return 0;
      ed_enable("Play", 0);
      ed_enable("Stop", 1);
      return TrackRecordStart(m);
    case 'E': {  // rEsume: play up to the Out mark, then record
      if (e.State != EDITOR_IDLE) return 0;
      TrackRecord *t = ed_selected();
      if (!t) return 0;
      e.SelectionOn = 0;
      if (Widget *s = ed_vcr("Selection")) s->Flags &= ~WIDGET_ON;
      // Resuming on track 0 plays with the second argument 1, on another track with 0, the same
      // choice the PLAY menu item makes.
      if (!TrackPlay(m, m->Selected == 0)) return 0;
      // Play starts at the In mark only when that lies inside the track; an In of sample 0 or
      // less, or at or past the last sample's end, starts from 0.
      int in = TrackSampleIndex(e.Time.In);
      e.Time.Cursor = in > 0 ? e.Time.In : 0.0f;
      if (in >= t->Count) e.Time.Cursor = 0.0f;
      // An Out mark past the end is pulled back to the last sample, so that the switch to
      // recording comes where the samples end. With 100 samples it becomes the time of sample 99.
      if (TrackSampleIndex(e.Time.Out) >= t->Count)
        e.Time.Out = t->Count > 0 ? float(t->Count - 1) / TRACK_SAMPLES_PER_SECOND : 0.0f;
      ed_enable("Play", 0);
      ed_enable("Stop", 1);
      // Set after TrackPlay, so this state is the one that stands. TrackEditorFrame makes the
      // switch to recording once the cursor reaches Out.
      e.State = EDITOR_PLAY_THEN_RECORD;
      return 1;
    }
    case 'S':  // Stop
      ed_enable("Stop", 0);
      // Play depends on track 0 alone, whichever track is selected.
      ed_enable("Play", ed_track0_has_samples());
      ed_enable("Record", 1);
      e.State = EDITOR_IDLE;
      return 1;
    default:
      return 0;
  }
}

int ed_edit_widget(Widget *w) { return TrackEditorEdit(w->Name); }

// VCR icons ------------------------------------------------------------------

void ed_triangle(float x0, float y0, float x1, float y1, const float c[4]) {
  // The upright edge is at x0 and the tip at x1, halfway up, so the triangle points right when x1
  // is the larger.
  glBegin(GL_TRIANGLES);
  glColor4f(c[0], c[1], c[2], c[3]);
  glVertex3f(x0, y0, -1e-6f);
  glVertex3f(x0, y1, -1e-6f);
  glVertex3f(x1, (y0 + y1) * 0.5f, -1e-6f);
  glEnd();
}

// Takes a quarter off each side, leaving the middle half in both directions: {0, 0, 16, 8} becomes
// {4, 2, 12, 6}.
void ed_inset(const float r[4], float out[4]) {
  float dx = (r[2] - r[0]) * 0.25f, dy = (r[3] - r[1]) * 0.25f;
  out[0] = r[0] + dx;
  out[1] = r[1] + dy;
  out[2] = r[2] - dx;
  out[3] = r[3] - dy;
}

int ed_draw_play(const float r[4], const float c[4]) {
  float i[4];
  ed_inset(r, i);
  ed_triangle(i[0], i[1], i[2], i[3], c);
  return 0;
}
int ed_draw_stop(const float r[4], const float c[4]) {
  float i[4];
  ed_inset(r, i);
  return DrawRect(i, c);
}
int ed_draw_resume(const float r[4], const float c[4]) {
  float i[4];
  ed_inset(r, i);
  // Two triangles of half the width stand side by side and meet at the middle.
  float mid = (i[0] + i[2]) * 0.5f;
  ed_triangle(i[0], i[1], mid, i[3], c);
  ed_triangle(mid, i[1], i[2], i[3], c);
  return 0;
}

// Menus ----------------------------------------------------------------------

int ed_menu_track(int index) {
  Metatrack *m = ed_meta();
  // A bad index leaves the old selection in place, and the 0 tells the caller to go no further.
  if (!m || index < 0 || index >= m->TrackCount) return 0;
  m->Selected = index;
  return 1;
}

// The value goes with the open menu: for a track it is the index the grey rules test and
// ed_track_command selects again.
int ed_open_menu_at(Widget *w, const char *menu, int value) {
  return MenuOpen(&TrackEditor.Menus, menu, w->Rect, 1, 1, value);
}

int ed_track_clicked(Widget *w) {
  // Taking 1 off allows for the header widget; a result below 0 is refused by ed_menu_track.
  int index = WidgetIndex(&TrackEditor.Tracks, w) - 1;
  if (!ed_menu_track(index)) return 0;
  // Track 0 has a menu of its own without TYPE and APPEND, and its RECORD is not greyed for want
  // of a kind.
  return ed_open_menu_at(w, index == 0 ? "Track_Camera" : "Track", index);
}

int ed_metatrack_clicked(Widget *w) { return ed_open_menu_at(w, "Metatrack", 0); }

// Grey rules, run as a menu opens with the track's index.
int ed_grey_empty(MenuItem *item, int value) {
  Metatrack *m = ed_meta();
  // The range tests come before the sample count, so a bad index greys the item instead of reading
  // past the tracks. The flag is written both ways because the same item is tested again at the
  // next opening.
  bool empty = !m || value < 0 || value >= m->TrackCount || m->Tracks[value].Count <= 0;
  if (empty) item->Flags |= MENU_ITEM_DISABLED;
  else item->Flags &= ~MENU_ITEM_DISABLED;
  return 0;
}
int ed_grey_no_kind(MenuItem *item, int value) {
  Metatrack *m = ed_meta();
  // No kind bit set means no kind chosen yet, which keeps RECORD grey until ed_kind_command sets
  // one.
  bool none = !m || value < 0 || value >= m->TrackCount ||
              (m->Tracks[value].KindLevel & TRACK_KIND_MASK) == 0;
  if (none) item->Flags |= MENU_ITEM_DISABLED;
  else item->Flags &= ~MENU_ITEM_DISABLED;
  return 0;
}

void ed_meta_loaded(const char *name) {
  TrackEditor.DialogOpen = 0;
  // No name means the dialog ended without a choice; the flag above is already cleared, so input
  // returns to the panels.
  if (!name) return;
  if (GAME_enter_directory("..\\track\\") != 0) {
    ed_bell();
    return;
  }
  // The new metatrack replaces the current one only once it has loaded.
  Metatrack *fresh = LoadMetatrack(name);
  if (!fresh) {
    ed_bell();
    return;
  }
  // MetatrackFree does not release the structure itself, hence the separate free.
  MetatrackFree(TrackEditor.Current);
  std::free(TrackEditor.Current);
  TrackEditor.Current = fresh;
  // The same index now means different samples. -1 matches no track, so the next idle preview sets
  // the track up afresh.
  TrackEditor.Previewed = -1;
  ed_enable("Play", ed_track0_has_samples());
  ed_refresh_tracks();
  ed_enable("Record", 1);
}

void ed_meta_saved(const char *name) {
  TrackEditor.DialogOpen = 0;
  Metatrack *m = ed_meta();
  if (!name || !m) return;
  // The copy is made before the old name is released, so running out of memory leaves the
  // metatrack with its old name. The new name must be in place before the save, which is given
  // only the metatrack.
  char *copy = strdup(name);
  if (!copy) {
    ed_bell();
    return;
  }
  std::free(m->Name);
  m->Name = copy;
  if (!SaveMetatrack(m)) ed_bell();
}

// The file dialog's completion: the chosen name, or none.
template <void (*Done)(const char *)>
int ed_done(const char *name) {
  // Gives a handler that returns nothing the int result the dialog's callback type asks for; each
  // handler gets an instance of its own.
  Done(name);
  return 0;
}

int ed_dialog(const char *title, const char *extension, FileDialogDone done) {
  // From the next frame on, this flag sends input to the dialog instead of the menus, panels and
  // timeline.
  TrackEditor.DialogOpen = 1;
  return OpenTrackFileDialog(title, "..\\track", extension, done);
}

int ed_meta_command(MenuItem *item, int) {
  Metatrack *m = ed_meta();
  // The key digits are command codes and must agree with the rows in ed_build_menus. The same
  // digit can differ between menus: 4 is PLAY here but EDIT in the track menu.
  switch (item->Key[0]) {
    case '2':
      return ed_dialog("Load", "mtk", ed_done<ed_meta_loaded>);
    case '3':
      return ed_dialog("Save", "mtk", ed_done<ed_meta_saved>);
    case '4':
      if (TrackEditor.State != EDITOR_IDLE || !m) return 0;
      ed_enable("Record", 0);
      ed_enable("Stop", 1);
      return TrackPlay(m, 1);
    default:
      return 0;  // NEW does nothing
  }
}

int ed_track_after_read(TrackRecord *t) {
  Metatrack *m = ed_meta();
  // Samples in track 0 decide whether Play is allowed; for another track the read may change its
  // kind, so the labels are refreshed and Record is enabled.
  if (m->Selected == 0) {
    ed_enable("Play", ed_track0_has_samples());
  } else {
    ed_refresh_tracks();
    ed_enable("Record", 1);
  }
  (void)t;
  return 1;
}

void ed_track_loaded(const char *name) {
  TrackEditor.DialogOpen = 0;
  TrackRecord *t = ed_selected();
  if (!name || !t) return;
  // The level test comes first, so a file for another level is refused before ReadTrack can touch
  // the track.
  if (!TrackFileIsLevel(name, CurrentLevel) || !ReadTrack(t, name)) {
    ed_bell();
    return;
  }
  ed_track_after_read(t);
}

void ed_track_appended(const char *name) {
  TrackEditor.DialogOpen = 0;
  TrackRecord *t = ed_selected();
  if (!name || !t) return;
  if (!TrackFileIsLevel(name, CurrentLevel) || !AppendTrack(t, name)) {
    ed_bell();
    return;
  }
  ed_track_after_read(t);
}

void ed_track_saved(const char *name) {
  TrackEditor.DialogOpen = 0;
  TrackRecord *t = ed_selected();
  if (!name || !t) return;
  // Copied before the old name is released, so a failed copy leaves the track's name as it was.
  char *copy = strdup(name);
  if (!copy) {
    ed_bell();
    return;
  }
  std::free(t->Name);
  t->Name = copy;
  if (!WriteTrack(t, nullptr)) ed_bell();
}

int ed_track_command(MenuItem *item, int value) {
  // Selects the track the menu was opened for. Once this succeeds there is a metatrack and a valid
  // selection, which is why t and m are used below without a test.
  if (!ed_menu_track(value)) return 0;
  TrackRecord *t = ed_selected();
  Metatrack *m = ed_meta();
  switch (item->Key[0]) {
    case '2':
      return ed_dialog("Load", "trk", ed_done<ed_track_loaded>);
    case '7':
      // With no samples to append to, APPEND acts as LOAD.
      if (t->Count <= 0) return ed_dialog("Load", "trk", ed_done<ed_track_loaded>);
      return ed_dialog("Append", "trk", ed_done<ed_track_appended>);
    case '3':
      return ed_dialog("Save", "trk", ed_done<ed_track_saved>);
    case '5': {
      if (TrackEditor.State != EDITOR_IDLE) return 0;
      // Moves the button group to Play, so the VCR panel agrees with a play started from the menu.
      if (Widget *play = ed_vcr("Play")) WidgetGroupSelect(&TrackEditor.Vcr, play);
      ed_enable("Record", 0);
      ed_enable("Stop", 1);
      return TrackPlay(m, value == 0);
    }
    case '6': {
      if (TrackEditor.State != EDITOR_IDLE) return 0;
      if (Widget *rec = ed_vcr("Record")) WidgetGroupSelect(&TrackEditor.Vcr, rec);
      ed_enable("Play", 0);
      ed_enable("Stop", 1);
      return TrackRecordStart(m);
    }
    default:
      return 0;  // EDIT does nothing
  }
}

int ed_kind_command(MenuItem *item, int) {
  Metatrack *m = ed_meta();
  int k = item->Key[0] - '0';
  if (!m || k < 1 || k > 4) return 0;
  // The track whose widget is on.
  int track = -1;
  for (int i = 1; i < METATRACK_MAX_TRACKS && i < m->TrackCount; i++) {
    // Offset by 1 for the METATRACK header, as in ed_refresh_tracks.
    const Widget &w = TrackEditor.Tracks.Widgets[i + 1];
    if (w.Flags & WIDGET_ON) {
      track = i;
      break;
    }
  }
  if (track < 0) return 0;
  TrackRecord &t = m->Tracks[track];
  // Each kind has one bit: 1 gives 0x10000, 2 gives 0x20000, 3 gives 0x40000 and 4 gives 0x80000.
  uint32_t bit = 0x8000u << k;
  if ((t.KindLevel & TRACK_KIND_MASK) == bit) return 0;
  // The first kind a track gets makes recording possible; a later change of kind leaves the button
  // alone.
  if ((t.KindLevel & TRACK_KIND_MASK) == 0) ed_enable("Record", 1);
  // Replaces the kind and keeps the level bits, so the track stays tied to its level.
  t.KindLevel = (t.KindLevel & TRACK_LEVEL_MASK) | bit;
  TrackLabel(&TrackEditor.Tracks.Widgets[track + 1], track);
  return 1;
}

// One menu line as data: sub names the menu a submenu line opens, choose runs when the line is
// picked, and open runs as the menu opens, to grey it.
struct MenuRow {
  int flags;
  const char *label, *key, *sub;
  MenuItemFn choose, open;
};

int ed_add_menu(const char *name, const MenuRow *rows, int count) {
  Menu *menu = MenuAdd(&TrackEditor.Menus, name);
  if (!menu) return 0;
  // Belongs to this one menu: it starts at 0, is carried through the adds and ends in the trim.
  int capacity = 0;
  static const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < count; i++) {
    const MenuRow &r = rows[i];
    if (!MenuItemAdd(menu, &capacity, r.flags, r.label, r.key, r.sub, black, r.choose, r.open, 0))
      return 0;
  }
  return MenuTrim(menu, &capacity);
}

int ed_build_menus() {
  const MenuRow meta[] = {{0, "NEW", "1", nullptr, ed_meta_command, nullptr},
                          {0, "LOAD", "2", nullptr, ed_meta_command, nullptr},
                          {0, "SAVE", "3", nullptr, ed_meta_command, nullptr},
                          {0, "PLAY", "4", nullptr, ed_meta_command, nullptr}};
  const MenuRow track[] = {
      {MENU_ITEM_SUBMENU, "TYPE", "1", "Selection_Track", nullptr, nullptr},
      {0, "LOAD", "2", nullptr, ed_track_command, nullptr},
      {0, "APPEND", "7", nullptr, ed_track_command, nullptr},
      {0, "SAVE", "3", nullptr, ed_track_command, ed_grey_empty},
      {0, "EDIT", "4", nullptr, ed_track_command, ed_grey_empty},
      {0, "PLAY", "5", nullptr, ed_track_command, ed_grey_empty},
      {0, "RECORD", "6", nullptr, ed_track_command, ed_grey_no_kind}};
  const MenuRow camera[] = {{0, "LOAD", "2", nullptr, ed_track_command, nullptr},
                            {0, "SAVE", "3", nullptr, ed_track_command, ed_grey_empty},
                            {0, "PLAY", "5", nullptr, ed_track_command, ed_grey_empty},
                            {0, "RECORD", "6", nullptr, ed_track_command, nullptr}};
  const MenuRow kinds[] = {{0, "PLAYER", "1", nullptr, ed_kind_command, nullptr},
                           {0, "PLANE", "2", nullptr, ed_kind_command, nullptr},
                           {0, "HELICO", "3", nullptr, ed_kind_command, nullptr},
                           {0, "TANK", "4", nullptr, ed_kind_command, nullptr}};
  // The counts must match the tables above. The first menu that fails ends the chain, and InitVcrP
  // then frees what was built.
  return ed_add_menu("Metatrack", meta, 4) && ed_add_menu("Track", track, 7) &&
         ed_add_menu("Track_Camera", camera, 4) && ed_add_menu("Selection_Track", kinds, 4);
}

// One VCR button as data. The name is used both to find the widget and, by its first letter, to
// choose its action; the label is only the text.
struct VcrRow {
  const char *name, *label;
  float rect[4];
  int flags;
  const char *group;
  WidgetClickFn click;
  WidgetDrawFn draw;
  const float *text;
};

int ed_build_vcr() {
  // Case matters in these names: TrackEditorEdit takes C of Cut as delete and c of copy as copy.
  const VcrRow rows[] = {
      {"Play", "", {6, 5, 23, 20}, 13, "GroupVcr", ed_transport, ed_draw_play, nullptr},
      {"Stop", "", {24, 5, 41, 20}, 15, "GroupVcr", ed_transport, ed_draw_stop, nullptr},
      {"Record", "", {42, 5, 59, 20}, 5, "GroupVcr", ed_transport, ed_draw_play, kRed},
      {"Esume", "", {42, 21, 59, 36}, 5, "GroupVcr", ed_transport, ed_draw_resume, kRed},
      {"Selection", "", {64, 21, 115, 31}, 5, nullptr, ed_edit_widget, nullptr, nullptr},
      {"In", "In", {64, 5, 88, 20}, 1, nullptr, ed_edit_widget, nullptr, nullptr},
      {"Out", "Out", {89, 5, 115, 20}, 1, nullptr, ed_edit_widget, nullptr, nullptr},
      {"Cut", "Del", {118, 25, 154, 40}, 1, nullptr, ed_edit_widget, nullptr, nullptr},
      {"copy", "Copy", {158, 25, 194, 40}, 1, nullptr, ed_edit_widget, nullptr, nullptr},
      {"Paste", "Paste", {198, 25, 234, 40}, 1, nullptr, ed_edit_widget, nullptr, nullptr},
  };
  TrackEditorState &e = TrackEditor;
  for (const VcrRow &r : rows)
    if (!WidgetAdd(&e.Vcr, &e.VcrCapacity, r.flags, r.label, r.name, r.rect, kVcrColour, r.text,
                   r.group, r.click, r.draw))
      return 0;
  return WidgetListTrim(&e.Vcr, &e.VcrCapacity);
}

int ed_build_tracks() {
  TrackEditorState &e = TrackEditor;
  const float meta[4] = {6, 459, 115, 474};
  // Added first, so that it becomes widget 0 and the tracks follow from 1.
  if (!WidgetAdd(&e.Tracks, &e.TracksCapacity, 1, "METATRACK", "Metatrack", meta, kVcrColour,
                 nullptr, "GroupMetaTrack", ed_metatrack_clicked, nullptr))
    return 0;
  for (int i = 0; i < EDITOR_TRACK_WIDGETS; i++) {
    char name[32], label[32];
    std::snprintf(name, sizeof name, "trk%02d", i);
    if (i == 0) std::snprintf(label, sizeof label, "CAMERA");
    else std::snprintf(label, sizeof label, "%d : %s", i, "NONE");
    // Each row lies 21 below the one before: track 0 spans 437 to 452, track 2 spans 395 to 410.
    const float r[4] = {10.0f, 437.0f - 21.0f * float(i), 86.0f, 452.0f - 21.0f * float(i)};
    if (!WidgetAdd(&e.Tracks, &e.TracksCapacity, 5, label, name, r, kTrackColour, nullptr,
                   "GroupTrack", ed_track_clicked, nullptr))
      return 0;
  }
  return WidgetListTrim(&e.Tracks, &e.TracksCapacity);
}

// Gives 1 on the frame a button goes down, -1 on the frame it comes up and 0 while nothing
// changes. Any nonzero value counts as down, so a masked bit such as 4 can be passed as it is.
int ed_click(int now, int before) { return now && !before ? 1 : !now && before ? -1 : 0; }

}  // namespace

// Works on the selected track and picks the edit by the first letter. A known letter returns 1
// even when there was nothing to change; 0 means no track or an unknown name.
int TrackEditorEdit(const char *name) {
  TrackEditorState &e = TrackEditor;
  TrackRecord *t = ed_selected();
  if (!name || !t) return 0;
  const int in = TrackSampleIndex(e.Time.In);
  int out = TrackSampleIndex(e.Time.Out);
  const bool range = e.Time.In != e.Time.Out && e.Time.In >= 0.0f && e.Time.Out >= 0.0f &&
                     in < t->Count;
  // Keeps the range inside the samples: with 100 samples, In at 90 and Out at 120, it ends at 99
  // and covers 10 samples.
  if (range && out > t->Count - 1) out = t->Count - 1;
  switch (name[0]) {
    case 'I':
      e.Time.In = e.Time.Cursor;
      break;
    case 'O':
      e.Time.Out = e.Time.Cursor;
      break;
    case 'C':  // Del
      if (range && out >= in) {
        // Closes the gap with the samples after Out. With 10 samples, in 2 and out 4, samples 5 to
        // 9 move down to 2 and the count becomes 7. The clipboard is not touched.
        std::memmove(t->Samples + in, t->Samples + out + 1,
                     sizeof(TrackSample) * size_t(t->Count - out - 1));
        t->Count -= out - in + 1;
      }
      break;
    case 'c':  // Copy
      if (range && out >= in) {
        int n = out - in + 1;
        // The new buffer is obtained before the old clipboard is freed, so a failed copy keeps the
        // previous one.
        void *p = std::malloc(sizeof(TrackSample) * size_t(n));
        if (!p) break;
        std::memcpy(p, t->Samples + in, sizeof(TrackSample) * size_t(n));
        TrackFree(&e.Clipboard);
        e.Clipboard.Samples = static_cast<TrackSample *>(p);
        e.Clipboard.Count = e.Clipboard.Capacity = n;
      }
      break;
    case 'P': {  // Paste before the In sample
      int n = e.Clipboard.Count;
      if (n <= 0 || in < 0 || in >= t->Count) break;
      // Grows only when needed. If that fails the track keeps its samples and count, since realloc
      // leaves the old block alone.
      if (t->Count + n > t->Capacity) {
        void *p = std::realloc(t->Samples, sizeof(TrackSample) * size_t(t->Count + n));
        if (!p) break;
        t->Samples = static_cast<TrackSample *>(p);
        t->Capacity = t->Count + n;
      }
      // The tail must move up before the clipboard goes in, and the two areas may overlap, hence
      // memmove. With 5 samples, in 3 and n 2, samples 3 and 4 go to 5 and 6, and the pasted ones
      // take 3 and 4.
      std::memmove(t->Samples + in + n, t->Samples + in, sizeof(TrackSample) * size_t(t->Count - in));
      std::memcpy(t->Samples + in, e.Clipboard.Samples, sizeof(TrackSample) * size_t(n));
      t->Count += n;
      break;
    }
    case 'S': {  // Selection
      Widget *w = ed_vcr("Selection");
      bool on = w && (w->Flags & WIDGET_ON);
      // Without two different marks at 0 or later there is nothing to select, so the button is
      // switched off again to agree with SelectionOn.
      if (on && e.Time.In != e.Time.Out && e.Time.In >= 0.0f && e.Time.Out >= 0.0f) {
        e.SelectionOn = 1;
      } else {
        if (w) w->Flags &= ~WIDGET_ON;
        e.SelectionOn = 0;
      }
      break;
    }
    default:
      return 0;
  }
  // Out is never left before In. Setting In past Out takes Out along, and setting Out before In
  // brings it back to In, an empty range for Del and Copy.
  if (e.Time.In > e.Time.Out) e.Time.Out = e.Time.In;
  return 1;
}

int InitVcrP() {
  // Releases any earlier editor first, so a second call starts from a cleared state, with the list
  // capacities at 0 again.
  FreeTrackRecorder();
  TrackEditorState &e = TrackEditor;
  e.Current = NewMetatrack(METATRACK_MAX_TRACKS, 0);
  e.Previewed = -1;
  TimelineInit(&e.Time, kTimelineRect);
  // Any failed step gives back the parts already built, so the editor is either complete or empty.
  if (!e.Current || !ed_build_vcr() || !ed_build_tracks() || !ed_build_menus()) {
    FreeTrackRecorder();
    return 0;
  }
  ed_refresh_tracks();
  return 1;
}

int FreeTrackRecorder() {
  TrackEditorState &e = TrackEditor;
  TrackFree(&e.Clipboard);
  MetatrackFree(e.Current);
  std::free(e.Current);
  WidgetListFree(&e.Vcr);
  WidgetListFree(&e.Tracks);
  MenuBarFree(&e.Menus);
  // Clears the pointers just freed along with the rest of the state. Previewed is set separately
  // because 0 would name a real track.
  e = TrackEditorState{};
  e.Previewed = -1;
  return 0;
}

int TrackEditorFrame() {
  TrackEditorState &e = TrackEditor;
  Metatrack *m = e.Current;
  // Leaves before the buttons are read, so after a pause they are compared with those of the last
  // unpaused frame.
  if (PauseFlag || !m) return 0;
  UpdatePointer();
  int left = ed_click(MouseButtons & 1, e.Buttons & 1);
  int right = ed_click(MouseButtons & 4, e.Buttons & 4);
  // Stored before the Hidden test, so a button held while the editor is hidden does not count as a
  // new press when it returns.
  e.Buttons = MouseButtons;
  if (e.Hidden) return 0;
  if (e.DialogOpen) {
    if (TrackFileDialogKeys(left, right)) e.DialogOpen = 0;
  } else {
    bool menus_open = false;
    // Noted before MenuInput runs, so a right press that closes a menu does not also cycle the
    // panels below.
    for (int i = 0; i < e.Menus.Count; i++) menus_open = menus_open || e.Menus.Menus[i]->Open;
    int menu_right = menus_open ? right : 0;
    // What is left of the click is handed on: menus first, then the track list, the VCR panel and
    // the timeline.
    left = MenuInput(&e.Menus, left, &menu_right);
    if (e.PanelMode == 0) left = WidgetListInput(&e.Tracks, left);
    if (e.PanelMode <= 1) left = WidgetListInput(&e.Vcr, left);
    if (e.State == EDITOR_IDLE) TimelineInput(&e.Time, left, 0);
    // A right press beside the menus cycles the panels; while a state runs
    // the full panel set is skipped.
    if (!menus_open && right == 1) {
      // Goes 0, 1, 2 and back to 0; while a state runs, 2 leads on to 1 instead.
      e.PanelMode = (e.PanelMode + 1) % 3;
      if (e.PanelMode == 0 && e.State != EDITOR_IDLE) e.PanelMode = 1;
    }
  }
  // A menu command may have put another metatrack in place.
  m = e.Current;
  // Looked up after the input, since a click may have selected another track.
  TrackRecord *sel = ed_selected();
  if (!m) return 0;
  if (e.State > 0) {
    // One play step a frame, so a flagged sample fires once.
    if (e.State == EDITOR_PLAY_SELECTED) {
      TrackPlaySelected(sel);
    } else if (e.State == EDITOR_PLAY_ALL) {
      TrackPlayAll(m);
    } else {
      if (m->Selected != 0) TrackPlaySelected(sel);
      else TrackPlayAll(m);
      int at = TrackSampleIndex(e.Time.Cursor);
      // The cursor has reached Out: recording takes over, with the player made active and its
      // weapons enabled, which the recording branch below requires.
      if (sel && at >= TrackSampleIndex(e.Time.Out)) {
        e.State = m->Selected != 0 ? EDITOR_RECORD : EDITOR_RECORD_CAMERA;
        PlayerState.Active = 1;
        PlayerState.WeaponsEnabled = 1;
        // Drops the samples from the cursor on, so the new ones continue from there: with 200
        // samples and the cursor at 150, 150 remain.
        if (at < sel->Count) sel->Count = at;
      }
    }
    // Tested again because the switch above may have made State negative; the recording branch
    // below then runs in this same frame.
    if (e.State > 0) {
      GameFrameVcr(0);
      e.Time.Cursor += EDITOR_FRAME_SECONDS;
    }
  }
  if (e.State < 0) {
    UpdatePlayer();
    GameFrameVcr(1);
    // While the weapons are not enabled the game runs on, but no sample is taken and the cursor
    // stands still.
    if (PlayerState.WeaponsEnabled && sel) {
      e.Time.Cursor += EDITOR_FRAME_SECONDS;
      TrackRecordSample(sel);
      if (e.State == EDITOR_RECORD_CAMERA) TrackPlayAll(m);
    }
    // Passes no click, so the mouse does not move the marks during recording.
    TimelineInput(&e.Time, 0, 1);
  } else if (e.State == EDITOR_IDLE && sel && sel->Count > 0 &&
             TrackSampleIndex(e.Time.Cursor) < sel->Count) {
    // The set-up runs once for each newly selected track, not on every idle frame.
    if (e.Previewed != m->Selected) {
      // A preview is no play: the panels stay as they are.
      int panels = e.PanelMode;
      TrackPlay(m, m->Selected == 0);
      e.State = EDITOR_IDLE;
      e.PanelMode = panels;
      e.Previewed = m->Selected;
    }
    if (m->Selected != 0) {
      TrackPlaySelected(sel);
    } else {
      int panels = e.PanelMode;
      TrackPlayAll(m);
      e.State = EDITOR_IDLE;
      e.PanelMode = panels;
    }
    // The cursor is not advanced here, so the preview stays at the sample under it until the user
    // moves it.
    GameFrameVcr(0);
  }
  return 1;
}

int TrackEditorDraw() {
  TrackEditorState &e = TrackEditor;
  ShowHud(0);
  if (e.Hidden || !e.Current) return 0;
  if (e.DialogOpen) {
    DrawTrackFileDialog();
  } else {
    // These tests match those in TrackEditorFrame, so a widget list that is not drawn takes no
    // clicks.
    if (e.PanelMode == 0) WidgetListDraw(&e.Tracks);
    if (e.PanelMode <= 1) {
      TimelineDraw(&e.Time, e.SelectionOn);
      WidgetListDraw(&e.Vcr);
    }
  }
  // Menus come after the panels and the pointer last, so that each lies over what was drawn
  // before.
  MenuBarDraw(&e.Menus);
  DrawPointer();
  return 0;
}

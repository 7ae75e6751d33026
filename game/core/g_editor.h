// The track editor (the VCR screen of the "record" configuration), the
// tracks' actors and play steps, and the transit tour that plays a level's
// metatracks between screens.
#pragma once

#include "g_track.h"
#include "g_widget.h"

enum {
  EDITOR_IDLE = 0,
  EDITOR_PLAY_SELECTED = 1,
  EDITOR_PLAY_ALL = 2,
  EDITOR_PLAY_THEN_RECORD = 3,
  EDITOR_RECORD = -1,         // a track other than 0
  EDITOR_RECORD_CAMERA = -2,  // track 0, the others playing
};

// The editor's state. Its time, In and Out marks are the timeline's
// cursor, In and Out.
struct TrackEditorState {
  Metatrack *Current;
  int State;
  int PanelMode;  // 0 all panels, 1 VCR panel and timeline, 2 none
  Timeline Time;
  int SelectionOn;
  TrackRecord Clipboard;  // Count 0: empty
  int DialogOpen;
  int Previewed;  // track last previewed while idle, -1 none
  int Hidden;
  int Buttons;      // the mouse buttons of the previous frame
  int AllFinished;  // the last TrackPlayAll found every track finished
  WidgetList Vcr;
  int VcrCapacity;
  WidgetList Tracks;
  int TracksCapacity;
  MenuBar Menus;
};
extern TrackEditorState TrackEditor;

// The editor time as a sample index, and the frame's time step.
constexpr float EDITOR_FRAME_SECONDS = 1.0f / 32.0f;

// Actors and play steps.
int TrackLabel(Widget *widget, int index);
int TrackCreateActor(TrackRecord *track, int reuse);
int TrackActorUpdate(TrackRecord *track, int recording);
int TrackActorFire(TrackRecord *track);
int TrackRecordSample(TrackRecord *track);
int TrackPlay(Metatrack *metatrack, int all);
int TrackRecordStart(Metatrack *metatrack);
int TrackPlaySelected(TrackRecord *track);
int TrackPlayAll(Metatrack *metatrack);

// The editor.
int InitVcrP();
int FreeTrackRecorder();
int TrackEditorFrame();
int TrackEditorDraw();
// The edit buttons on the selected track, by name ("In", "Out", "Cut",
// "copy", "Paste", "Selection").
int TrackEditorEdit(const char *name);

// The transit.
int InitPlayLevel(int level);
int TransitStart(Metatrack *metatrack);
int PlayTransit(int level);
void TransitReset();

// What the tracks, the track editor and the transit call in modules that
// are built elsewhere: the player's placement, restart and update, the
// weapons, the explosion and smoke effects, the trails, the tank's ground
// follower and the file dialog. Each stands in with the least its callers
// need, says once that the piece is missing, and reports no success it did
// not have. They go when their modules come.
#pragma once

struct RX_OBI;
struct TrackTankState;

int PlacePlayer();
int StartGame(int level, int flags);
int UpdatePlayer();
int FireGroup(int group, int pressed);
RX_OBI *FireMissile(const float position[3], const float orientation[3], RX_OBI *shooter,
                    RX_OBI *target, float speed, float range, int damage, float pitch_turn,
                    float yaw_turn);
RX_OBI *SpawnBullet(const float position[3], const float orientation[3], RX_OBI *shooter,
                    float speed, float range, int damage, const char *sound, int spread);
// The object the HUD's lock has chosen; null for none.
RX_OBI *HudLockedTarget();
int SpawnAnimExplosion(const float point[3], float size, int flags);
int SpawnSmokePuff(float x, float y, float z, float factor);
int TrailCreate(RX_OBI **out);
int TrailSetLength(RX_OBI *trail, float length);
int TrailSetSize(RX_OBI *trail, float width);
int TrailSetOffset(RX_OBI *trail, float x, float y, float z);
int TrailSetColour(RX_OBI *trail, const float rgba[4]);
int TrailAttach(RX_OBI *trail, RX_OBI *object);
int TankFollowGround(TrackTankState *tank, float position[3], float angles[3], float sine,
                     float cosine);

// The file list dialog: here it answers at once, with the name a test hook
// set (null: none). Returns 1 when it was shown.
typedef void (*TrackFileDialogFn)(const char *name);
int OpenTrackFileDialog(const char *title, const char *directory, const char *extension,
                        TrackFileDialogFn callback);
int DrawTrackFileDialog();
// Nonzero when the dialog has closed.
int TrackFileDialogKeys(int left, int right);
void FE_test_file_dialog_answer(const char *name);

// The game services the game core calls: sound, CD music and the mixer,
// input, force feedback, the motion platform, network play and frame-time
// averages. The full services are built with their own modules; what is
// here does what the game core's calls need and reports honestly what is
// not available on this platform.
#pragma once

#include <cstdint>

// Sound: banks of named sounds played through 64 voices (index 0..63, -1
// none) and mixed once per frame by UpdateSound.
struct RX_OBI;
extern int SoundEnabled;  // 0: every sound operation does nothing
int SoundInit();
int SoundShutdown();
int LoadSoundBank(const char *path, int group_mask, int eager);
int UnloadSoundBanks(int group_mask);
struct SoundEntry *FindSound(const char *name, char *out_bank_path);
int AllocateVoice(int *out_index);
int AssignVoiceSound(int voice, const char *name);
int StartVoice(int voice, int start);
int StopVoice(int voice);  // StartVoice (voice, 0)
int SetVoiceVolume(int voice, float volume);
int SetVoiceFrequency(int voice, float hertz);
int SetVoiceRange(int voice, float distance);
int SetVoiceFalloff(int voice, int mode);
int SetVoiceLoops(int voice, int loops);
int SetVoicePriority(int voice, int priority);
int SetVoiceZone(int voice, int mask);
int GetVoiceZone(int voice);
int SetVoicePersistent(int voice, int flag);
int SetVoicePosition(int voice, const float *point);
int AttachVoice(int voice, void *instance);
int GetVoiceInfo(int voice, int *out_state, char *out_name);
int PlaySoundAt(const char *name, const float *point, int priority);
int LoopSoundAt(const char *name, const float *point, int priority);
int PlaySoundOn(const char *name, void *object, int priority);
int LoopSoundOn(const char *name, void *object, int priority);
int PlaySoundOnce(const char *name, void *object, int priority);
int StopObjectSounds(void *object);
int StopLevelVoices();
int ReleaseLevelVoices();
int SetMaxVoices(int n);
float SafeAtan2(float y, float x);
int UpdateSound();

// CD music and mixer
extern int CdEnabled;  // 0: every CD operation returns -1 at once
// 0: the current track is not replayed when its length has passed (a game
// started to keep the level's state stops the CD and clears it).
extern int CdReplayFlag;
int StopCd();
int PlayCdTrack(int track);
int UpdateCd();
// value 0..65535; get 1 reads the line's control, get 0 sets it.
int CdLineVolume(int value, int get);
int WaveLineVolume(int value, int get);
// Older names, kept for callers not yet moved: both reach the CD line.
int GetCdVolume(int value, int read);
int SetCdVolume(int value, int read);

// Input
// The player's control word: the player's control modes copy the input
// update's button word into it each tick (0 while the vehicle is not
// active); the field of view and the level scripts read its bits.
extern int ControlWord;
constexpr int CONTROL_FIRE_PRIMARY = 0x1;
constexpr int CONTROL_FIRE_SECONDARY = 0x2;
constexpr int CONTROL_HALF_FOV = 0x4;    // also the roll kick +1 of the free mode
constexpr int CONTROL_DOUBLE_FOV = 0x8;
// Key codes 0..169: a bit each while the key is down, and a name of at
// most 8 characters (svc_keys.cpp).
constexpr int KEY_CODES = 170;
constexpr int KEY_NAME_MAX = 8;
extern int LastKeyDown;  // the last key pressed; 0 after any release
int SetKeyDown(int code, int down);
int IsKeyDown(int code);  // 0 outside 0..169
// For 0 < code < 170: *out = the code's name (empty when it has none), 1.
int GetKeyName(int code, const char **out);
// For 0 < code < 170: the name (its first 8 characters) becomes the code's,
// and its length plus one is returned; else 0.
int SetKeyName(const char *name, int code);
int InitKeyNames();
// While a message is typed the key bits stand still: the hook notes each
// event here instead, and the keys released meanwhile read up when the
// entry ends (a key pressed again before that stays down).
void KeyHoldEvent(int code, int down);
void KeyReleaseHeld();
void KeyTestReset();

// The mouse buttons held: bit 0 left, bit 1 middle, bit 2 right.
extern int MouseButtons;
// Set while the typed text is a code rather than a message.
extern int CodeEntryActive;
// Text entry (svc_text.cpp): upper-case letters, digits, space, '"' and
// '-' from their keys, keypad digits, backspace and a newline for return;
// at most 253 characters, with a '-' cursor mark after them when asked.
constexpr int TEXT_ENTRY_MAX = 253;
int BeginTextEntry(int cursor, int max_length);
int EndTextEntry();
int TextEntryActive();
const char *GetTextEntry();
int GetTextEntryLength();
int TextEntryKey(int code);  // 0 for a key release
void TextEntryTestReset();

// What the player's controls read.
struct ControlStateRecord {
  int32_t axis1, axis2, axis3, axis4, axis5, axis6;  // -32765..32765, 0 at rest
  int32_t buttons;
  int32_t viewRequest;  // 0 none, 2, 4 or 6
};
extern ControlStateRecord ControlState;
// Binding kinds of the control profiles.
enum {
  BIND_NONE = 0,
  BIND_KEY = 1,
  BIND_BUTTON_JOY0 = 2,  // +1 for joystick 1
  BIND_AXIS_JOY0 = 4,
  BIND_HAT_JOY0 = 6,
};
// The first active input of a joystick as a binding kind and code (axis
// direction 1..12, lowest button index, hat direction 0/2/4/6); both 0 when
// nothing is active or the joystick does not answer.
int PollJoystickBinding(int joystick, int buttons_only, int *out_kind, int *out_code);
// Menu navigation: axis1, axis2 and buttons from joysticks 0 and 1.
int PollMenuJoysticks();
// The arcade stick's gain, doubled and halved by its buttons 4 and 5.
extern float ArcadeStickGain;
// The frame's control state by InputKind: 1 the arcade stick on joystick 1
// (centred with no buttons when it does not answer), 2 no device; then the
// dead zones. Kinds 0 and 3 go to ReadJoystick. Returns InputKind for 1
// and 2.
int UpdateInput();
int ReadJoystick();
void InputTestReset();
// The game's own keys (svc_keyhandler.cpp); always 0. With the debug
// option, "F12" (157) sets the portal debug flag.
int GameKeyHandler(int code, int down);
extern int ArrowKeyBits;   // bits 0-3 while up, down, left, right are held
extern int SelectKeyBits;  // bit 0 while return or space is held
extern int ChatRecipient;  // picked chat recipient (8: everyone), -1 none
extern float ChatRecipientTime;
extern int CodeFlagHidden;
// The unlock of every level (the first typed code), until the level menu
// that owns the unlock mask is built.
extern int AllLevelsUnlocked;
int UnlockAllLevels();

// Control profiles (fe_profiles.cpp): 21 slots each, with the options
// file's layout (172 bytes).
constexpr int CONTROL_PROFILES = 5;
constexpr int CONTROL_SLOTS = 21;
struct ControlProfileRecord {
  uint8_t kind[CONTROL_SLOTS];
  uint8_t padding[3];
  int32_t value[CONTROL_SLOTS];
  uint8_t dead_zone[CONTROL_SLOTS];    // × 1000 joystick units
  uint8_t mode[CONTROL_SLOTS];         // AxisResponse's power argument
  uint8_t sensitivity[CONTROL_SLOTS];  // gain (v + 3) / 3
  uint8_t trailing;
};
static_assert(sizeof(ControlProfileRecord) == 172);
extern ControlProfileRecord ControlProfiles[CONTROL_PROFILES];
extern int ControlProfileInUse;
int SelectControlProfile(int profile);
// all: every profile back to its default; else only the one in use.
void ResetControlProfiles(int all);
// Which joysticks the first 20 bindings of the profile in use name: bit
// value 1 joystick 0, 2 joystick 1. rescan 0 gives the last result.
int ScanBindingDevices(int rescan);
struct ControlBinding {
  int kind, value, dead_zone, mode;
  float gain;
};
// One slot of the profile in use; -1 (and zeros) outside 0..20.
int GetJoystickAxisSettings(int slot, ControlBinding *out);
// What the chat keys send in a network game; network play sets them.
struct KeyChatHooks {
  int (*send_preset)(int message, int recipient);
  int (*chat_prompt)(int recipient);
};
void KeySetChatHooks(const KeyChatHooks *hooks);
void KeyHandlerTestReset();
int SetKeyHandler(int (*fn)(int code, int down));
// Begins the input of one frame: a key (or mouse button) pressed and
// released before any frame could see it reads down through the next
// frame (its logic and its drawing, where the menus read their keys), its
// release being handed on at the start of the frame after. Called once at
// the start of each frame; KeyTapsTestReset forgets the held-back releases.
void KeyFrameStart();
void KeyTapsTestReset();
// The handler in place, so that a dialog can put its own in and back.
typedef int (*KeyHandlerFn)(int code, int down);
KeyHandlerFn GetKeyHandler();

// Force feedback: a DirectInput joystick with effects in 32 slots, made
// from a project file by name. Every effect call does nothing when no
// device was opened, and skips a slot outside 0..31 or without an effect.
constexpr int FORCE_SLOTS = 32;
constexpr unsigned FORCE_WM_REAPPLY = 0x43C;  // posted after a window move ends
extern int ForceDevicePresent;
extern float ForceStrength;
extern int ForceActive;  // the device is acquired while the window is active
// 1 when a force-feedback joystick is ready; else 0, after printing the
// failing step's message, with ForceStrength and ForceDevicePresent 0.
int ForceFeedbackInit();
int ForceLoadProject(const char *path);
int ForceCreateEffect(const char *name, int slot);
int ForceReleaseProject();
int ForceFeedbackShutdown();
int ForceEffectStart(int slot);
int ForceEffectPlay(int slot, float amount);
int ForceEffectGain(int slot, float amount);
int ForceEffectDirection(int slot, float angle);
// -1 (nothing changed) when no device is present and s > 0.
int SetForceStrength(float s);
// Follows activation and window moves: the device is acquired while the
// window is active.
int ForceActivate(void *window, unsigned message, uintptr_t wparam);
// Tests: everything released and the start values back.
void ForceTestReset();

// Motion platform: a 16550 UART at MotionPortBase, used when ArcadeMode
// is set. The held angles are the last sent; each byte waits at most
// MOTION_BYTE_WAIT of the clock for the transmitter, and a byte that is not
// taken drops the rest of its packet (the send returns -1).
constexpr uint64_t MOTION_BYTE_WAIT = 2000000;  // clock ticks: 2 ms
extern float MotionHeld[3];
int MotionPortOpen();
int MotionSendByte(int b);
int MotionSend16(int v);
// Refresh set: the held values become a1..a3; else each decays by 0.98.
// Then the packet "BRNC" and the three held values × 49152 (low 16 bits,
// little-endian) is sent. x, y and z are not sent.
int MotionSendAxes(float x, float y, float z, float a1, float a2, float a3, int refresh);
// With ArcadeMode: the player's position and orientation angles.
int SendPlayerMotion(int refresh);

// Network play
extern int NetGameActive;
extern void *MainWindow;
int NetUpdate();
int NetCleanup();
int NetCheckGameOver();
int NetSendPosition(const float *position, const float *orientation);
// The HUD's lock on another player's vehicle (target record): sent when the
// target changes, and again for the same one at most every 0.3 s. 1 when
// sent; 0 outside network play or for a target that is no other player.
int NetSendTarget(RX_OBI *target);

// Frame-time averages
struct FrameAverage;
// A ring of `samples` values, every one `initial` to begin with; null when
// memory runs out or the count is not 1..100000.
FrameAverage *FrameAverageCreate(int samples, float initial);
void FrameAverageFree(FrameAverage *average);
// Adds this frame's duration on the game clock (GameClock less
// PreviousGameClock) and returns the mean of the last samples.
float FrameAverageSample(FrameAverage *average);
// Test hook: the next creations fail.
void SVC_test_fail_frame_average(int fail);

// Movies: the Glide output is switched off, the media stand-in's filter
// graph plays the file full screen, and the game waits for its end, an
// error, a failed position query or the Escape key before it takes the
// screen back.

#include <cstring>

#include "dshow.h"
#include "g_movie.h"
#include "lvl_public.h"
#include "netplay_public.h"
#include "plat_public.h"
#include "svc_public.h"
#include "win32_async.h"

MovieObjectsRecord MovieObjects;

namespace {

constexpr int MOVIE_SHOW_RESTORE = 9;  // ShowWindow's restore command
// The wait gives up this long after the movie's own end, should its clock
// never get there.
constexpr double MOVIE_WAIT_MARGIN = 5.0;

template <typename T>
void movie_release(T *&p) {
  if (p) p->Release();
  p = nullptr;
}

// The path as the graph builder takes it; false when it does not fit.
bool movie_wide_path(const char *path, wchar_t *wide) {
  if (!path) return false;
  size_t n = std::strlen(path);
  if (n > MOVIE_PATH_MAX) return false;
  for (size_t i = 0; i <= n; i++) wide[i] = wchar_t(static_cast<unsigned char>(path[i]));
  return true;
}

bool movie_event_ends(IMediaEventEx *events) {
  long code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  if (events->GetEvent(&code, &p1, &p2, 0) != W32_S_OK) return false;
  events->FreeEventParams(code, p1, p2);
  return code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT;
}

void movie_wait(const MovieObjectsRecord &m) {
  REFTIME duration = 0.0;
  m.Position->get_Duration(&duration);
  double give_up = PLAT_clock_seconds() + duration + MOVIE_WAIT_MARGIN;
  for (;;) {
    REFTIME now = 0.0;
    if (W32_FAILED(m.Position->get_CurrentPosition(&now))) return;
    if (now >= duration - 0.01) return;
    if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) return;
    if (movie_event_ends(m.Events)) return;
    if (PLAT_clock_seconds() > give_up) return;
    PLAT_clock_sleep_ms(1);
  }
}

}  // namespace

int CreateMovieObjects() {
  MovieObjectsRecord &m = MovieObjects;
  if (W32_FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IMediaControl, reinterpret_cast<void **>(&m.Control))) ||
      !m.Control)
    return 0;
  struct Ask {
    const IID &iid;
    void **slot;
  } asks[] = {{IID_IVideoWindow, reinterpret_cast<void **>(&m.Window)},
              {IID_IGraphBuilder, reinterpret_cast<void **>(&m.Builder)},
              {IID_IMediaEventEx, reinterpret_cast<void **>(&m.Events)},
              {IID_IMediaPosition, reinterpret_cast<void **>(&m.Position)}};
  for (const Ask &a : asks)
    if (W32_FAILED(m.Control->QueryInterface(a.iid, a.slot)) || !*a.slot) return 0;
  return 1;
}

int ReleaseMovieObjects() {
  movie_release(MovieObjects.Control);
  movie_release(MovieObjects.Window);
  movie_release(MovieObjects.Builder);
  movie_release(MovieObjects.Events);
  movie_release(MovieObjects.Position);
  return 0;
}

int PlayMovie(const char *path, int flags) {
  wchar_t wide[MOVIE_PATH_MAX + 1];
  bool path_fits = movie_wide_path(path, wide);
  if (!(flags & MOVIE_KEEP_GLIDE)) GlideActivate(0);
  ReleaseMovieObjects();
  if (!CreateMovieObjects()) {
    ReleaseMovieObjects();
    if (!(flags & MOVIE_KEEP_GLIDE)) GlideActivate(1);
    return 0;
  }
  MovieObjectsRecord &m = MovieObjects;
  m.Window->put_Visible(OAFALSE);
  m.Window->put_AutoShow(OAFALSE);
  // A path too long for the builder is a graph that cannot be built.
  if (path_fits && !W32_FAILED(m.Builder->RenderFile(wide, nullptr))) {
    m.Window->put_FullScreenMode(OATRUE);
    m.Window->put_Visible(OATRUE);
    if (!W32_FAILED(m.Control->Run())) movie_wait(m);
  }
  m.Window->put_Visible(OAFALSE);
  if (!(flags & MOVIE_KEEP_OBJECTS)) {
    ReleaseMovieObjects();
    GlideActivate(1);
  }
  HWND window = static_cast<HWND>(MainWindow);
  if (window) {
    ShowWindow(window, MOVIE_SHOW_RESTORE);
    SetForegroundWindow(window);
    SetActiveWindow(window);
  }
  // A Space or Return held as the film ends is seen by the next screen as
  // already down, so the press that skipped the film skips nothing more.
  PollSkipKeys();
  return 1;
}

// Full-screen movies between Glide frames.
#pragma once

struct IMediaControl;
struct IVideoWindow;
struct IGraphBuilder;
struct IMediaEventEx;
struct IMediaPosition;

// The five interfaces of the open movie, created and released together;
// all null when no movie is open.
struct MovieObjectsRecord {
  IMediaControl *Control;
  IVideoWindow *Window;
  IGraphBuilder *Builder;
  IMediaEventEx *Events;
  IMediaPosition *Position;
};
extern MovieObjectsRecord MovieObjects;

constexpr int MOVIE_KEEP_GLIDE = 0x1;    // the caller switches the Glide output
constexpr int MOVIE_KEEP_OBJECTS = 0x2;  // the caller releases the objects (and Glide stays off)
constexpr int MOVIE_PATH_MAX = 260;

// Plays a movie file full screen until it ends, fails or Escape is down;
// 1 when the media objects were made (even if the file could not be
// played), 0 when they could not be.
int PlayMovie(const char *path, int flags);
// 1 when all five interfaces were made, else 0 (those made stay for
// ReleaseMovieObjects).
int CreateMovieObjects();
int ReleaseMovieObjects();

// The filter graph: one object behind the five interfaces, decoding the
// movie's video stream with FFmpeg as the platform clock moves on, and
// playing its sound track through the platform's output stream.

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <png.h>

#include "ds_output.h"
#include "ds_testhooks.h"
#include "plat_public.h"

const CLSID CLSID_FilterGraph = {0x4b7f0a01, 0x2d31, 0x4c55, {0x9e, 0x10, 0, 0, 0, 0, 0, 1}};
const IID IID_IGraphBuilder = {0x4b7f0a02, 0x2d31, 0x4c55, {0x9e, 0x10, 0, 0, 0, 0, 0, 2}};
const IID IID_IMediaControl = {0x4b7f0a03, 0x2d31, 0x4c55, {0x9e, 0x10, 0, 0, 0, 0, 0, 3}};
const IID IID_IMediaEventEx = {0x4b7f0a04, 0x2d31, 0x4c55, {0x9e, 0x10, 0, 0, 0, 0, 0, 4}};
const IID IID_IMediaPosition = {0x4b7f0a05, 0x2d31, 0x4c55, {0x9e, 0x10, 0, 0, 0, 0, 0, 5}};
const IID IID_IVideoWindow = {0x4b7f0a06, 0x2d31, 0x4c55, {0x9e, 0x10, 0, 0, 0, 0, 0, 6}};
static const IID ds_iid_unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct DSH_Event {
  long code;
  LONG_PTR p1, p2;
};

struct DSH_Graph {
  IGraphBuilder builder;
  IMediaControl control;
  IMediaEventEx events;
  IMediaPosition position;
  IVideoWindow window;
  DWORD refs;
  // The movie
  AVFormatContext *format;
  AVCodecContext *decoder;
  int stream;
  AVPacket *packet;
  AVFrame *frame;
  bool frame_pending;  // decoded, waiting for its time
  double frame_time;
  bool end_of_stream;
  SwsContext *scaler;
  std::vector<uint8_t> rgb;
  int rgb_stride;  // bytes a row
  double duration;
  // The sound track, decoded whole when the file is opened: stereo frames
  // at the output stream's rate, interleaved; empty for a silent movie.
  std::vector<int16_t> audio;
  uint64_t audio_at;  // the next frame the output stream takes
  bool audio_playing; // a source of the output stream
  // Playback on the platform clock
  bool running;
  double run_clock;    // clock when Run started
  double run_offset;   // position at that moment
  double held;         // position while not running
  bool complete_sent;
  std::deque<DSH_Event> queue;
  long visible, auto_show, full_screen;
  int frames;
  bool on_screen;  // a frame has covered the game's window since shown
};

namespace {

std::vector<std::string> ds_log;
struct DSH_Failure {
  std::string method;
  HRESULT code;
  int skip;
};
std::vector<DSH_Failure> ds_failures;
int ds_live;
int ds_presented;
long ds_injected_event;

__attribute__((format(printf, 1, 2))) HRESULT ds_call(const char *fmt, ...) {
  char line[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  ds_log.emplace_back(line);
  std::string method = line;
  method = method.substr(0, method.find(' '));
  for (size_t i = 0; i < ds_failures.size(); i++) {
    if (ds_failures[i].method != method) continue;
    if (ds_failures[i].skip > 0) {
      ds_failures[i].skip--;
      continue;
    }
    HRESULT code = ds_failures[i].code;
    ds_failures.erase(ds_failures.begin() + long(i));
    return code;
  }
  return W32_S_OK;
}

void ds_audio_mix(int32_t *acc, int frames, void *user) {
  DSH_Graph *g = static_cast<DSH_Graph *>(user);
  const uint64_t total = g->audio.size() / 2;
  for (int i = 0; i < frames && g->audio_at < total; i++, g->audio_at++) {
    acc[2 * i] += g->audio[2 * g->audio_at];
    acc[2 * i + 1] += g->audio[2 * g->audio_at + 1];
  }
}

// The sound track joins the output stream at the clock's present, from the
// movie's position `at` (seconds).
void ds_audio_start(DSH_Graph *g, double at) {
  if (g->audio.empty() || g->audio_playing) return;
  g->audio_at = at > 0.0 ? uint64_t(at * DSO_RATE + 0.5) : 0;
  DSO_add_source(DSO_LINE_WAVE, ds_audio_mix, g);
  g->audio_playing = true;
}

// The stream is mixed up to the present before the track leaves it.
void ds_audio_stop(DSH_Graph *g) {
  if (!g->audio_playing) return;
  DSO_remove_source(ds_audio_mix, g);
  g->audio_playing = false;
}

// The longest sound track kept: ten minutes (a damaged file that claims
// more is cut there).
constexpr size_t DS_AUDIO_MAX_FRAMES = size_t(DSO_RATE) * 600;

void ds_audio_append(DSH_Graph *g, SwrContext *swr, const AVFrame *in) {
  int room = swr_get_out_samples(swr, in ? in->nb_samples : 0);
  if (room <= 0) return;
  size_t have = g->audio.size() / 2;
  if (have >= DS_AUDIO_MAX_FRAMES) return;
  g->audio.resize((have + size_t(room)) * 2);
  uint8_t *out[1] = {reinterpret_cast<uint8_t *>(g->audio.data() + have * 2)};
  int got = swr_convert(swr, out, room, in ? const_cast<const uint8_t **>(in->extended_data) : nullptr,
                        in ? in->nb_samples : 0);
  size_t kept = have + size_t(got > 0 ? got : 0);
  if (kept > DS_AUDIO_MAX_FRAMES) kept = DS_AUDIO_MAX_FRAMES;
  g->audio.resize(kept * 2);
}

// Decodes the file's sound track, if it has one, through a reader of its
// own (the video's reader goes on at its own pace). A track that cannot be
// decoded leaves the movie silent; the pictures still play.
void ds_load_audio(DSH_Graph *g, const char *path) {
  g->audio.clear();
  AVFormatContext *format = nullptr;
  AVCodecContext *decoder = nullptr;
  SwrContext *swr = nullptr;
  AVPacket *packet = av_packet_alloc();
  AVFrame *frame = av_frame_alloc();
  const AVCodec *codec = nullptr;
  int stream = -1;
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  int in_rate = 0, in_format = -1, in_channels = 0;
  if (packet && frame && avformat_open_input(&format, path, nullptr, nullptr) == 0 &&
      avformat_find_stream_info(format, nullptr) >= 0 &&
      (stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0)) >= 0 &&
      (decoder = avcodec_alloc_context3(codec)) &&
      avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    bool draining = false;
    for (;;) {
      int r = avcodec_receive_frame(decoder, frame);
      if (r == 0) {
        if (!swr) {
          in_rate = frame->sample_rate;
          in_format = frame->format;
          in_channels = frame->ch_layout.nb_channels;
          if (in_rate <= 0 ||
              swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, DSO_RATE, &frame->ch_layout,
                                  AVSampleFormat(in_format), in_rate, 0, nullptr) < 0 ||
              swr_init(swr) < 0) {
            swr_free(&swr);
            break;
          }
        }
        // Frames whose format changed midway are left out.
        if (frame->sample_rate == in_rate && frame->format == in_format &&
            frame->ch_layout.nb_channels == in_channels)
          ds_audio_append(g, swr, frame);
        av_frame_unref(frame);
        if (g->audio.size() / 2 >= DS_AUDIO_MAX_FRAMES) break;
        continue;
      }
      if (r == AVERROR_EOF) break;
      if (r != AVERROR(EAGAIN) || draining) break;
      r = av_read_frame(format, packet);
      if (r < 0) {
        avcodec_send_packet(decoder, nullptr);
        draining = true;
        continue;
      }
      if (packet->stream_index == stream) avcodec_send_packet(decoder, packet);
      av_packet_unref(packet);
    }
    if (swr) ds_audio_append(g, swr, nullptr);  // what the resampler still holds
  }
  swr_free(&swr);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
}

// How long the pictures of the video stream `stream` last, in seconds, from
// the first to the end of the last, read from every packet's time (through a
// reader of its own); -1 when the file holds none. The container's figure is
// an estimate from the times found near the file's start and end, where the
// last picture's packet may carry no time of its own: the same pictures
// packed otherwise would give another length. A picture whose packet has no
// time follows the latest one timed; one without a length lasts a frame of
// the stream's rate; one timed more than a second past the latest end is
// damage, not a picture, and left out.
double ds_picture_length(const char *path, int stream) {
  AVFormatContext *format = nullptr;
  AVPacket *packet = av_packet_alloc();
  double length = -1.0;
  if (packet && avformat_open_input(&format, path, nullptr, nullptr) == 0 &&
      avformat_find_stream_info(format, nullptr) >= 0 && stream >= 0 && unsigned(stream) < format->nb_streams &&
      format->streams[stream]->time_base.num > 0 && format->streams[stream]->time_base.den > 0) {
    const AVStream *s = format->streams[stream];
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    // A frame of the stream's rate in its time base (times in doubles: a
    // damaged file's values cannot overflow).
    const double frame = rate.num > 0 && rate.den > 0
                             ? double(rate.den) * s->time_base.den / (double(rate.num) * s->time_base.num)
                             : 0.0;
    const double gap = 1.0 / av_q2d(s->time_base);
    double start = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) : 0.0, end = start, untimed = 0.0;
    bool any = false;
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream) {
        const double lasts = packet->duration > 0 ? double(packet->duration) : frame;
        if (packet->pts != AV_NOPTS_VALUE) {
          const double at = double(packet->pts);
          if (at <= end + untimed + gap) {
            if (at + lasts > end) end = at + lasts;
            untimed = 0.0;
          }
        } else {
          untimed += lasts;
        }
        any = true;
      }
      av_packet_unref(packet);
    }
    if (any) length = (end + untimed - start) * av_q2d(s->time_base);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return length;
}

void ds_close_movie(DSH_Graph *g) {
  ds_audio_stop(g);
  g->audio.clear();
  g->audio.shrink_to_fit();
  sws_freeContext(g->scaler);
  g->scaler = nullptr;
  av_frame_free(&g->frame);
  av_packet_free(&g->packet);
  avcodec_free_context(&g->decoder);
  avformat_close_input(&g->format);
  g->frame_pending = false;
  g->end_of_stream = false;
  g->duration = 0.0;
}

void ds_destroy(DSH_Graph *g) {
  ds_close_movie(g);
  delete g;
  ds_live--;
}

std::string ds_narrow(const wchar_t *w) {
  std::string s;
  for (; w && *w; w++) s += *w < 0x80 ? char(*w) : '?';
  return s;
}

double ds_now(const DSH_Graph *g) {
  if (!g->running) return g->held;
  double p = g->run_offset + (PLAT_clock_seconds() - g->run_clock);
  return p < g->duration ? p : g->duration;
}

// Decodes the next frame of the video stream; false at the end or on a
// broken stream (which then queues an error event).
bool ds_decode(DSH_Graph *g) {
  for (;;) {
    int r = avcodec_receive_frame(g->decoder, g->frame);
    if (r == 0) {
      int64_t pts = g->frame->best_effort_timestamp;
      AVStream *s = g->format->streams[g->stream];
      double start = s->start_time != AV_NOPTS_VALUE ? double(s->start_time) : 0.0;
      g->frame_time = pts == AV_NOPTS_VALUE ? 0.0 : (double(pts) - start) * av_q2d(s->time_base);
      return true;
    }
    if (r == AVERROR_EOF) return false;
    if (r != AVERROR(EAGAIN)) break;
    r = av_read_frame(g->format, g->packet);
    if (r == AVERROR_EOF) {
      avcodec_send_packet(g->decoder, nullptr);
      continue;
    }
    if (r < 0) break;
    if (g->packet->stream_index == g->stream) r = avcodec_send_packet(g->decoder, g->packet);
    av_packet_unref(g->packet);
    if (r < 0 && r != AVERROR(EAGAIN)) break;
  }
  g->queue.push_back({EC_ERRORABORT, VFW_E_UNSUPPORTED_STREAM, 0});
  return false;
}

void ds_write_png(const DSH_Graph *g, int width, int height) {
  const char *dir = PLAT_env_get("KROVANE_FRAME_DUMP");
  if (!dir || !*dir) return;
  char path[4096];
  int n = snprintf(path, sizeof path, "%s/movie_frame%06d.png", dir, ds_presented);
  if (n <= 0 || size_t(n) >= sizeof path) return;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  png_image_write_to_file(&image, path, 0, g->rgb.data(), g->rgb_stride, nullptr);
}

void ds_show(DSH_Graph *g, int width, int height) {
#if KRV_DSHOW_HAVE_SDL
  // The movie is shown in the game's window, which the Glide board opened,
  // scaled to it as the board's frames are.
  if (!PLAT_window_is_open()) return;
  PLAT_window_show(g->rgb.data(), PLAT_PIXELS_RGB24, width, height, g->rgb_stride);
  g->on_screen = true;
#else
  (void)g;
  (void)width;
  (void)height;
#endif
}

void ds_present(DSH_Graph *g) {
  int w = g->frame->width, h = g->frame->height;
  g->scaler = sws_getCachedContext(g->scaler, w, h, AVPixelFormat(g->frame->format), w, h,
                                   AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!g->scaler) return;
  // The converter writes whole blocks of pixels: rows are padded to 64
  // bytes and a spare row follows, so a width that is not a multiple of
  // its block stays inside the buffer.
  g->rgb_stride = (w * 3 + 63) & ~63;
  g->rgb.resize(size_t(g->rgb_stride) * size_t(h + 1) + 64);
  uint8_t *planes[4] = {g->rgb.data(), nullptr, nullptr, nullptr};
  int strides[4] = {g->rgb_stride, 0, 0, 0};
  sws_scale(g->scaler, g->frame->data, g->frame->linesize, 0, h, planes, strides);
  g->frames++;
  ds_write_png(g, w, h);
  if (g->visible) ds_show(g, w, h);
  ds_presented++;
}

// Shows every frame whose time has come and queues the completion when the
// position reaches the end.
void ds_advance(DSH_Graph *g) {
  if (!g->format || !g->running) return;
  // The player polls the graph while the game shows no frames: the sound
  // track is handed to the device as it goes, not in one late stretch.
  if (g->audio_playing) DSO_pump();
  double now = ds_now(g);
  while (!g->end_of_stream) {
    if (!g->frame_pending) {
      if (!ds_decode(g)) {
        g->end_of_stream = true;
        break;
      }
      g->frame_pending = true;
    }
    // At the end the renderer shows what is left, whatever the container
    // said the length was.
    if (g->frame_time > now && now < g->duration) break;
    ds_present(g);
    g->frame_pending = false;
  }
  if (now >= g->duration && !g->complete_sent) {
    g->complete_sent = true;
    g->queue.push_back({EC_COMPLETE, W32_S_OK, 0});
  }
}

HRESULT ds_factory(const IID &iid, void **out) {
  DSH_Graph *g = new (std::nothrow) DSH_Graph{};
  if (!g) return W32_E_OUTOFMEMORY;
  ds_live++;
  g->builder.graph = g->control.graph = g->events.graph = g->position.graph = g->window.graph = g;
  g->stream = -1;
  g->auto_show = OATRUE;
  HRESULT r = g->builder.QueryInterface(iid, out);
  if (r != W32_S_OK) ds_destroy(g);
  return r;
}

const bool ds_registered = (DSH_register(), true);

}  // namespace

void DSH_register() {
  // The graph reports through its events, as the platform's does; the
  // decoder's own notes about damaged streams are not printed.
  av_log_set_level(AV_LOG_FATAL);
  W32_com_register_class(CLSID_FilterGraph, "FilterGraph", ds_factory);
}

HRESULT DSH_Unknown::QueryInterface(const IID &iid, void **out) {
  if (!out) return W32_E_POINTER;
  *out = nullptr;
  HRESULT r = ds_call("QueryInterface");
  if (r != W32_S_OK) return r;
  DSH_Unknown *found = nullptr;
  if (IsEqualGUID(iid, IID_IGraphBuilder) || IsEqualGUID(iid, ds_iid_unknown))
    found = &graph->builder;
  else if (IsEqualGUID(iid, IID_IMediaControl)) found = &graph->control;
  else if (IsEqualGUID(iid, IID_IMediaEventEx)) found = &graph->events;
  else if (IsEqualGUID(iid, IID_IMediaPosition)) found = &graph->position;
  else if (IsEqualGUID(iid, IID_IVideoWindow)) found = &graph->window;
  if (!found) return W32_E_NOINTERFACE;
  graph->refs++;
  *out = found;
  return W32_S_OK;
}

DWORD DSH_Unknown::AddRef() { return ++graph->refs; }

DWORD DSH_Unknown::Release() {
  ds_call("Release");
  DSH_Graph *g = graph;
  if (g->refs == 0) return 0;
  DWORD left = --g->refs;
  if (left == 0) ds_destroy(g);
  return left;
}

HRESULT IGraphBuilder::RenderFile(const wchar_t *file, const wchar_t *playlist) {
  std::string name = ds_narrow(file);
  HRESULT r = ds_call("RenderFile %s", name.c_str());
  if (r != W32_S_OK) return r;
  if (!file || playlist) return W32_E_INVALIDARG;
  if (graph->format) return VFW_E_WRONG_STATE;
  char resolved[4096];
  if (PLAT_path_resolve(name.c_str(), resolved, sizeof resolved) != 0) return VFW_E_NOT_FOUND;
  DSH_Graph *g = graph;
  if (avformat_open_input(&g->format, resolved, nullptr, nullptr) < 0) return VFW_E_NOT_FOUND;
  const AVCodec *codec = nullptr;
  if (avformat_find_stream_info(g->format, nullptr) < 0 ||
      (g->stream = av_find_best_stream(g->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) < 0 ||
      !(g->decoder = avcodec_alloc_context3(codec)) ||
      avcodec_parameters_to_context(g->decoder, g->format->streams[g->stream]->codecpar) < 0 ||
      avcodec_open2(g->decoder, codec, nullptr) < 0 || !(g->packet = av_packet_alloc()) ||
      !(g->frame = av_frame_alloc())) {
    ds_close_movie(g);
    return VFW_E_UNSUPPORTED_STREAM;
  }
  ds_load_audio(g, resolved);
  // The movie lasts while its pictures or its sound track last, both from
  // the start of play: so a film's length is that of its streams, whatever
  // its bytes. Only when no picture can be read does the container's own
  // figure stand.
  const double pictures = ds_picture_length(resolved, g->stream);
  if (pictures >= 0.0) {
    const double sound = double(g->audio.size() / 2) / DSO_RATE;
    g->duration = pictures > sound ? pictures : sound;
  } else if (g->format->duration != AV_NOPTS_VALUE) {
    g->duration = double(g->format->duration) / AV_TIME_BASE;
  } else {
    g->duration = double(g->format->streams[g->stream]->duration) *
                  av_q2d(g->format->streams[g->stream]->time_base);
  }
  if (!(g->duration >= 0.0)) g->duration = 0.0;
  return W32_S_OK;
}

HRESULT IMediaControl::Run() {
  HRESULT r = ds_call("Run");
  if (r != W32_S_OK) return r;
  if (!graph->format) return VFW_E_WRONG_STATE;
  if (!graph->running) {
    graph->running = true;
    graph->run_clock = PLAT_clock_seconds();
    graph->run_offset = graph->held;
    ds_audio_start(graph, graph->held);
    ds_advance(graph);
  }
  return W32_S_OK;
}

HRESULT IMediaControl::Pause() {
  HRESULT r = ds_call("Pause");
  if (r != W32_S_OK) return r;
  ds_audio_stop(graph);
  graph->held = ds_now(graph);
  graph->running = false;
  return W32_S_OK;
}

HRESULT IMediaControl::Stop() {
  HRESULT r = ds_call("Stop");
  if (r != W32_S_OK) return r;
  ds_audio_stop(graph);
  graph->held = ds_now(graph);
  graph->running = false;
  return W32_S_OK;
}

HRESULT IMediaEventEx::GetEvent(long *code, LONG_PTR *p1, LONG_PTR *p2, long timeout_ms) {
  HRESULT r = ds_call("GetEvent %ld", timeout_ms);
  if (r != W32_S_OK) return r;
  if (!code || !p1 || !p2) return W32_E_POINTER;
  if (ds_injected_event) {
    graph->queue.push_front({ds_injected_event, 0, 0});
    ds_injected_event = 0;
  }
  ds_advance(graph);
  if (graph->queue.empty()) return W32_E_ABORT;
  DSH_Event e = graph->queue.front();
  graph->queue.pop_front();
  *code = e.code;
  *p1 = e.p1;
  *p2 = e.p2;
  return W32_S_OK;
}

HRESULT IMediaEventEx::FreeEventParams(long, LONG_PTR, LONG_PTR) {
  return ds_call("FreeEventParams");
}

HRESULT IMediaPosition::get_Duration(REFTIME *length) {
  HRESULT r = ds_call("get_Duration");
  if (r != W32_S_OK) return r;
  if (!length) return W32_E_POINTER;
  if (!graph->format) return VFW_E_WRONG_STATE;
  *length = graph->duration;
  return W32_S_OK;
}

HRESULT IMediaPosition::get_CurrentPosition(REFTIME *time) {
  HRESULT r = ds_call("get_CurrentPosition");
  if (r != W32_S_OK) return r;
  if (!time) return W32_E_POINTER;
  if (!graph->format) return VFW_E_WRONG_STATE;
  ds_advance(graph);
  *time = ds_now(graph);
  return W32_S_OK;
}

HRESULT IMediaPosition::put_CurrentPosition(REFTIME time) {
  HRESULT r = ds_call("put_CurrentPosition %.3f", time);
  if (r != W32_S_OK) return r;
  if (!graph->format) return VFW_E_WRONG_STATE;
  if (time != 0.0 || graph->frames) return W32_E_INVALIDARG;  // only the start, before playing
  return W32_S_OK;
}

namespace {

// The film on screen held the keyboard, as the video window does that
// covers the game's: the keys pressed meanwhile (the Escape that skipped it)
// are not the game's, whose queue they reached while nothing read it. Their
// releases stay, so that no key is left down.
void ds_drop_film_keys() {
  static const UINT kPresses[] = {WM_KEYDOWN, WM_CHAR};
  MSG m;
  for (UINT message : kPresses)
    while (PeekMessageA(&m, nullptr, message, message, PM_REMOVE)) {
    }
}

}  // namespace

HRESULT IVideoWindow::put_Visible(long visible) {
  HRESULT r = ds_call("put_Visible %ld", visible);
  if (r != W32_S_OK) return r;
  if (!visible && graph->on_screen) ds_drop_film_keys();
  graph->on_screen = false;
  graph->visible = visible;
  return r;
}

HRESULT IVideoWindow::get_Visible(long *visible) {
  HRESULT r = ds_call("get_Visible");
  if (r != W32_S_OK) return r;
  if (!visible) return W32_E_POINTER;
  *visible = graph->visible;
  return W32_S_OK;
}

HRESULT IVideoWindow::put_AutoShow(long automatic) {
  HRESULT r = ds_call("put_AutoShow %ld", automatic);
  if (r == W32_S_OK) graph->auto_show = automatic;
  return r;
}

HRESULT IVideoWindow::put_FullScreenMode(long full_screen) {
  HRESULT r = ds_call("put_FullScreenMode %ld", full_screen);
  if (r == W32_S_OK) graph->full_screen = full_screen;
  return r;
}

const std::vector<std::string> &DSH_test_log() { return ds_log; }
void DSH_test_reset() {
  ds_log.clear();
  ds_failures.clear();
  ds_presented = 0;
  ds_injected_event = 0;
  (void)ds_registered;
  DSH_register();
}
void DSH_test_fail(const std::string &method, HRESULT code, int skip) {
  ds_failures.push_back({method, code, skip});
}
void DSH_test_queue_event(long code) { ds_injected_event = code; }
int DSH_test_live_graphs() { return ds_live; }
int DSH_test_frames_presented() { return ds_presented; }

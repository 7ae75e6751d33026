// The filter graph of the media stand-in, as the game plays its movies:
// one class (CLSID_FilterGraph, made by CoCreateInstance) and the five
// interfaces used on it. Movies are MPEG-1 files decoded with FFmpeg;
// frames advance on the platform clock from the moment the graph runs and
// go to the SDL window when one exists and to KROVANE_FRAME_DUMP as PNG.
// Interfaces are records with the methods used; they all lead to the one
// graph, which goes when the last reference is released.
#pragma once

#include <cstdint>

#include "win32.h"
#include "win32_com.h"

typedef double REFTIME;  // seconds
typedef intptr_t LONG_PTR;
typedef long OAEVENT;

constexpr HRESULT W32_E_ABORT = int32_t(0x80004004u);
constexpr HRESULT W32_E_INVALIDARG = int32_t(0x80070057u);
constexpr HRESULT VFW_E_NOT_FOUND = int32_t(0x80040216u);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = int32_t(0x8004025Cu);
constexpr HRESULT VFW_E_WRONG_STATE = int32_t(0x80040227u);
constexpr long OATRUE = -1;
constexpr long OAFALSE = 0;

// Event codes.
constexpr long EC_COMPLETE = 0x01;
constexpr long EC_USERABORT = 0x02;
constexpr long EC_ERRORABORT = 0x03;

extern const CLSID CLSID_FilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaEventEx;
extern const IID IID_IMediaPosition;
extern const IID IID_IVideoWindow;

struct DSH_Graph;

struct DSH_Unknown {
  DSH_Graph *graph;
  HRESULT QueryInterface(const IID &iid, void **out);
  DWORD AddRef();
  DWORD Release();
};

struct IGraphBuilder : DSH_Unknown {
  // Builds the graph that plays the file (the playlist must be null).
  HRESULT RenderFile(const wchar_t *file, const wchar_t *playlist);
};

struct IMediaControl : DSH_Unknown {
  HRESULT Run();
  HRESULT Pause();
  HRESULT Stop();
};

struct IMediaEventEx : DSH_Unknown {
  // The next event, or E_ABORT when none arrives within timeout_ms (the
  // stand-in never blocks: events are there or not).
  HRESULT GetEvent(long *code, LONG_PTR *param1, LONG_PTR *param2, long timeout_ms);
  HRESULT FreeEventParams(long code, LONG_PTR param1, LONG_PTR param2);
};

struct IMediaPosition : DSH_Unknown {
  HRESULT get_Duration(REFTIME *length);
  HRESULT get_CurrentPosition(REFTIME *time);
  HRESULT put_CurrentPosition(REFTIME time);
};

struct IVideoWindow : DSH_Unknown {
  HRESULT put_Visible(long visible);
  HRESULT get_Visible(long *visible);
  HRESULT put_AutoShow(long automatic);
  HRESULT put_FullScreenMode(long full_screen);
};

// Registers the graph class with CoCreateInstance; done once when the
// library is loaded, again after a test emptied the table.
void DSH_register();

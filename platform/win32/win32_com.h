// COM objects of the stand-in: identifiers, results and CoCreateInstance
// over a table of classes. Each stand-in that offers a COM class registers
// its factory here (W32_com_register_class) when its library is loaded.
#pragma once

#include <cstdint>
#include <cstring>

#include "win32.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2, Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;

inline bool IsEqualGUID(const GUID &a, const GUID &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

constexpr HRESULT W32_E_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT W32_E_POINTER = int32_t(0x80004003u);
constexpr HRESULT W32_E_OUTOFMEMORY = int32_t(0x8007000Eu);
constexpr HRESULT W32_CLASS_E_NOAGGREGATION = int32_t(0x80040110u);
constexpr HRESULT W32_REGDB_E_CLASSNOTREG = int32_t(0x80040154u);
constexpr HRESULT W32_CO_E_NOTINITIALIZED = int32_t(0x800401F0u);
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

inline bool W32_FAILED(HRESULT r) { return r < 0; }

// Makes an object of the class and asks it for the interface iid.
typedef HRESULT (*W32_ClassFactoryFn)(const IID &iid, void **out);

// Creates an object of a registered class: REGDB_E_CLASSNOTREG for a class
// nobody registered, CLASS_E_NOAGGREGATION with an outer object,
// CO_E_NOTINITIALIZED before CoInitialize, else the factory's result.
HRESULT CoCreateInstance(const CLSID &clsid, void *outer, DWORD context, const IID &iid,
                         void **out);
// Adds (or replaces) a class; 0, or -1 when the table is full.
int W32_com_register_class(const CLSID &clsid, const char *name, W32_ClassFactoryFn factory);

// Test hooks: CoCreateInstance of the class fails with code (0 clears);
// the number of CoCreateInstance calls; whether CoCreateInstance needs
// CoInitialize first (default true).
void W32_test_fail_co_create(const CLSID &clsid, HRESULT code);
int W32_test_co_create_count();
void W32_test_com_require_init(bool require);

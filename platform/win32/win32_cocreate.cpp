// CoCreateInstance over a small table of classes that the stand-ins
// register.

#include "win32_com.h"

namespace {

constexpr int W32_COM_CLASSES = 16;

struct W32_ComClass {
  CLSID clsid;
  const char *name;
  W32_ClassFactoryFn factory;
  // Zero lets the factory run; CoCreateInstance returns any other code instead of calling it.
  HRESULT fail;
};

W32_ComClass w32_classes[W32_COM_CLASSES];
int w32_class_count;
int w32_create_count;
bool w32_require_init = true;

W32_ComClass *w32_find(const CLSID &clsid) {
  for (int i = 0; i < w32_class_count; i++)
    if (IsEqualGUID(w32_classes[i].clsid, clsid)) return &w32_classes[i];
  return nullptr;
}

}  // namespace

int W32_com_register_class(const CLSID &clsid, const char *name, W32_ClassFactoryFn factory) {
  // A class already in the table keeps its entry and its fail code, and gets the new name and
  // factory. A full table therefore still accepts a class it knows.
  W32_ComClass *c = w32_find(clsid);
  if (!c) {
    if (w32_class_count >= W32_COM_CLASSES) return -1;
    c = &w32_classes[w32_class_count++];
    c->clsid = clsid;
    c->fail = 0;
  }
  c->name = name;
  c->factory = factory;
  return 0;
}

HRESULT CoCreateInstance(const CLSID &clsid, void *outer, DWORD, const IID &iid, void **out) {
  // Counted ahead of the checks, so refused calls count too.
  w32_create_count++;
  if (!out) return W32_E_POINTER;
  *out = nullptr;
  // This check precedes the lookup: before CoInitialize even an unregistered class answers
  // W32_CO_E_NOTINITIALIZED.
  if (w32_require_init && W32_test_com_depth() <= 0) return W32_CO_E_NOTINITIALIZED;
  W32_ComClass *c = w32_find(clsid);
  if (!c || !c->factory) return W32_REGDB_E_CLASSNOTREG;
  if (outer) return W32_CLASS_E_NOAGGREGATION;
  if (c->fail) return c->fail;
  return c->factory(iid, out);
}

// Has an effect only on a class that is already registered; an unknown one is ignored.
void W32_test_fail_co_create(const CLSID &clsid, HRESULT code) {
  if (W32_ComClass *c = w32_find(clsid)) c->fail = code;
}
int W32_test_co_create_count() { return w32_create_count; }
void W32_test_com_require_init(bool require) { w32_require_init = require; }

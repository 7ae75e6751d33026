// Each importer step is reached through its own function: the importers'
// functions that their callers in other files call are wrapped at link time
// (see CMakeLists.txt), and an import of each kind shows every wrapped step
// called by the step before it.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../i3ds/imp_test_support.h"
#include "krv_testing.h"

// Incomplete types are enough, since the wrappers only pass pointers through and never look
// inside.
struct FLT_File;
struct FLT_LayoutEntry;
struct I3dsState;
struct I3dsChunk;
struct I3dsMatrixStack;
struct I3dsFacePair;
struct RX_Geo;
// Repeats the C library's own typedef, which C++ allows when both name the same type. The mangled
// name of impOpenFile contains _IO_FILE for this reason.
typedef struct _IO_FILE FILE;

namespace {
// Keyed by mangled name, filled by the wrappers and read by the tests. Looking up a name that was
// never counted yields 0, so a misspelled name fails a test instead of passing unnoticed.
std::map<std::string, int> calls;
}  // namespace

// The wrappers: count, then call the function itself (the linker's names
// for both are the mangled name with a prefix, hence C linkage).
#define KRV_WRAP(ret, name, params, args)  \
  ret __real_##name params;                 \
  ret __wrap_##name params {                \
    calls[#name]++;                         \
    return __real_##name args;              \
  }

extern "C" {
// Parameters and arguments are each given in parentheses so that their commas do not split the
// macro arguments. With C linkage the linker does not compare types, so every parameter list must
// be kept in step with its mangled name by hand: the final t in imp3dsReadChunks is the unsigned
// short. Each name also needs its wrap option at link time, or its __real_ symbol stays undefined.
KRV_WRAP(int, _Z11impOpenFilePKcPP8_IO_FILEPc, (const char *s, FILE **f, char *p), (s, f, p))
KRV_WRAP(void, _Z11impCopyVec2PfPKf, (float *d, const float *v), (d, v))
KRV_WRAP(void *, _Z9impMallocm, (unsigned long n), (n))
KRV_WRAP(void *, _Z10impReallocPvm, (void *b, unsigned long n), (b, n))
KRV_WRAP(int, _Z16RXI_geo_add_faceP6RX_GeoPKf, (RX_Geo * g, const float *p), (g, p))
KRV_WRAP(int, _Z14imp3dsOpenFileP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z16imp3dsReadChunksP9I3dsStatet, (I3dsState * s, unsigned short p), (s, p))
KRV_WRAP(void, _Z15imp3dsCloseFileP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z15imp3dsInitStateP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z21imp3dsDefaultMaterialP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z20imp3dsCreateTexturesP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z21imp3dsBuildTransformsP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z19imp3dsSmoothNormalsP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z16imp3dsBuildPathsP9I3dsState, (I3dsState * s), (s))
KRV_WRAP(int, _Z20imp3dsReadNodeHeaderP9I3dsStatePK9I3dsChunk,
         (I3dsState * s, const I3dsChunk *c), (s, c))
KRV_WRAP(int, _Z10mstackPushP15I3dsMatrixStack, (I3dsMatrixStack * m), (m))
KRV_WRAP(void, _Z14mstackPopToTagP15I3dsMatrixStackPv, (I3dsMatrixStack * m, void *t), (m, t))
KRV_WRAP(void, _Z14mstackMultiplyP15I3dsMatrixStackPKf, (I3dsMatrixStack * m, const float *x),
         (m, x))
KRV_WRAP(void, _Z12mstackSetTagP15I3dsMatrixStackPv, (I3dsMatrixStack * m, void *t), (m, t))
KRV_WRAP(void, _Z9mstackTopPK15I3dsMatrixStackPfPPv,
         (const I3dsMatrixStack *m, float *x, void **t), (m, x, t))
KRV_WRAP(void, _Z12mstackCreateP15I3dsMatrixStack, (I3dsMatrixStack * m), (m))
KRV_WRAP(void, _Z15mstackShellSortiPP12I3dsFacePairPFiPKS_S3_E,
         (int n, I3dsFacePair **p, int (*c)(const I3dsFacePair *, const I3dsFacePair *)),
         (n, p, c))
KRV_WRAP(int, _Z18mgl_file_init_rtabv, (), ())
KRV_WRAP(int, _Z18mgl_file_bs_streamP8FLT_FilePhii,
         (FLT_File * f, unsigned char *d, int n, int s), (f, d, n, s))
}

namespace {

class Calls : public ::testing::Test {
 protected:
  void SetUp() override {
    imp_test::Start();
    // Cleared after Start, so calls made while the toolkit starts up do not count as steps of the
    // import.
    calls.clear();
  }
  void TearDown() override { imp_test::Stop(); }
  // Runs one import with the output captured, shows that output if the result is not 0, and frees
  // the returned tree. A failed ASSERT leaves only this function, so the test still goes on to
  // Expect and lists the steps that were not reached.
  void Import(const std::string &fixture, const std::string &options) {
    // Begins as a failure, so an import that never stores a result does not pass.
    int rc = -1;
    krv_test::CaptureStreams cap(true, true);
    RX_OBD *d = imp_test::ImportFile(krv_test::FixturePath(fixture), &rc, options);
    cap.Stop();
    ASSERT_EQ(rc, 0) << cap.Err();
    if (d) RX_obd_free(d);
  }
  void Expect(const char *const *names, size_t n) {
    // Asks for at least one call per name. Neither the number of calls nor their order is checked,
    // and EXPECT lets the loop report each missing step.
    for (size_t i = 0; i < n; i++) EXPECT_GT(calls[names[i]], 0) << names[i];
  }
};

TEST_F(Calls, WavefrontSteps) {
  Import("import/cube.obj", "name=C geometry=on");
  // These strings must match the names given to KRV_WRAP character for character, because the
  // wrappers use them as keys.
  const char *names[] = {"_Z11impOpenFilePKcPP8_IO_FILEPc", "_Z11impCopyVec2PfPKf",
                         "_Z9impMallocm", "_Z10impReallocPvm", "_Z16RXI_geo_add_faceP6RX_GeoPKf"};
  Expect(names, sizeof names / sizeof names[0]);
}

TEST_F(Calls, ThreeDStudioSteps) {
  // Several options are switched on together: a step that runs only under one of them would stay
  // at 0 if that option were left out.
  Import("import/cube.3ds", "name=C geometry=on mtl_retain=on texture=on structure=on");
  const char *names[] = {
      "_Z14imp3dsOpenFileP9I3dsState",
      "_Z16imp3dsReadChunksP9I3dsStatet",
      "_Z15imp3dsCloseFileP9I3dsState",
      "_Z15imp3dsInitStateP9I3dsState",
      "_Z21imp3dsDefaultMaterialP9I3dsState",
      "_Z20imp3dsCreateTexturesP9I3dsState",
      "_Z21imp3dsBuildTransformsP9I3dsState",
      "_Z19imp3dsSmoothNormalsP9I3dsState",
      "_Z16imp3dsBuildPathsP9I3dsState",
      "_Z10mstackPushP15I3dsMatrixStack",
      "_Z14mstackPopToTagP15I3dsMatrixStackPv",
      "_Z14mstackMultiplyP15I3dsMatrixStackPKf",
      "_Z12mstackSetTagP15I3dsMatrixStackPv",
      "_Z9mstackTopPK15I3dsMatrixStackPfPPv",
      "_Z12mstackCreateP15I3dsMatrixStack",
      "_Z15mstackShellSortiPP12I3dsFacePairPFiPKS_S3_E",
      "_Z16RXI_geo_add_faceP6RX_GeoPKf",
  };
  Expect(names, sizeof names / sizeof names[0]);
}

TEST_F(Calls, OpenFlightStream) {
  Import("flt/cube.flt", "name=C");
  const char *names[] = {"_Z18mgl_file_init_rtabv", "_Z18mgl_file_bs_streamP8FLT_FilePhii"};
  Expect(names, sizeof names / sizeof names[0]);
}

}  // namespace

// Support services shared by the library's layers: 4x4 matrix helpers,
// rotation from an axis, the operating-system string, sleep and
// case-folding compares. The timer is in prl_timer.cpp.

#include <strings.h>

#include <cmath>

#include "plat_public.h"
#include "prl_local.h"
#include "win32.h"

int R_mat_inq_if_identity(const float *m) {
  for (int i = 0; i < 16; i++)
    if (m[i] != ((i % 5 == 0) ? 1.0f : 0.0f)) return 0;
  return 1;
}

void R_mat_mult(const float *a, const float *b, float *out) {
  float r[16];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                     a[4 * i + 3] * b[12 + j];
  memcpy(out, r, sizeof r);
}

void R_mat_mult_by_vector_special(const float *p, const float *m, float *o) {
  float x = p[0], y = p[1], z = p[2];
  o[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
  o[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
  o[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

void R_mat_mult_by_vector(const float *p, const float *m, float *o) {
  float x = p[0], y = p[1], z = p[2];
  float w = x * m[3] + y * m[7] + z * m[11] + m[15];
  R_mat_mult_by_vector_special(p, m, o);
  if (w != 1.0f && w != 0.0f)
    for (int i = 0; i < 3; i++) o[i] /= w;
}

void R_mat_mult_by_vector_4x4(const float *v, const float *m, float *o) {
  float r[4];
  for (int i = 0; i < 4; i++) r[i] = v[0] * m[i] + v[1] * m[4 + i] + v[2] * m[8 + i] + v[3] * m[12 + i];
  memcpy(o, r, sizeof r);
}

void mat_multiply_by_vector_notrans(const float *v, const float *m, float *o) {
  float x = v[0], y = v[1], z = v[2];
  o[0] = x * m[0] + y * m[4] + z * m[8];
  o[1] = x * m[1] + y * m[5] + z * m[9];
  o[2] = x * m[2] + y * m[6] + z * m[10];
}

void R_mat_mult_TxB_is_B(const float *t, float *b) {
  for (int i = 0; i < 4; i++) b[12 + i] += t[0] * b[i] + t[1] * b[4 + i] + t[2] * b[8 + i];
}

void RI_mat_mult_by_vector4_wo_z(const float *p, const float *m, float *o) {
  float x = p[0], y = p[1], z = p[2];
  o[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
  o[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
  o[3] = x * m[3] + y * m[7] + z * m[11] + m[15];
}

void R_mat_mult_by_vector4(const float *p, const float *m, float *o) {
  float x = p[0], y = p[1], z = p[2];
  o[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
  o[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
  o[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
  o[3] = x * m[3] + y * m[7] + z * m[11] + m[15];
}

int R_mat_invert(const float *m, float *out) {
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (det == 0 || !std::isfinite(det)) return -1;
  for (int i = 0; i < 16; i++) out[i] = inv[i] / det;
  return 0;
}

namespace {

// True when the upper 3x3 rows are mutually orthogonal (any lengths) and the
// matrix has no projective part: the shape the transpose-based inverse
// assumes.
bool prl_mat_is_srt(const float *m) {
  if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) return false;
  float l[3];
  for (int i = 0; i < 3; i++)
    l[i] = m[4 * i] * m[4 * i] + m[4 * i + 1] * m[4 * i + 1] + m[4 * i + 2] * m[4 * i + 2];
  static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto &p : pairs) {
    const float *a = m + 4 * p[0], *b = m + 4 * p[1];
    float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    // Relative test: rows of very different scale stay comparable.
    if (d * d > 1e-8f * l[p[0]] * l[p[1]]) return false;
  }
  return true;
}

}  // namespace

void R_mat_invert_SRT(const float *m, float *out) {
  // A shear, a projective part or skewed rows: the transpose is no inverse.
  if (!prl_mat_is_srt(m) && R_mat_invert(m, out) == 0) return;
  float r[16];
  for (int i = 0; i < 3; i++) {
    float row[3] = {m[4 * i], m[4 * i + 1], m[4 * i + 2]};
    float l = row[0] * row[0] + row[1] * row[1] + row[2] * row[2];
    if (!((l > 0.99999f && l < 1.00001f) || l == 0.0f))
      for (float &c : row) c /= l;
    // Row i becomes column i.
    for (int k = 0; k < 3; k++) r[4 * k + i] = row[k];
  }
  r[3] = r[7] = r[11] = 0;
  r[15] = 1;
  float tx = m[12], ty = m[13], tz = m[14];
  r[12] = -(tx * r[0] + ty * r[4] + tz * r[8]);
  r[13] = -(tx * r[1] + ty * r[5] + tz * r[9]);
  r[14] = -(tx * r[2] + ty * r[6] + tz * r[10]);
  memcpy(out, r, sizeof r);
}

int R_mat_compose_R_from_axis(float angle, float x, float y, float z, float *m) {
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  if (angle == 0) return 0;
  if (x == 0 && y == 0 && z == 0) return -1;
  double a = double(angle) * 0.017453292519943295;
  float c = float(std::cos(a)), s = float(std::sin(a));
  if (y == 0 && z == 0) {
    if (x < 0) s = -s;
    m[5] = c;
    m[6] = s;
    m[9] = -s;
    m[10] = c;
    return 0;
  }
  if (x == 0 && z == 0) {
    if (y < 0) s = -s;
    m[0] = c;
    m[2] = -s;
    m[8] = s;
    m[10] = c;
    return 0;
  }
  if (x == 0 && y == 0) {
    if (z < 0) s = -s;
    m[0] = c;
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    return 0;
  }
  float n[3] = {x, y, z};
  float l2 = x * x + y * y + z * z;
  if (l2 != 1.0f)
    for (float &v : n) v /= std::sqrt(l2);
  float h[3] = {0, 0, 0};
  h[std::fabs(n[1]) >= 0.9f ? 2 : 1] = 1;
  float u[3] = {n[1] * h[2] - n[2] * h[1], n[2] * h[0] - n[0] * h[2], n[0] * h[1] - n[1] * h[0]};
  float u2 = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
  if (u2 != 0 && u2 != 1)
    for (float &v : u) v /= std::sqrt(u2);
  float v[3] = {u[1] * n[2] - u[2] * n[1], u[2] * n[0] - u[0] * n[2], u[0] * n[1] - u[1] * n[0]};
  float p[3], q[3];
  for (int i = 0; i < 3; i++) {
    p[i] = v[i] * c - u[i] * s;
    q[i] = v[i] * s + u[i] * c;
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[4 * i + j] = n[i] * n[j] + q[i] * u[j] + p[i] * v[j];
  return 0;
}

namespace {

// Names by platform id of the version record; ids past the table are
// unknown. Within the Windows 95 family a minor version other than 0 is
// Windows 98, for the back ends that tell the two apart.
const char *const prl_os_names[] = {"Win32s", "Win95", "WinNT"};

const char *os_name(const OSVERSIONINFOA &v) {
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && v.dwMinorVersion != 0 &&
      RXP_prl_os_string_tells_win98)
    return "Win98";
  if (v.dwPlatformId < sizeof prl_os_names / sizeof prl_os_names[0])
    return prl_os_names[v.dwPlatformId];
  return "Win32_unknown";
}

// The service-pack text without its leading and trailing blanks.
void trim_blanks(const char *text, const char **start, int *length) {
  size_t n = strnlen(text, sizeof(OSVERSIONINFOA::szCSDVersion));
  size_t b = 0;
  while (b < n && (text[b] == ' ' || text[b] == '\t')) b++;
  while (n > b && (text[n - 1] == ' ' || text[n - 1] == '\t')) n--;
  *start = text + b;
  *length = int(n - b);
}

}  // namespace

int RXI_sys_inq_os_string(int size, char *buffer, int short_flag) {
  if (size < 80) return -1;
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) {
    snprintf(buffer, size_t(size), "Win32");
    return -1;
  }
  const char *name = os_name(v);
  if (short_flag) {
    snprintf(buffer, size_t(size), "%s", name);
    return 0;
  }
  // The Windows 95 family keeps its version in the build number's high word.
  DWORD build = v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? v.dwBuildNumber & 0xFFFF
                                                               : v.dwBuildNumber;
  int n = snprintf(buffer, size_t(size), "%s %u.%u build %u", name, v.dwMajorVersion,
                   v.dwMinorVersion, build);
  if (n >= size) return -1;
  const char *sp;
  int sp_len;
  trim_blanks(v.szCSDVersion, &sp, &sp_len);
  if (sp_len == 0) return 0;
  // All or nothing: a service pack that does not fit is left out whole.
  if (n + 1 + sp_len >= size) return -1;
  snprintf(buffer + n, size_t(size - n), " %.*s", sp_len, sp);
  return 0;
}

int R_sleep(unsigned ms) {
  PLAT_clock_sleep_ms(ms);
  return 0;
}

// The case-folding compares under the C library's own names: upper-case
// ASCII letters fold to lower case and nothing else does, whatever the
// locale. Defined with C linkage, they take the place of the C library's in
// every program this library is linked into (the game's own calls among
// them); in the shared library they are local, so the program that loads it
// keeps its own. They are weak, so that a runtime which brings its own
// strong definitions (libFuzzer's interceptors, in the fuzz targets) links
// beside them and takes their place.
extern "C" [[gnu::weak]] int strncasecmp(const char *a, const char *b, size_t n) noexcept {
  for (size_t i = 0; i < n; i++) {
    int ca = (unsigned char)a[i], cb = (unsigned char)b[i];
    if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
    if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
  return 0;
}

extern "C" [[gnu::weak]] int strcasecmp(const char *a, const char *b) noexcept {
  return strncasecmp(a, b, size_t(-1));
}

// .3df texture files through the Glide utility reader: the image importer
// the toolkit binds to the ".3df" ending, and the free of what it returns.
// The result carries a copy of the file's description whose data pointer
// owns the texels; glTexImage2D takes it with the format code 5.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "glide_tex_local.h"
#include "r_public.h"

namespace {

// The toolkit's image request and result, as they lie in memory.
struct Glide3dfRequest {
  int32_t size;
  const char *file;
  int32_t flags;
};

struct Glide3dfResult {
  int32_t size;
  int32_t status;
  int32_t width;
  int32_t height;
  int32_t byte_count;
  void *pixels;
  int32_t format;
  int32_t type;
  int32_t spare;
};

}  // namespace

int RXI_prl_glide_3df_import(void *request_ptr, void *result_ptr) {
  Glide3dfRequest *request = (Glide3dfRequest *)request_ptr;
  Glide3dfResult *result = (Glide3dfResult *)result_ptr;
  if (!result) return -1;
  result->status = -1;
  if (!request || !request->file) return -1;
  const char *name = request->file;
  FILE *f = fopen(name, "rb");
  if (!f) {
    fprintf(stderr, "RXI_prl_glide_3df_import: open failed: %s: %s\n", name, strerror(errno));
    return -1;
  }
  fclose(f);
  Gu3dfInfo *info = (Gu3dfInfo *)R_calloc(1, sizeof(Gu3dfInfo));
  if (!gu3dfGetInfo(name, info)) {
    fprintf(stderr, "RXI_prl_glide_3df_import: import open failed: %s\n", name);
    R_free(info);
    return -1;
  }
  // The reader has checked the header against the file's length; the size
  // still gets a cap so that a hostile header never reaches the allocator.
  if (info->mem_required == 0 || info->mem_required > 256u * 256u * 2u * 2u) {
    fprintf(stderr, "RXI_prl_glide_3df_import: import open failed: %s\n", name);
    R_free(info);
    return -1;
  }
  info->data = R_malloc(info->mem_required);
  if (!gu3dfLoad(name, info)) {
    fprintf(stderr, "RXI_prl_glide_3df_import: import load failed: %s\n", name);
    R_free(info->data);
    R_free(info);
    return -1;
  }
  result->width = int32_t(info->header.width);
  result->height = int32_t(info->header.height);
  result->format = RXP_GLIDE_FORMAT_3DF;
  result->pixels = info;
  result->byte_count = int32_t(sizeof(Gu3dfInfo));
  result->type = 0;
  result->status = 0;
  return 0;
}

int RXI_prl_glide_3df_free_info(void *info_ptr) {
  Gu3dfInfo *info = (Gu3dfInfo *)info_ptr;
  if (!info) return -1;
  R_free(info->data);
  info->data = nullptr;
  return 0;
}

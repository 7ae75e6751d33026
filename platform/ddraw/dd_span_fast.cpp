// The fast spans of the Direct3D device's rasteriser (see dd_span_impl.h)
// and the choice among them.
#include "dd_span_impl.h"

namespace dd_raster {

// The fast span for the set-up, or null when its modes have none.
DD_SpanFn fast_span(const DD_Setup &s) {
  if ((s.flags & ~DD_F_TEX) != (DD_F_Z | DD_F_FOG)) return nullptr;
  if (s.zw < s.w || s.zh < s.h) return nullptr;
  if (!(s.flags & DD_F_TEX)) {
    static const DD_SpanFn plain[2] = {draw_spans_fast<false, 0, false>,
                                       draw_spans_fast<false, 0, true>};
    return plain[s.fog_table];
  }
  // Linear between linear levels, or bilinear from level 0 alone (minifying
  // as magnifying: the level of detail stays 0).
  if ((s.min != 6 && s.min != 2) || s.mag != D3DFILTER_LINEAR || s.clamp_u || s.clamp_v)
    return nullptr;
  for (int i = 0; i < s.tex.levels; i++)
    if (s.tex.level[i].wmask < 0 || s.tex.level[i].hmask < 0) return nullptr;
  int mb = s.map_blend == 1 ? 0 : s.map_blend == 2 ? 1 : 2;
  static const DD_SpanFn textured[3][2] = {
      {draw_spans_fast<true, 1, false>, draw_spans_fast<true, 1, true>},
      {draw_spans_fast<true, 2, false>, draw_spans_fast<true, 2, true>},
      {draw_spans_fast<true, 4, false>, draw_spans_fast<true, 4, true>}};
  return textured[mb][s.fog_table];
}

}  // namespace dd_raster

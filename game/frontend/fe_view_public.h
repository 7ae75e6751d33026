// The viewer's frame, for the sound mixer and the radar.
#pragma once

// out = point times the viewer channel's matrix (point and out may be the
// same array). Without a viewer channel out is the point itself and the
// result -1.
int ViewToWorld(const float *point, float *out);

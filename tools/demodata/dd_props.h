// Props of the generated worlds shaped as what they are (a car has a body,
// a cabin and wheels; a blimp an envelope and fins; a tower legs and a
// cabin ...), in game space (y up), with the named parts the levels look
// up. A part is shaped by its name where the name says what it is (a
// beam, a blade, a clock hand, a door); else it is a small fitting.
#pragma once

#include "dd_kit.h"
#include "fltw_public.h"

namespace ddsurf {

enum Shape {
  SHAPE_CAR,       // a car: body, cabin, wheels
  SHAPE_TRUCK,     // a lorry: cab and a long box
  SHAPE_TRAIN,     // carriages with lit windows
  SHAPE_PLANE,     // fuselage, wings, tail
  SHAPE_HELI,      // cabin and tail boom
  SHAPE_TOWER,     // a lattice tower with a cabin on top
  SHAPE_BRIDGE,    // a deck on piers with railings
  SHAPE_CRATE,     // a planked box
  SHAPE_BLIMP,     // an envelope with fins and a gondola
  SHAPE_PARK,      // grass, trees, paths
  SHAPE_TREE,      // a trunk and a crown
  SHAPE_CLOCK,     // a clock tower with a face
  SHAPE_LAMP,      // a pole with a lamp (searchlights, signals)
  SHAPE_GUN,       // a turret on a base
  SHAPE_GRATE,     // a grating in a frame
  SHAPE_HALL,      // a building with windows
  SHAPE_ROCK,      // a boulder hill
  SHAPE_RING,      // a ring of segments
  SHAPE_BOAT,      // a hull with a tower
  SHAPE_PLAIN,     // a block
};

// A model of the shape about the origin, standing on y = 0, `size` its
// half width; parts as for dd_plain ("a,b/c").
FLTW_Model ds_shaped(const char *name, Shape shape, double size, ddkit::Rgb c, const char *parts);

}  // namespace ddsurf

namespace ddsurf {

// Moves every face and light point of the model by (dx, dy, dz), game
// space: a prop the level places where its file puts it.
void ds_move(FLTW_Model *m, double dx, double dy, double dz);

}  // namespace ddsurf

namespace ddsurf {

// The port ring: a ring of `radius` about the origin in the x/y plane,
// facing -z, cut into five sections, each an object of its own named
// "sec01" to "sec05" that holds its faces (the game damages and removes
// each section by itself), with two barrels out of its back. Its plates
// show the texture named, or the steel panels of the surface bank.
FLTW_Model ds_port_ring(const char *name, double radius, ddkit::Rgb c, const char *texture = nullptr);

}  // namespace ddsurf

// Helpers of the game's test programs: a toolkit with the game's real GL
// library on the software Glide board, started once per test.
#pragma once

#include <set>
#include <string>
#include <vector>

struct RX_Lsr;
struct RX_OBI;
struct RX_SCN;

namespace game_test {

// Starts the GL library, object definitions and textures; Stop frees what
// the toolkit made.
void StartToolkit();
void StopToolkit();

// The names of the object definitions, textures and materials held now.
std::set<std::string> HeldDefinitions();
std::set<std::string> HeldTextures();
std::set<std::string> HeldMaterials();
// The height of the named geometry surface's face under (x, z); -1e9 when
// there is no surface or no face there.
float SurfaceHeight(const char *surface, float x, float z);
// The scene's objects in its order, and the name of an object's
// definition ("" when it has none).
std::vector<RX_OBI *> SceneObjects(RX_SCN *scene);
std::string DefinitionName(RX_OBI *obi);

// What a directional light adds, beyond its ambient, to a white face that
// looks straight up: its diffuse colour's luminance times the normal dotted
// with the unit direction toward the light (0 for a light below the
// horizon); -1 when the light is not directional.
double LightOnUpFacingFace(RX_Lsr *light);

// The luminance of a light's ambient colour: what every face gets.
double AmbientLuminance(RX_Lsr *light);

// What a light's highlight adds to a face of the imported models that has
// no material of its own (specular 0.5, shininess 0): half its specular
// colour, spread evenly over every face that looks toward the light, as
// luminance.
double HighlightOnPlainFace(RX_Lsr *light);

}  // namespace game_test

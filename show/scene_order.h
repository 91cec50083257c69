// The show's order: its scenes, each by its definition (scenes/scene_protocol.h), in the order
// they play. The one list a scene joins; everything that counts, names or times the scenes
// (the sequencer, the tools, the page, the tests) reads it and the definitions it points to.
#pragma once

#include <iterator>

#include "scenes/scene_protocol.h"

// Each defined at the end of its scene's own source.
extern const SceneDefinition scene1_definition, scene2_definition, scene3_definition, scene4_definition,
    scene5_definition, scene6_definition, scene7_definition, scene8_definition, scene9_definition,
    scene10_definition, scene11_definition, scene12_definition, scene13_definition;

inline constexpr const SceneDefinition* scene_order[] = {
    &scene1_definition,  &scene2_definition,  &scene3_definition,  &scene4_definition, &scene5_definition,
    &scene6_definition,  &scene7_definition,  &scene8_definition,  &scene9_definition, &scene10_definition,
    &scene11_definition, &scene12_definition, &scene13_definition,
};

constexpr int SCENE_COUNT = int(std::size(scene_order));

// The engine's demo scene: sliced buttons, rich text with outline and shadow, a radial fill, a
// masked scrolling list and a looping tween sequence, all drawn from textures made in code so the
// demo needs no asset files. Used by corvella-demo and by its test.
#pragma once

namespace engine {

class Scene;

// Builds the demo under a root view named "DemoView".
void BuildDemoScene(Scene& scene);

}  // namespace engine

// corvella-demo: shows the engine's demo scene in a window, or renders it headless.
//   corvella-demo                          a window (needs a display)
//   corvella-demo --headless --screenshot out.png [--time 1.5]
//   corvella-demo [--headless] --script FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/demo/demo_scene.h"
#include "engine/driver/driver.h"
#include "engine/engine.h"

namespace {

const char* const USAGE =
    "usage: corvella-demo [--headless] [--screenshot FILE] [--time SECONDS] [--script FILE]\n"
    "                     [--size WIDTHxHEIGHT]\n"
    "The engine's demo scene (buttons, a scrolling list, masks) in a window, or off-screen.\n"
    "  --headless       draw into an offscreen surface (no display needed)\n"
    "  --screenshot F   write a PNG of the scene after --time seconds and exit\n"
    "  --time SECONDS   how long the scene runs before the screenshot (default 1)\n"
    "  --script F       run a driver script (see engine/driver/script.h) and exit\n"
    "  --size WxH       window or surface size in pixels (default 1136x640)\n"
    "  --version        print the version and exit\n"
    "  --help           this text\n";

// A usage error: says what was wrong with the argument as typed, exits 2.
int Usage(const std::string& message) {
  std::fprintf(stderr, "corvella-demo: %s (corvella-demo --help lists the options)\n", message.c_str());
  return 2;
}

}  // namespace

// Reads the options, builds the scene, then runs the script and takes the screenshot, or opens the
// window when neither was asked for. Exit codes are 0 for success, 1 when the engine, script or
// screenshot fails, and 2 for a usage error; the windowed run returns its own code.
int main(int argc, char** argv) {
  engine::EngineOptions options;
  options.display = engine::DisplayMode::Windowed;
  options.title = "Corvella engine demo";
  std::string screenshot, script;
  float seconds = 1.0f;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i on to the option's argument, so the loop does not read it again as an option. At the
    // end of the command line it returns null and leaves i alone.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--headless") {
      options.display = engine::DisplayMode::Headless;
    } else if (arg == "--screenshot") {
      const char* v = value();
      if (!v) return Usage(arg + " needs a file");
      screenshot = v;
    } else if (arg == "--script") {
      const char* v = value();
      if (!v) return Usage(arg + " needs a file");
      script = v;
    } else if (arg == "--time") {
      const char* v = value();
      char* end = nullptr;
      seconds = v ? std::strtof(v, &end) : -1;
      // `!v` is tested first because `end` stays null without a value. Text after the number is
      // refused through `*end`: for "1.5s" it points at the s.
      if (!v || *end || seconds < 0)
        return Usage(arg + " '" + (v ? v : "") + "': a number of seconds, 0 or more");
    } else if (arg == "--size") {
      const char* v = value();
      // Both numbers must be read and be positive: "1136" converts only one value and "0x640"
      // gives a width of 0, so both are refused.
      if (!v || std::sscanf(v, "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
          options.height <= 0)
        return Usage(arg + " '" + (v ? v : "") + "': WIDTHxHEIGHT, e.g. 1136x640");
    } else if (arg == "--help" || arg == "-h") {
      // This and --version return from inside the loop, so arguments after them are not looked at
      // and no engine is created.
      std::fputs(USAGE, stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("corvella-demo %s\n", CORVELLA_VERSION);
      return 0;
    } else {
      return Usage("unknown option '" + arg + "'");
    }
  }

  std::string error;
  auto engine = engine::Engine::Create(options, &error);
  if (!engine) {
    std::fprintf(stderr, "corvella-demo: %s\n", error.c_str());
    return 1;
  }
  engine::BuildDemoScene(engine->GetScene());
  engine::Driver driver(*engine);

  if (!script.empty()) {
    engine::DriverResult result = driver.RunScript(script);
    if (!result) {
      std::fprintf(stderr, "corvella-demo: %s\n", result.message.c_str());
      return 1;
    }
  }
  // Comes after the script, so the picture shows the state the script left, after `seconds` more
  // of scene time.
  if (!screenshot.empty()) {
    driver.Advance(seconds);
    engine::DriverResult result = driver.Screenshot(screenshot);
    if (!result) {
      std::fprintf(stderr, "corvella-demo: %s\n", result.message.c_str());
      return 1;
    }
    std::printf("corvella-demo: wrote %s\n", screenshot.c_str());
  }
  if (!script.empty() || !screenshot.empty()) return 0;
  // Reached only with neither a script nor a screenshot, when a headless run would produce no
  // output.
  if (options.display == engine::DisplayMode::Headless)
    return Usage("headless needs --screenshot or --script (there is nothing to look at otherwise)");
  return engine->Run();
}

// The automation driver: drives an Engine the way a player would (taps, drags, typing go through the
// event system; time goes through the frame loop) and reads the scene back (texts, a JSON dump of the
// tree, screenshots). Tests use it in process; the client runs it from a script with --script FILE.
//
// Paths are names joined by "/" from a root: "MainView/Shop Button". A segment "Cell[3]" names the
// fourth sibling called "Cell" when no node is literally called "Cell[3]". When several nodes match,
// only the active ones count; a path that still matches several, or none, fails with the candidates.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event_system.h"
#include "engine/math.h"

namespace engine {

class Engine;
class Node;

// The outcome of a driver action: ok, or a message saying what went wrong and what was there instead.
struct DriverResult {
  bool ok = true;
  std::string message;
  explicit operator bool() const { return ok; }
  static DriverResult Ok() { return {}; }
  static DriverResult Fail(std::string message) { return {false, std::move(message)}; }
};

class Driver {
 public:
  static constexpr float FRAME = 1.0f / 60.0f;

  explicit Driver(Engine& engine) : _engine(engine) {}

  // Advances the virtual clock in frames of `frame` seconds; the last frame is shortened so exactly
  // `seconds` pass.
  void Advance(float seconds, float frame = FRAME);
  void Frames(int count, float frame = FRAME);
  // Advances frame by frame until `path` names exactly one active node, at most `timeout` seconds.
  DriverResult WaitFor(std::string_view path, float timeout);
  DriverResult WaitForText(std::string_view path, std::string_view text, float timeout);

  // The node a path names, or an error listing the candidates.
  Node* Find(std::string_view path, std::string* error = nullptr) const;

  // A tap at the centre of the node's rect: press, one frame, release, one frame. Fails when the node
  // is inactive or something else lies on top of it at that point.
  DriverResult Tap(std::string_view path);
  DriverResult TapAt(Vec2 position);
  // A finger drag from the node's centre by `delta` design units over `seconds`, then one frame.
  DriverResult Drag(std::string_view path, Vec2 delta, float seconds = 0.25f);
  DriverResult DragAt(Vec2 from, Vec2 delta, float seconds = 0.25f);
  // Keyboard text and keys go to the focused text receiver (an input field tapped before).
  DriverResult Type(std::string_view text);
  DriverResult PressKey(Key key);

  // The text of the node's label: its own text component, else the first one among its descendants.
  std::optional<std::string> ReadText(std::string_view path, std::string* error = nullptr) const;
  DriverResult ExpectText(std::string_view path, std::string_view expected) const;
  DriverResult ExpectExists(std::string_view path) const;
  DriverResult ExpectMissing(std::string_view path) const;

  // The whole tree (or one subtree) as JSON: name, active, position, size, components, children.
  nlohmann::json DumpTree() const;
  nlohmann::json DumpNode(const Node& node) const;
  DriverResult Screenshot(const std::string& file);

  // Runs a script (format in engine/driver/script.h); stops at the first failing line.
  DriverResult RunScript(const std::string& file);
  DriverResult RunScriptText(std::string_view text, std::string_view name = "script");

 private:
  std::vector<Node*> Match(std::string_view path, std::string* error) const;
  DriverResult RunLine(const std::vector<std::string>& args);

  Engine& _engine;
};

}  // namespace engine

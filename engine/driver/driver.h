// The automation driver: drives an Engine the way a player would (taps, drags, typing go through the
// event system; time goes through the frame loop) and reads the scene back (texts, a JSON dump of the
// tree, screenshots). Tests use it in process; the client runs it from a script with --script FILE.
//
// Paths are names joined by "/" from a root: "MainView/Shop Button". A segment "Cell[3]" names the
// fourth sibling called "Cell" when no node is literally called "Cell[3]". When several nodes match,
// only the active ones count; a path that still matches several, or none, fails with the candidates.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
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
// Queries (find, text, tree, time) carry what they read in `value`.
struct DriverResult {
  bool ok = true;
  std::string message;
  nlohmann::json value;
  explicit operator bool() const { return ok; }
  static DriverResult Ok(nlohmann::json value = nullptr) { return {true, {}, std::move(value)}; }
  static DriverResult Fail(std::string message) { return {false, std::move(message), nullptr}; }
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
  // The same for a node held directly (one of several with the same path, found by a test).
  DriverResult TapNode(Node& node);
  // Whether a tap at the node's centre would reach it (active, and nothing else on top there).
  bool Reachable(Node& node) const;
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

  // What a test branches on, without failing when the node is absent: {"found": false, "error"} or
  // the node's dump without its children plus "path" and "tappable" (a tap at its centre reaches it).
  nlohmann::json Describe(std::string_view path) const;

  // The whole tree (or one subtree) as JSON: per node its name, active flag, rect, sibling index and
  // draw order (absent when not drawn), and per component what a design check compares: sprite or
  // picture name, image type and fill, colour, font, size, alignment, outline and shadow, material,
  // sorting layer, interactable and raycast flags, texts. `children = false` leaves them out.
  nlohmann::json DumpTree() const;
  nlohmann::json DumpNode(const Node& node, bool children = true) const;
  DriverResult Screenshot(const std::string& file);

  // Runs a script (format in engine/driver/script.h); stops at the first failing line.
  DriverResult RunScript(const std::string& file);
  DriverResult RunScriptText(std::string_view text, std::string_view name = "script");
  // One command line of the script format; blank and comment lines are ok and do nothing.
  DriverResult RunCommand(std::string_view line);

 private:
  std::vector<Node*> Match(std::string_view path, std::string* error) const;
  DriverResult RunLine(const std::vector<std::string>& args);
  nlohmann::json DumpNode(const Node& node, bool children, const std::map<const Node*, int>& order) const;
  std::map<const Node*, int> DrawOrder() const;

  Engine& _engine;
};

}  // namespace engine

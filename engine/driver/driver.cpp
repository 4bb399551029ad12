#include "engine/driver/driver.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/component.h"
#include "engine/driver/script.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

namespace {

std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> out;
  while (true) {
    size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// "Cell[3]" -> ("Cell", 3); anything else -> (segment, -1).
std::pair<std::string_view, int> IndexedSegment(std::string_view segment) {
  if (segment.size() < 4 || segment.back() != ']') return {segment, -1};
  size_t open = segment.rfind('[');
  if (open == std::string_view::npos || open == 0) return {segment, -1};
  int index = 0;
  for (size_t i = open + 1; i + 1 < segment.size(); ++i) {
    if (segment[i] < '0' || segment[i] > '9') return {segment, -1};
    index = index * 10 + (segment[i] - '0');
  }
  if (open + 2 > segment.size() - 1) return {segment, -1};
  return {segment.substr(0, open), index};
}

// The nodes among `pool` that one path segment names.
std::vector<Node*> MatchSegment(const std::vector<Node*>& pool, std::string_view segment) {
  std::vector<Node*> exact;
  for (Node* n : pool)
    if (n->GetName() == segment) exact.push_back(n);
  if (!exact.empty()) return exact;
  auto [name, index] = IndexedSegment(segment);
  if (index < 0) return {};
  std::vector<Node*> named;
  for (Node* n : pool)
    if (n->GetName() == name) named.push_back(n);
  if (index < static_cast<int>(named.size())) return {named[index]};
  return {};
}

std::string Quote(const std::string& s) {
  return "'" + s + "'";
}

std::string ListNames(const std::vector<Node*>& nodes, size_t limit = 30) {
  if (nodes.empty()) return "(none)";
  std::string out;
  for (size_t i = 0; i < nodes.size() && i < limit; ++i) out += (i ? ", " : "") + Quote(nodes[i]->GetName());
  if (nodes.size() > limit) out += ", ... (" + std::to_string(nodes.size()) + " in all)";
  return out;
}

std::string PathWithIndex(const Node& node) {
  std::string path = node.GetPath();
  return path + " (sibling " + std::to_string(node.GetSiblingIndex()) +
         (node.IsActiveInHierarchy() ? ", active)" : ", inactive)");
}

Vec2 CentreOf(const Node& node) {
  return node.WorldMatrix().Apply(node.LocalRect().Center());
}

std::optional<std::string> TextOf(const Node& node) {
  for (size_t i = 0; i < node.ComponentCount(); ++i)
    if (auto text = node.GetComponentAt(i).GetText()) return text;
  for (size_t i = 0; i < node.ChildCount(); ++i)
    if (auto text = TextOf(node.GetChild(i))) return text;
  return std::nullopt;
}

bool ParseFloat(const std::string& s, float& out) {
  char* end = nullptr;
  out = std::strtof(s.c_str(), &end);
  return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

std::optional<Key> ParseKey(const std::string& name) {
  static const std::map<std::string, Key> keys = {
      {"backspace", Key::Backspace}, {"delete", Key::Delete}, {"enter", Key::Enter}, {"escape", Key::Escape},
      {"left", Key::Left},           {"right", Key::Right},   {"home", Key::Home},   {"end", Key::End}};
  auto it = keys.find(name);
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

nlohmann::json ColorJson(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

void Driver::Advance(float seconds, float frame) {
  if (frame <= 0) frame = FRAME;
  // Whole frames, then one shorter frame for the remainder, so the clock lands on `seconds`.
  double left = seconds;
  while (left > 1e-6) {
    float dt = static_cast<float>(std::min<double>(frame, left));
    _engine.Step(dt);
    left -= dt;
  }
}

void Driver::Frames(int count, float frame) {
  for (int i = 0; i < count; ++i) _engine.Step(frame);
}

std::vector<Node*> Driver::Match(std::string_view path, std::string* error) const {
  Scene& scene = _engine.GetScene();
  std::vector<Node*> pool;
  for (size_t i = 0; i < scene.RootCount(); ++i)
    if (scene.GetRoot(i).IsAlive()) pool.push_back(&scene.GetRoot(i));
  std::string reached;
  std::vector<Node*> current;
  for (std::string_view segment : SplitPath(path)) {
    current = MatchSegment(pool, segment);
    if (current.empty()) {
      if (error)
        *error =
            "no node " + Quote(std::string(path)) + ": " +
            (reached.empty() ? "no root is called " : "under " + Quote(reached) + " nothing is called ") +
            Quote(std::string(segment)) + "; " + (reached.empty() ? "roots: " : "children there: ") +
            ListNames(pool);
      return {};
    }
    reached += (reached.empty() ? "" : "/") + std::string(segment);
    pool.clear();
    for (Node* n : current)
      for (size_t i = 0; i < n->ChildCount(); ++i)
        if (n->GetChild(i).IsAlive()) pool.push_back(&n->GetChild(i));
  }
  return current;
}

Node* Driver::Find(std::string_view path, std::string* error) const {
  std::vector<Node*> matches = Match(path, error);
  if (matches.empty()) return nullptr;
  if (matches.size() == 1) return matches[0];
  std::vector<Node*> active;
  for (Node* n : matches)
    if (n->IsActiveInHierarchy()) active.push_back(n);
  if (active.size() == 1) return active[0];
  if (error) {
    *error = Quote(std::string(path)) + " names " + std::to_string(matches.size()) + " nodes";
    if (!active.empty()) *error += " (" + std::to_string(active.size()) + " active)";
    *error += ":";
    for (Node* n : matches) *error += "\n  " + PathWithIndex(*n);
    *error += "\nname one with a sibling index, e.g. " + Quote(std::string(path) + "[0]");
  }
  return nullptr;
}

DriverResult Driver::WaitFor(std::string_view path, float timeout) {
  std::string error;
  for (float waited = 0;; waited += FRAME) {
    Node* n = Find(path, &error);
    if (n && n->IsActiveInHierarchy()) return DriverResult::Ok();
    if (waited >= timeout) break;
    _engine.Step(FRAME);
  }
  return DriverResult::Fail("waited " + std::to_string(timeout) + " s for " + Quote(std::string(path)) +
                            ": " + (error.empty() ? "it is inactive" : error));
}

DriverResult Driver::WaitForText(std::string_view path, std::string_view text, float timeout) {
  DriverResult last;
  for (float waited = 0;; waited += FRAME) {
    last = ExpectText(path, text);
    if (last) return last;
    if (waited >= timeout) break;
    _engine.Step(FRAME);
  }
  return DriverResult::Fail("waited " + std::to_string(timeout) + " s: " + last.message);
}

DriverResult Driver::TapAt(Vec2 position) {
  EventSystem& events = _engine.GetScene().Events();
  events.PointerDown(position);
  _engine.Step(FRAME);
  events.PointerUp(position);
  _engine.Step(FRAME);
  return DriverResult::Ok();
}

DriverResult Driver::Tap(std::string_view path) {
  std::string error;
  Node* node = Find(path, &error);
  if (!node) return DriverResult::Fail("tap: " + error);
  if (!node->IsActiveInHierarchy())
    return DriverResult::Fail("tap: " + Quote(node->GetPath()) + " is inactive");
  Vec2 at = CentreOf(*node);
  Node* hit = _engine.GetScene().Events().HitTest(at);
  if (!hit)
    return DriverResult::Fail("tap: nothing at the centre of " + Quote(node->GetPath()) + " takes taps");
  if (hit != node && !hit->IsDescendantOf(*node) && !node->IsDescendantOf(*hit))
    return DriverResult::Fail("tap: " + Quote(node->GetPath()) + " is covered by " + Quote(hit->GetPath()));
  return TapAt(at);
}

DriverResult Driver::DragAt(Vec2 from, Vec2 delta, float seconds) {
  EventSystem& events = _engine.GetScene().Events();
  int frames = std::max(2, static_cast<int>(std::lround(seconds / FRAME)));
  events.PointerDown(from);
  _engine.Step(FRAME);
  for (int i = 1; i <= frames; ++i) {
    events.PointerMove(from + delta * (static_cast<float>(i) / frames));
    _engine.Step(FRAME);
  }
  events.PointerUp(from + delta);
  _engine.Step(FRAME);
  return DriverResult::Ok();
}

DriverResult Driver::Drag(std::string_view path, Vec2 delta, float seconds) {
  std::string error;
  Node* node = Find(path, &error);
  if (!node) return DriverResult::Fail("drag: " + error);
  if (!node->IsActiveInHierarchy())
    return DriverResult::Fail("drag: " + Quote(node->GetPath()) + " is inactive");
  return DragAt(CentreOf(*node), delta, seconds);
}

DriverResult Driver::Type(std::string_view text) {
  EventSystem& events = _engine.GetScene().Events();
  if (!events.GetFocus()) return DriverResult::Fail("type: no input field has the focus; tap one first");
  events.TypeText(std::string(text));
  _engine.Step(FRAME);
  return DriverResult::Ok();
}

DriverResult Driver::PressKey(Key key) {
  EventSystem& events = _engine.GetScene().Events();
  if (!events.GetFocus()) return DriverResult::Fail("key: no input field has the focus; tap one first");
  events.PressKey(key);
  _engine.Step(FRAME);
  return DriverResult::Ok();
}

std::optional<std::string> Driver::ReadText(std::string_view path, std::string* error) const {
  Node* node = Find(path, error);
  if (!node) return std::nullopt;
  auto text = TextOf(*node);
  if (!text && error) *error = Quote(node->GetPath()) + " has no text label";
  return text;
}

DriverResult Driver::ExpectText(std::string_view path, std::string_view expected) const {
  std::string error;
  auto text = ReadText(path, &error);
  if (!text) return DriverResult::Fail("expect-text: " + error);
  if (*text != expected)
    return DriverResult::Fail("expect-text: " + Quote(std::string(path)) + " reads " + Quote(*text) +
                              ", not " + Quote(std::string(expected)));
  return DriverResult::Ok();
}

DriverResult Driver::ExpectExists(std::string_view path) const {
  std::string error;
  if (!Find(path, &error)) return DriverResult::Fail("expect-exists: " + error);
  return DriverResult::Ok();
}

DriverResult Driver::ExpectMissing(std::string_view path) const {
  std::vector<Node*> matches = Match(path, nullptr);
  if (matches.empty()) return DriverResult::Ok();
  return DriverResult::Fail("expect-missing: " + Quote(std::string(path)) +
                            " exists: " + PathWithIndex(*matches[0]));
}

nlohmann::json Driver::DumpNode(const Node& node) const {
  nlohmann::json j;
  j["name"] = node.GetName();
  j["active"] = node.IsActiveSelf();
  Vec2 pos = node.GetLocalPosition(), size = node.GetSize();
  j["position"] = {pos.x, pos.y};
  j["size"] = {size.x, size.y};
  if (node.GetScale() != Vec2{1, 1}) j["scale"] = {node.GetScale().x, node.GetScale().y};
  if (node.GetRotation() != 0) j["rotation"] = node.GetRotation();
  nlohmann::json components = nlohmann::json::array();
  for (size_t i = 0; i < node.ComponentCount(); ++i) {
    const Component& c = node.GetComponentAt(i);
    nlohmann::json cj;
    cj["type"] = c.TypeName();
    if (!c.IsEnabled()) cj["enabled"] = false;
    if (c.IsGraphic()) cj["color"] = ColorJson(c.GetColor());
    if (auto text = c.GetText()) cj["text"] = *text;
    if (c.IsRaycastTarget()) cj["raycast"] = true;
    components.push_back(std::move(cj));
  }
  if (!components.empty()) j["components"] = std::move(components);
  if (node.ChildCount() > 0) {
    nlohmann::json children = nlohmann::json::array();
    for (size_t i = 0; i < node.ChildCount(); ++i) children.push_back(DumpNode(node.GetChild(i)));
    j["children"] = std::move(children);
  }
  return j;
}

nlohmann::json Driver::DumpTree() const {
  Scene& scene = _engine.GetScene();
  nlohmann::json roots = nlohmann::json::array();
  for (size_t i = 0; i < scene.RootCount(); ++i) roots.push_back(DumpNode(scene.GetRoot(i)));
  return {{"time", scene.Time().time}, {"frame", scene.Time().frame}, {"roots", std::move(roots)}};
}

DriverResult Driver::Screenshot(const std::string& file) {
  if (!_engine.Screenshot(file))
    return DriverResult::Fail("screenshot: could not write " + Quote(file) +
                              (_engine.GetRenderer() ? "" : " (no display: run headless or windowed)"));
  return DriverResult::Ok();
}

DriverResult Driver::RunScript(const std::string& file) {
  std::ifstream in(file);
  if (!in) return DriverResult::Fail("cannot read the script " + Quote(file));
  std::stringstream text;
  text << in.rdbuf();
  return RunScriptText(text.str(), file);
}

namespace {
// Number of arguments after the command word; the last one takes the rest of the line.
const std::map<std::string, size_t>& Arities() {
  static const std::map<std::string, size_t> arities = {{"wait", 1},
                                                        {"frames", 1},
                                                        {"tap", 1},
                                                        {"tap-at", 2},
                                                        {"drag", 4},
                                                        {"drag-at", 5},
                                                        {"type", 1},
                                                        {"key", 1},
                                                        {"expect-text", 2},
                                                        {"expect-exists", 1},
                                                        {"expect-missing", 1},
                                                        {"wait-for", 2},
                                                        {"wait-text", 3},
                                                        {"dump", 1},
                                                        {"screenshot", 1},
                                                        {"echo", 1}};
  return arities;
}
}  // namespace

DriverResult Driver::RunScriptText(std::string_view text, std::string_view name) {
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    std::string command = ScriptCommand(line);
    if (command.empty()) continue;
    auto where = std::string(name) + ":" + std::to_string(number) + ": ";
    auto arity = Arities().find(command);
    if (arity == Arities().end()) return DriverResult::Fail(where + "unknown command " + Quote(command));
    std::string error;
    auto args = TokenizeScriptLine(line, arity->second, &error);
    if (!args) return DriverResult::Fail(where + error);
    DriverResult result = RunLine(*args);
    if (!result) return DriverResult::Fail(where + result.message);
  }
  return DriverResult::Ok();
}

DriverResult Driver::RunLine(const std::vector<std::string>& a) {
  const std::string& cmd = a[0];
  size_t n = a.size() - 1;
  auto need = [&](size_t min) { return n >= min; };
  auto number = [&](size_t i, float& out) { return i <= n && ParseFloat(a[i], out); };
  auto usage = [&](const char* form) { return DriverResult::Fail("usage: " + std::string(form)); };
  float x = 0, y = 0, dx = 0, dy = 0, s = 0;
  if (cmd == "wait") {
    if (!number(1, s) || s < 0) return usage("wait SECONDS");
    Advance(s);
    return DriverResult::Ok();
  }
  if (cmd == "frames") {
    if (!number(1, s) || s < 0) return usage("frames COUNT");
    Frames(static_cast<int>(s));
    return DriverResult::Ok();
  }
  if (cmd == "tap") return need(1) ? Tap(a[1]) : usage("tap PATH");
  if (cmd == "tap-at") return number(1, x) && number(2, y) ? TapAt({x, y}) : usage("tap-at X Y");
  if (cmd == "drag") {
    if (!number(1, dx) || !number(2, dy) || !number(3, s) || !need(4))
      return usage("drag DX DY SECONDS PATH");
    return Drag(a[4], {dx, dy}, s);
  }
  if (cmd == "drag-at") {
    if (!number(1, x) || !number(2, y) || !number(3, dx) || !number(4, dy))
      return usage("drag-at X Y DX DY [SECONDS]");
    if (n >= 5 && !number(5, s)) return usage("drag-at X Y DX DY [SECONDS]");
    return DragAt({x, y}, {dx, dy}, n >= 5 ? s : 0.25f);
  }
  if (cmd == "type") return need(1) ? Type(a[1]) : usage("type TEXT");
  if (cmd == "key") {
    auto key = need(1) ? ParseKey(a[1]) : std::nullopt;
    return key ? PressKey(*key) : usage("key backspace|delete|enter|escape|left|right|home|end");
  }
  if (cmd == "expect-text") return need(2) ? ExpectText(a[1], a[2]) : ExpectText(need(1) ? a[1] : "", "");
  if (cmd == "expect-exists") return need(1) ? ExpectExists(a[1]) : usage("expect-exists PATH");
  if (cmd == "expect-missing") return need(1) ? ExpectMissing(a[1]) : usage("expect-missing PATH");
  if (cmd == "wait-for") {
    if (!number(1, s) || !need(2)) return usage("wait-for TIMEOUT PATH");
    return WaitFor(a[2], s);
  }
  if (cmd == "wait-text") {
    if (!number(1, s) || !need(2)) return usage("wait-text TIMEOUT PATH TEXT");
    return WaitForText(a[2], n >= 3 ? a[3] : "", s);
  }
  if (cmd == "dump") {
    if (!need(1)) return usage("dump FILE|-");
    std::string dump = DumpTree().dump(2);
    if (a[1] == "-") {
      std::printf("%s\n", dump.c_str());
      return DriverResult::Ok();
    }
    std::ofstream out(a[1]);
    if (!(out << dump << "\n")) return DriverResult::Fail("dump: cannot write " + Quote(a[1]));
    return DriverResult::Ok();
  }
  if (cmd == "screenshot") return need(1) ? Screenshot(a[1]) : usage("screenshot FILE");
  if (cmd == "echo") {
    std::printf("%s\n", n >= 1 ? a[1].c_str() : "");
    return DriverResult::Ok();
  }
  return DriverResult::Fail("unknown command " + Quote(cmd));
}

}  // namespace engine

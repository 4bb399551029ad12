/*
 * Plays and inspects a running engine: paths are resolved to nodes, gestures are sent to the
 * scene's event system, and the engine is stepped so that they take effect. Match resolves a path
 * to all fitting nodes and Find narrows that to one; the path-based calls build on these two. A
 * script goes from RunScript to RunScriptText, which hands each line to RunCommand for splitting
 * and on to RunLine, which calls the same driver methods as C++ code does. Waiting is done by
 * stepping the engine, not by sleeping, and failed actions come back as a DriverResult with a
 * message.
 */
#include "engine/driver/driver.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/button.h"
#include "engine/component.h"
#include "engine/driver/script.h"
#include "engine/engine.h"
#include "engine/node.h"
#include "engine/render/image.h"
#include "engine/render/text.h"
#include "engine/scene.h"
#include "engine/view.h"
#include "engine/widgets/input_field.h"
#include "engine/widgets/toggle.h"

namespace engine {

namespace {

// Splits at each slash and keeps empty pieces: "A//B" gives "A", "" and "B", and an empty path
// gives one empty segment. The pieces are views into the caller's string, which must outlive them.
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
  // The shortest indexed form has four characters, such as "A[0]".
  if (segment.size() < 4 || segment.back() != ']') return {segment, -1};
  size_t open = segment.rfind('[');
  if (open == std::string_view::npos || open == 0) return {segment, -1};
  int index = 0;
  // Reads the digits between the brackets: in "Cell[3]" the bracket is at 4 and the size is 7, so
  // only position 5 is read. A character that is not a digit makes the whole segment a plain name.
  for (size_t i = open + 1; i + 1 < segment.size(); ++i) {
    if (segment[i] < '0' || segment[i] > '9') return {segment, -1};
    index = index * 10 + (segment[i] - '0');
  }
  // Refuses empty brackets, which the loop above lets through: "Cell[]" has its bracket at 4 and
  // size 6, and 6 > 5.
  if (open + 2 > segment.size() - 1) return {segment, -1};
  return {segment.substr(0, open), index};
}

// The nodes among `pool` that one path segment names.
std::vector<Node*> MatchSegment(const std::vector<Node*>& pool, std::string_view segment) {
  std::vector<Node*> exact;
  for (Node* n : pool)
    if (n->GetName() == segment) exact.push_back(n);
  // A literal name wins over the index form, so a node really called "Cell[3]" can still be
  // reached.
  if (!exact.empty()) return exact;
  auto [name, index] = IndexedSegment(segment);
  if (index < 0) return {};
  std::vector<Node*> named;
  for (Node* n : pool)
    if (n->GetName() == name) named.push_back(n);
  // The index counts from 0 among the pool's nodes of that name, not among all siblings: with
  // children A, Cell, B, Cell the second Cell is "Cell[1]". An index past the end matches nothing.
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
  // The total is added only when names were left out: 35 nodes list 30 names and then "(35 in
  // all)".
  if (nodes.size() > limit) out += ", ... (" + std::to_string(nodes.size()) + " in all)";
  return out;
}

std::string PathWithIndex(const Node& node) {
  std::string path = node.GetPath();
  return path + " (sibling " + std::to_string(node.GetSiblingIndex()) +
         (node.IsActiveInHierarchy() ? ", active)" : ", inactive)");
}

// Goes through the rect's centre because a node's origin is at its pivot: for a pivot of {0.5, 1}
// the origin lies on the top edge.
Vec2 CentreOf(const Node& node) {
  return node.WorldMatrix().Apply(node.LocalRect().Center());
}

// Searches depth first, a node's own components before its children, and returns the first text
// found. This lets the path of a button read the label below it. Inactive nodes and disabled
// components are searched too.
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
  // The number must fill the whole string and be finite, so "1.5s", "", "inf" and "nan" all fail.
  // `out` is written even on failure, so callers must test the result first.
  return !s.empty() && end && *end == '\0' && std::isfinite(out);
}

std::optional<Key> ParseKey(const std::string& name) {
  static const std::map<std::string, Key> keys = {
      {"backspace", Key::Backspace}, {"delete", Key::Delete}, {"enter", Key::Enter},
      {"escape", Key::Escape},       {"back", Key::Back},     {"left", Key::Left},
      {"right", Key::Right},         {"home", Key::Home},     {"end", Key::End}};
  auto it = keys.find(name);
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

nlohmann::json ColorJson(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

nlohmann::json EffectJson(const std::optional<GraphicEffect>& effect) {
  // Converts to a JSON null, which keeps "no effect" apart from an effect with zero values.
  if (!effect) return nullptr;
  return {{"color", ColorJson(effect->color)}, {"distance", {effect->distance.x, effect->distance.y}}};
}

const char* ImageTypeName(ImageType type) {
  switch (type) {
    case ImageType::Simple:
      return "simple";
    case ImageType::Sliced:
      return "sliced";
    case ImageType::Tiled:
      return "tiled";
    case ImageType::Filled:
      return "filled";
  }
  return "simple";
}

const char* FillMethodName(FillMethod method) {
  switch (method) {
    case FillMethod::Horizontal:
      return "horizontal";
    case FillMethod::Vertical:
      return "vertical";
    case FillMethod::Radial360:
      return "radial360";
  }
  return "radial360";
}

// What a design check compares per component; the common flags first, then the kind's own fields.
nlohmann::json DescribeComponent(const Component& c) {
  // Several keys are written only when they differ from the usual state: a missing "enabled" means
  // true, a missing "tint" means white and a missing "clips" means false. Code that compares dumps
  // has to read absence that way.
  nlohmann::json cj;
  cj["type"] = c.TypeName();
  if (!c.IsEnabled()) cj["enabled"] = false;
  if (c.IsGraphic()) {
    cj["color"] = ColorJson(c.GetColor());
    if (c.GetTint() != Color::White()) cj["tint"] = ColorJson(c.GetTint());
  }
  if (auto text = c.GetText()) cj["text"] = *text;
  cj["raycast"] = c.IsRaycastTarget();
  if (c.ClipsChildren()) cj["clips"] = true;
  // The casts are tried in order and the first that fits adds its fields; a component of another
  // type keeps just the common ones.
  if (auto* image = dynamic_cast<const Image*>(&c)) {
    const auto& sprite = image->GetSprite();
    cj["sprite"] = sprite ? nlohmann::json(sprite->name) : nlohmann::json(nullptr);
    if (image->IsSpriteMissing()) cj["sprite_missing"] = true;
    cj["image_type"] = ImageTypeName(image->GetType());
    if (image->GetType() == ImageType::Filled)
      cj["fill"] = {{"method", FillMethodName(image->GetFillMethod())},
                    {"origin", image->GetFillOrigin()},
                    {"amount", image->GetFillAmount()},
                    {"clockwise", image->GetFillClockwise()}};
    if (image->GetOutline()) cj["outline"] = EffectJson(image->GetOutline());
    if (image->GetShadow()) cj["shadow"] = EffectJson(image->GetShadow());
  } else if (auto* text = dynamic_cast<const Text*>(&c)) {
    cj["font"] = text->GetFont();
    cj["font_size"] = text->GetFontSize();
    if (text->RenderedFontSize() > 0) cj["rendered_font_size"] = text->RenderedFontSize();
    cj["alignment"] = text->GetAlignment();
    if (text->GetOutline()) cj["outline"] = EffectJson(text->GetOutline());
    if (text->GetShadow()) cj["shadow"] = EffectJson(text->GetShadow());
    if (!text->GetMaterial().empty()) cj["material"] = text->GetMaterial();
  } else if (auto* button = dynamic_cast<const Button*>(&c)) {
    cj["interactable"] = button->IsInteractable();
  } else if (auto* toggle = dynamic_cast<const Toggle*>(&c)) {
    cj["interactable"] = toggle->IsInteractable();
    cj["on"] = toggle->IsOn();
  } else if (auto* field = dynamic_cast<const InputField*>(&c)) {
    cj["interactable"] = field->IsInteractable();
  } else if (auto* view = dynamic_cast<const View*>(&c)) {
    cj["sorting_layer"] = view->GetSortingLayer();
  }
  return cj;
}

}  // namespace

void Driver::Advance(float seconds, float frame) {
  if (frame <= 0) frame = FRAME;
  // Whole frames, then one shorter frame for the remainder, so the clock lands on `seconds`.
  double left = seconds;
  // The remainder is kept in double, and a rest of a millionth of a second or less is dropped, so
  // rounding does not add a tiny extra step. Advance(1, 0.3) makes three steps of 0.3 and one of
  // 0.1; zero or negative seconds make none.
  while (left > 1e-6) {
    float dt = static_cast<float>(std::min<double>(frame, left));
    _engine.Step(dt);
    left -= dt;
  }
}

void Driver::Frames(int count, float frame) {
  // Unlike Advance, the frame time is passed on as given, with no replacement for zero or less.
  for (int i = 0; i < count; ++i) _engine.Step(frame);
}

// Walks the path one segment at a time. `pool` holds the candidates for the next segment, first
// the live roots and then the live children of the nodes just matched, while `reached` keeps the
// part already resolved for the error message. More than one node can come back, inactive ones
// included; an empty result means that some segment matched nothing.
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
    // Children of all matches are pooled together, so the path "DemoView/Room
    // List/Content/Row/Label" matches the labels of all twelve rows, while "Row[2]/Label" at its
    // end keeps only the third row's.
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
  // A single match is returned even when inactive, so callers that need an active node check that
  // themselves. Activity only decides between several matches: one active popup beside two hidden
  // ones of the same name is found, two active ones are an error.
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
  // The test comes before the time check and the step, so a timeout of 0 still looks once at the
  // current state, and a node that is already there costs no frame.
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
  // Polls in the same way as WaitFor. `last` keeps the latest failure, so the timeout message says
  // what the label read at the end or why it was not found.
  for (float waited = 0;; waited += FRAME) {
    last = ExpectText(path, text);
    if (last) return last;
    if (waited >= timeout) break;
    _engine.Step(FRAME);
  }
  return DriverResult::Fail("waited " + std::to_string(timeout) + " s: " + last.message);
}

// Down and up are sent in separate frames, so components get an Update in the pressed state, and
// the step after the release lets its effects run before the caller looks. Whether anything was
// hit is not reported; TapNode checks that beforehand.
DriverResult Driver::TapAt(Vec2 position) {
  EventSystem& events = _engine.GetScene().Events();
  events.PointerDown(position);
  _engine.Step(FRAME);
  events.PointerUp(position);
  _engine.Step(FRAME);
  return DriverResult::Ok();
}

bool Driver::Reachable(Node& node) const {
  if (!node.IsActiveInHierarchy()) return false;
  Node* hit = _engine.GetScene().Events().HitTest(CentreOf(node));
  // The hit may be the node itself, something inside it or one of its ancestors. The last case
  // lets a path to a label count as reachable when the button around it takes the tap; a hit in an
  // unrelated branch means that the node is covered.
  return hit && (hit == &node || hit->IsDescendantOf(node) || node.IsDescendantOf(*hit));
}

DriverResult Driver::TapNode(Node& node) {
  if (!node.IsActiveInHierarchy())
    return DriverResult::Fail("tap: " + Quote(node.GetPath()) + " is inactive");
  Vec2 at = CentreOf(node);
  Node* hit = _engine.GetScene().Events().HitTest(at);
  // Tested before Reachable, which also returns false when nothing is hit: the message for a
  // covered node needs a node to name.
  if (!hit)
    return DriverResult::Fail("tap: nothing at the centre of " + Quote(node.GetPath()) + " takes taps");
  if (!Reachable(node))
    return DriverResult::Fail("tap: " + Quote(node.GetPath()) + " is covered by " + Quote(hit->GetPath()));
  return TapAt(at);
}

DriverResult Driver::Tap(std::string_view path) {
  std::string error;
  Node* node = Find(path, &error);
  if (!node) return DriverResult::Fail("tap: " + error);
  return TapNode(*node);
}

DriverResult Driver::DragAt(Vec2 from, Vec2 delta, float seconds) {
  EventSystem& events = _engine.GetScene().Events();
  // Rounds the duration to whole frames and makes at least two moves, so a drag of 0 seconds still
  // passes through a point between its ends.
  int frames = std::max(2, static_cast<int>(std::lround(seconds / FRAME)));
  events.PointerDown(from);
  _engine.Step(FRAME);
  for (int i = 1; i <= frames; ++i) {
    // Positions are computed from the start rather than summed, and i runs up to `frames`, so the
    // last move lands at the full delta before the release. With two frames and a delta of 120 the
    // moves are at 60 and 120.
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
  // Only activity is checked here: unlike TapNode, a drag starts at the node's centre even when
  // another node lies over it.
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
  // Escape and Back also work unfocused: they are the game's back action.
  if (!events.GetFocus() && key != Key::Escape && key != Key::Back)
    return DriverResult::Fail("key: no input field has the focus; tap one first");
  events.PressKey(key);
  _engine.Step(FRAME);
  return DriverResult::Ok();
}

std::optional<std::string> Driver::ReadText(std::string_view path, std::string* error) const {
  Node* node = Find(path, error);
  if (!node) return std::nullopt;
  auto text = TextOf(*node);
  // Find has already filled `error` when there is no node; this message is for a node that exists
  // but has no text in it or below it.
  if (!text && error) *error = Quote(node->GetPath()) + " has no text label";
  return text;
}

DriverResult Driver::ExpectText(std::string_view path, std::string_view expected) const {
  std::string error;
  auto text = ReadText(path, &error);
  if (!text) return DriverResult::Fail("expect-text: " + error);
  // The comparison is exact and includes rich text tags, since GetText returns them: the first row
  // of the demo list reads "Room <b>1</b>", not "Room 1".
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
  // Uses Match rather than Find, because Find also returns null for an ambiguous path and two
  // existing nodes would then pass as missing. An inactive node still counts as existing.
  std::vector<Node*> matches = Match(path, nullptr);
  if (matches.empty()) return DriverResult::Ok();
  return DriverResult::Fail("expect-missing: " + Quote(std::string(path)) +
                            " exists: " + PathWithIndex(*matches[0]));
}

std::map<const Node*, int> Driver::DrawOrder() const {
  std::map<const Node*, int> order;
  int next = 0;
  // Numbers the nodes in the order in which the scene visits them for drawing. A node that is not
  // visited gets no entry, and DumpNode then leaves out its "draw_order".
  _engine.GetScene().VisitDrawOrder([&](Node& n) { order.emplace(&n, next++); });
  return order;
}

nlohmann::json Driver::DumpNode(const Node& node, bool children) const {
  // The order is computed once and handed down, so the recursion does not walk the whole scene
  // again for each node.
  return DumpNode(node, children, DrawOrder());
}

nlohmann::json Driver::DumpNode(const Node& node, bool children,
                                const std::map<const Node*, int>& order) const {
  nlohmann::json j;
  j["name"] = node.GetName();
  j["active"] = node.IsActiveSelf();
  Vec2 pos = node.GetLocalPosition(), size = node.GetSize();
  j["position"] = {pos.x, pos.y};
  j["size"] = {size.x, size.y};
  // Scale and rotation appear only when they differ from {1, 1} and 0, which keeps large dumps
  // short.
  if (node.GetScale() != Vec2{1, 1}) j["scale"] = {node.GetScale().x, node.GetScale().y};
  if (node.GetRotation() != 0) j["rotation"] = node.GetRotation();
  j["sibling"] = node.GetSiblingIndex();
  if (auto it = order.find(&node); it != order.end()) j["draw_order"] = it->second;
  nlohmann::json components = nlohmann::json::array();
  for (size_t i = 0; i < node.ComponentCount(); ++i)
    components.push_back(DescribeComponent(node.GetComponentAt(i)));
  if (!components.empty()) j["components"] = std::move(components);
  if (children && node.ChildCount() > 0) {
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < node.ChildCount(); ++i) list.push_back(DumpNode(node.GetChild(i), true, order));
    j["children"] = std::move(list);
  }
  return j;
}

nlohmann::json Driver::DumpTree() const {
  Scene& scene = _engine.GetScene();
  auto order = DrawOrder();
  nlohmann::json roots = nlohmann::json::array();
  for (size_t i = 0; i < scene.RootCount(); ++i) roots.push_back(DumpNode(scene.GetRoot(i), true, order));
  return {{"time", scene.Time().time}, {"frame", scene.Time().frame}, {"roots", std::move(roots)}};
}

nlohmann::json Driver::Describe(std::string_view path) const {
  std::string error;
  Node* node = Find(path, &error);
  // A failed lookup is reported inside the JSON, so the script command `find` succeeds either way
  // and the caller has to read "found".
  if (!node) return {{"found", false}, {"error", error}};
  nlohmann::json j = DumpNode(*node, false);
  j["found"] = true;
  j["path"] = node->GetPath();
  j["active_in_hierarchy"] = node->IsActiveInHierarchy();
  j["tappable"] = Reachable(*node);
  if (auto text = TextOf(*node)) j["text"] = *text;
  return j;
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
  // The counts decide how a line is split. Commands such as `drag` and `wait-for` take the path
  // last because node names may hold spaces: in `drag 0 120 0.3 DemoView/Room List` the fourth
  // argument is the whole path.
  static const std::map<std::string, size_t> arities = {
      {"wait", 1},           {"frames", 1},   {"tap", 1},       {"tap-at", 2},      {"drag", 4},
      {"drag-at", 5},        {"type", 1},     {"key", 1},       {"expect-text", 2}, {"expect-exists", 1},
      {"expect-missing", 1}, {"wait-for", 2}, {"wait-text", 3}, {"dump", 1},        {"tree", 1},
      {"find", 1},           {"text", 1},     {"time", 0},      {"screenshot", 1},  {"echo", 1}};
  return arities;
}
}  // namespace

DriverResult Driver::RunCommand(std::string_view line) {
  std::string command = ScriptCommand(line);
  // A line without a command counts as success, so a script can hold blank lines.
  if (command.empty()) return DriverResult::Ok();
  // Looked up before splitting, because TokenizeScriptLine needs the number of arguments to know
  // where the last one starts.
  auto arity = Arities().find(command);
  if (arity == Arities().end()) return DriverResult::Fail("unknown command " + Quote(command));
  std::string error;
  auto args = TokenizeScriptLine(line, arity->second, &error);
  if (!args) return DriverResult::Fail(error);
  return RunLine(*args);
}

DriverResult Driver::RunScriptText(std::string_view text, std::string_view name) {
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline; the whole rest is then removed, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Blank lines are counted too, so the number in an error matches the line in the file.
    ++number;
    DriverResult result = RunCommand(line);
    // The first failing line ends the script, since later commands build on the state the earlier
    // ones left.
    if (!result)
      return DriverResult::Fail(std::string(name) + ":" + std::to_string(number) + ": " + result.message);
    // A script prints what `echo` says and what `dump -` or `tree` read; other values are for sessions.
    std::string command = ScriptCommand(line);
    if (command == "echo") std::printf("%s\n", result.value.value("echo", "").c_str());
    // An object value tells `dump -` apart from a dump to a file, which has nothing to print.
    if (command == "tree" || (command == "dump" && result.value.is_object()))
      std::printf("%s\n", result.value.dump(2).c_str());
    // Flushed after each line, so the output shows up while the script runs even when stdout is a
    // pipe.
    std::fflush(stdout);
  }
  return DriverResult::Ok();
}

// Runs one command that is already split: a[0] is the word, so `a` must not be empty, and
// arguments count from 1 to n. Argument errors come back as a usage message before anything is
// sent to the engine.
DriverResult Driver::RunLine(const std::vector<std::string>& a) {
  const std::string& cmd = a[0];
  size_t n = a.size() - 1;
  auto need = [&](size_t min) { return n >= min; };
  // The index is tested before a[i] is read, so a missing argument ends as a usage error and not
  // as a read past the vector.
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
    // The count is parsed as a float and cut to a whole number: 2.9 runs two frames.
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
    // The duration is optional, but one that is given must be a number; without it the drag takes
    // 0.25 seconds.
    if (n >= 5 && !number(5, s)) return usage("drag-at X Y DX DY [SECONDS]");
    return DragAt({x, y}, {dx, dy}, n >= 5 ? s : 0.25f);
  }
  if (cmd == "type") return need(1) ? Type(a[1]) : usage("type TEXT");
  if (cmd == "key") {
    auto key = need(1) ? ParseKey(a[1]) : std::nullopt;
    return key ? PressKey(*key) : usage("key backspace|delete|enter|escape|back|left|right|home|end");
  }
  // With only a path, the expected text is empty, so a script can check that a label has been
  // cleared.
  if (cmd == "expect-text") return need(2) ? ExpectText(a[1], a[2]) : ExpectText(need(1) ? a[1] : "", "");
  if (cmd == "expect-exists") return need(1) ? ExpectExists(a[1]) : usage("expect-exists PATH");
  if (cmd == "expect-missing") return need(1) ? ExpectMissing(a[1]) : usage("expect-missing PATH");
  if (cmd == "wait-for") {
    if (!number(1, s) || !need(2)) return usage("wait-for TIMEOUT PATH");
    // The script form puts the timeout first so that the path can be the rest of the line; the
    // method takes them the other way round.
    return WaitFor(a[2], s);
  }
  if (cmd == "wait-text") {
    if (!number(1, s) || !need(2)) return usage("wait-text TIMEOUT PATH TEXT");
    return WaitForText(a[2], n >= 3 ? a[3] : "", s);
  }
  if (cmd == "dump") {
    if (!need(1)) return usage("dump FILE|-");
    // The tree is returned as the result's value, not printed here; RunScriptText does the
    // printing.
    if (a[1] == "-") return DriverResult::Ok(DumpTree());
    std::ofstream out(a[1]);
    // One test covers a file that could not be opened as well, because writing to a failed stream
    // leaves it failed.
    if (!(out << DumpTree().dump(2) << "\n")) return DriverResult::Fail("dump: cannot write " + Quote(a[1]));
    return DriverResult::Ok();
  }
  if (cmd == "tree") {
    if (!need(1)) return DriverResult::Ok(DumpTree());
    std::string error;
    Node* node = Find(a[1], &error);
    return node ? DriverResult::Ok(DumpNode(*node)) : DriverResult::Fail("tree: " + error);
  }
  if (cmd == "find") return need(1) ? DriverResult::Ok(Describe(a[1])) : usage("find PATH");
  if (cmd == "text") {
    if (!need(1)) return usage("text PATH");
    std::string error;
    auto text = ReadText(a[1], &error);
    return text ? DriverResult::Ok({{"text", *text}}) : DriverResult::Fail("text: " + error);
  }
  if (cmd == "time") {
    const auto& time = _engine.GetScene().Time();
    return DriverResult::Ok({{"time", time.time}, {"frame", time.frame}});
  }
  if (cmd == "screenshot") return need(1) ? Screenshot(a[1]) : usage("screenshot FILE");
  if (cmd == "echo") return DriverResult::Ok({{"echo", n >= 1 ? a[1] : ""}});
  return DriverResult::Fail("unknown command " + Quote(cmd));
}

}  // namespace engine

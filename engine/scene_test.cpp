#include "engine/scene.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/render/draw_context.h"
#include "engine/routine.h"
#include "engine/view.h"

namespace engine {
namespace {

// Records the draw traversal as "name" before the children and "/name" after them.
struct DrawProbe : Component {
  std::vector<std::string>* log;
  explicit DrawProbe(std::vector<std::string>* l) : log(l) {}
  void Draw(DrawContext&) override { log->push_back(GetNode().GetName()); }
  void DrawAfterChildren(DrawContext&) override { log->push_back("/" + GetNode().GetName()); }
};

TEST(SceneDraw, ViewsByLayerThenDepthFirstInSiblingOrder) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still logs
  Scene scene;
  auto make = [&](const char* name, Node* parent) -> Node& {
    Node& n = scene.CreateNode(name, parent);
    n.AddComponent<DrawProbe>(&log);
    return n;
  };
  Node& top = make("Top", nullptr);
  top.AddComponent<View>(5);
  Node& bottom = make("Bottom", nullptr);
  bottom.AddComponent<View>(1);
  Node& unseen = make("NoView", nullptr);  // a root without a view is alive but not drawn
  make("Child", &unseen);
  Node& a = make("A", &bottom);
  make("A1", &a);
  Node& b = make("B", &bottom);
  Node& hidden = make("Hidden", &top);
  hidden.SetActive(false);
  make("T1", &top);
  b.SetAsFirstSibling();
  Node& sameLayer = make("Same", nullptr);  // same layer as Top, created later: drawn after it
  sameLayer.AddComponent<View>(5);

  DrawContext context;
  scene.Draw(context);
  std::vector<std::string> expected = {"Bottom",  "B",   "/B", "A",   "A1",   "/A1",  "/A",
                                       "/Bottom", "Top", "T1", "/T1", "/Top", "Same", "/Same"};
  EXPECT_EQ(log, expected);
}

struct Hooks : Component {
  std::vector<std::string>* log;
  std::function<void(Hooks&)> onUpdate;
  explicit Hooks(std::vector<std::string>* l) : log(l) {}
  void Start() override { log->push_back(GetNode().GetName() + ".start"); }
  void Update(float) override {
    log->push_back(GetNode().GetName() + ".update");
    if (onUpdate) onUpdate(*this);
  }
  void OnDestroy() override { log->push_back(GetNode().GetName() + ".destroy"); }
};

TEST(SceneDestroy, DeferredUntilTheDestroyStepThenRefsReadEmpty) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still logs
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& parent = scene.CreateNode("P");
  Node& child = scene.CreateNode("C", &parent);
  auto& hooks = child.AddComponent<Hooks>(&log);
  Ref<Node> parentRef(parent), childRef(child);
  Ref<Hooks> hooksRef(hooks);
  Ref<Component> asComponent = hooksRef;

  // Destroyed from its own per-frame hook: the rest of the frame still sees it; Refs empty after.
  hooks.onUpdate = [](Hooks& self) { self.GetNode().GetParent()->Destroy(); };
  engine.Step(0.016f);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(hooksRef);
  EXPECT_FALSE(asComponent);
  EXPECT_EQ(log, (std::vector<std::string>{"C.start", "C.update", "C.destroy"}));
  EXPECT_EQ(scene.RootCount(), 0u);
}

TEST(SceneDestroy, ImmediateFromOwnCallbackIsSafeAndDelayedWaits) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still logs
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& a = scene.CreateNode("A");
  auto& hooks = a.AddComponent<Hooks>(&log);
  Ref<Node> aRef(a);
  // The component's own hook destroys its node at once and keeps running to its end.
  hooks.onUpdate = [&](Hooks& self) {
    self.GetNode().DestroyImmediate();
    EXPECT_FALSE(aRef);
    log.push_back("after");
  };
  Node& later = scene.CreateNode("Later");
  Ref<Node> laterRef(later);
  later.Destroy(0.5f);
  engine.Step(0.1f);
  EXPECT_FALSE(aRef);
  EXPECT_EQ(log, (std::vector<std::string>{"A.start", "A.update", "A.destroy", "after"}));
  engine.Step(0.3f);
  EXPECT_TRUE(laterRef);
  engine.Step(0.1f);
  EXPECT_FALSE(laterRef);
}

TEST(SceneDestroy, ComponentDestroyLeavesNodeAndDestroyingDuringTeardownIsHarmless) {
  std::vector<std::string> log;  // outlives the scene, whose teardown still logs
  Engine engine;
  Scene& scene = engine.GetScene();
  Node& n = scene.CreateNode("N");
  Ref<Hooks> h(n.AddComponent<Hooks>(&log));
  h->Destroy();
  EXPECT_TRUE(h);  // deferred
  engine.Step(0.01f);
  EXPECT_FALSE(h);
  EXPECT_EQ(n.GetComponent<Hooks>(), nullptr);
  EXPECT_EQ(n.ComponentCount(), 0u);

  // A destroy callback that destroys another node (a popup closing its overlay).
  struct Closer : Component {
    Ref<Node> other;
    void OnDestroy() override {
      if (other) other->DestroyImmediate();
    }
  };
  Node& popup = scene.CreateNode("Popup");
  Node& overlay = scene.CreateNode("Overlay");
  Ref<Node> overlayRef(overlay);
  popup.AddComponent<Closer>().other = Ref<Node>(overlay);
  popup.Destroy();
  engine.Step(0.01f);
  EXPECT_FALSE(overlayRef);
  EXPECT_EQ(scene.RootCount(), 1u);  // N remains
}

Routine DestroyHostThenContinue(Node* host, int* steps) {
  ++*steps;
  co_await NextFrame{};
  ++*steps;
  host->DestroyImmediate();
  ++*steps;  // still runs: the frame is released only once it is suspended
  co_await NextFrame{};
  ++*steps;  // never: the host is gone
}

TEST(SceneDestroy, RoutineDestroyingItsHostStopsAtItsNextWait) {
  Engine engine;
  Node& host = engine.GetScene().CreateNode("Host");
  int steps = 0;
  RoutineHandle handle = host.StartRoutine(DestroyHostThenContinue(&host, &steps));
  EXPECT_EQ(steps, 1);
  engine.Step(0.016f);
  EXPECT_EQ(steps, 3);
  engine.Step(0.016f);
  engine.Step(0.016f);
  EXPECT_EQ(steps, 3);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(engine.GetScene().Routines().Count(), 0u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The network step comes before every hook of the frame, so an answer it delivers is seen by the
// fixed steps, the per-frame hooks and the routines of that same frame.
TEST(SceneFrame, NetworkPumpRunsBeforeTheHooksOfTheFrame) {
  struct Probe : Component {
    std::vector<std::string>* log;
    explicit Probe(std::vector<std::string>* l) : log(l) {}
    void FixedUpdate(float) override {
      if (log->empty() || log->back() != "fixed") log->push_back("fixed");
    }
    void Update(float) override { log->push_back("update"); }
  };
  std::vector<std::string> log;
  Engine engine;
  Scene& scene = engine.GetScene();
  scene.CreateNode("Probe").AddComponent<Probe>(&log);
  scene.SetNetworkPump([&] { log.push_back("pump"); });
  engine.Step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"pump", "fixed", "update"}));
  scene.SetNetworkPump(nullptr);
  log.clear();
  engine.Step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"fixed", "update"}));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The list of components to update is kept between frames; every kind of change must reach it.
TEST(SceneFrame, UpdatesFollowEveryChangeOfTheTreeBetweenFrames) {
  struct Tick : Component {
    std::string* log = nullptr;
    std::string name;
    void Update(float) override { *log += name; }
  };
  Scene scene;
  std::string log;
  auto add = [&](Node& n, const char* name) -> Tick& {
    auto& t = n.AddComponent<Tick>();
    t.log = &log, t.name = name;
    return t;
  };
  auto frame = [&] {
    log.clear();
    scene.BeginFrame(0.016f);
    scene.RunUpdates();
    return log;
  };
  Node& a = scene.CreateNode("A");
  Node& b = scene.CreateNode("B");
  Node& child = scene.CreateNode("Child", &a);
  add(a, "a");
  add(b, "b");
  Tick& c = add(child, "c");
  EXPECT_EQ(frame(), "acb");
  EXPECT_EQ(frame(), "acb");
  add(child, "d");
  EXPECT_EQ(frame(), "acdb");
  c.SetEnabled(false);
  EXPECT_EQ(frame(), "adb");
  a.SetActive(false);
  EXPECT_EQ(frame(), "b");
  child.SetParent(&b, Placement::KeepLocal);
  EXPECT_EQ(frame(), "bd");
  a.SetActive(true);
  b.SetAsFirstSibling();
  EXPECT_EQ(frame(), "bda");
  child.DestroyImmediate();
  EXPECT_EQ(frame(), "ba");
}

}  // namespace
}  // namespace engine

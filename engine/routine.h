// Routines: C++20 coroutines hosted by a node, resumed once per frame in the routine step of the frame.
// A routine stops (its frame is destroyed, locals included) when its host node is destroyed or when
// it is stopped through its handle. Check your Refs again after every co_await.
//
//   Routine Countdown(Ref<Text> label) {
//     for (int i = 3; i > 0; --i) { ...; co_await WaitSeconds{1}; if (!label) co_return; }
//   }
//   node.StartRoutine(Countdown(label));
//
// What a routine can await:
//   co_await WaitSeconds{s};            scaled time (follows the time scale)
//   co_await WaitSecondsRealtime{s};    unscaled time
//   co_await NextFrame{};               the next frame's routine step
//   co_await WaitUntil{[&] { ... }};    polled once per frame until it returns true
//   co_await some_bool_function;        any callable returning bool works as WaitUntil
//   co_await OtherRoutine(...);         runs a child routine on the same host and waits for its end
//   T v = co_await Completion<T>{[](std::function<void(T)> done) { start_work(std::move(done)); }};
//       the generic hook for callback-style work (an HTTP request): `start` runs at once and the
//       routine resumes on the first frame after `done(value)` was called (done may be called at once,
//       later, or never; calling it after the routine died is harmless).
// A routine keeps running while its host is inactive (only destroying the host or Stop() ends it).
// A routine starts at once and runs to its first co_await. Coroutine lambdas must not rely on their
// captures (they die with the lambda object); pass what the routine needs as parameters.
//
// GCC 12 (our compiler) destroys a lambda or functor TEMPORARY written inside a co_await expression
// twice when it has a non-trivial destructor, i.e. when it captures by value a Ref, shared_ptr,
// string or std::function. Inside co_await, capture by reference ([&]) or plain values (ints,
// pointers); or build the awaitable in a function that returns it (as platform::HttpGet does) or in
// a local variable first:  WaitUntil gone([label] { return !label; });  co_await gone;
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ref.h"

namespace engine {

class Node;
class Scene;
class RoutineRunner;

// Shared between a running routine and its handles.
struct RoutineState {
  bool finished = false;
  bool stop_requested = false;
};

class Routine {
 public:
  struct promise_type {
    RoutineRunner* runner = nullptr;
    Ref<Node> host;
    bool has_host = false;
    std::function<bool()> ready;  // resume when this returns true; empty means resume at the next poll
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      state->finished = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    // Any callable returning bool is a condition polled once per frame.
    template <class F>
    requires std::is_invocable_r_v<bool, F>
    auto await_transform(F condition);
    // Everything else is awaited as it is (the awaitables below).
    template <class A>
    requires(!std::is_invocable_r_v<bool, A>) A && await_transform(A&& awaitable)
    noexcept { return std::forward<A>(awaitable); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (_handle) _handle.destroy();
  }
  Handle Release() { return std::exchange(_handle, {}); }

  // Awaiting a routine runs it as a child on the same host; the parent resumes once it has ended.
  bool await_ready() const noexcept { return false; }
  void await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  explicit Routine(Handle h) : _handle(h) {}
  Handle _handle;
};

// A weak handle to a started routine: Stop() ends it at the next safe point.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : _state(std::move(state)) {}
  bool IsRunning() const { return _state && !_state->finished && !_state->stop_requested; }
  void Stop() {
    if (_state) _state->stop_requested = true;
  }

 private:
  std::shared_ptr<RoutineState> _state;
};

// Owned by the Scene; runs every routine once per frame and destroys those that ended or lost their host.
class RoutineRunner {
 public:
  explicit RoutineRunner(Scene& scene) : _scene(scene) {}
  ~RoutineRunner();

  // Starts `routine` on `host` (or on the scene itself when host is null) and runs it to its first wait.
  RoutineHandle Start(Routine routine, Node* host);
  void StopAll(const Node& host);
  void Step();
  // Destroys the frames of routines that ended, were stopped or lost their host. Safe points only.
  void Compact();
  size_t Count() const { return _entries.size(); }

  double Time() const;
  double RealTime() const;
  uint64_t Frame() const;

 private:
  struct Entry {
    Routine::Handle handle;
    bool running = false;
  };
  bool IsDead(const Entry& e) const;
  void Resume(Entry& e);

  Scene& _scene;
  std::vector<std::unique_ptr<Entry>> _entries;
  int _stepDepth = 0;
};

// The awaitables. Each installs, when the routine suspends, the condition its runner polls.
struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    RoutineRunner* r = h.promise().runner;
    double until = r->Time() + seconds;
    h.promise().ready = [r, until] { return r->Time() >= until - 1e-6; };
  }
  void await_resume() const noexcept {}
};

struct WaitSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    RoutineRunner* r = h.promise().runner;
    double until = r->RealTime() + seconds;
    h.promise().ready = [r, until] { return r->RealTime() >= until - 1e-6; };
  }
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const {
    RoutineRunner* r = h.promise().runner;
    uint64_t next = r->Frame() + 1;
    h.promise().ready = [r, next] { return r->Frame() >= next; };
  }
  void await_resume() const noexcept {}
};

struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) { h.promise().ready = std::move(condition); }
  void await_resume() const noexcept {}
};

template <class F>
requires std::is_invocable_r_v<bool, F>
auto Routine::promise_type::await_transform(F condition) {
  return WaitUntil(std::function<bool()>(std::move(condition)));
}

template <class T>
struct Completion {
  Completion(std::function<void(std::function<void(T)>)> s) : start(std::move(s)) {}
  std::function<void(std::function<void(T)>)> start;

  struct Shared {
    bool done = false;
    std::optional<T> value;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto s = shared;
    h.promise().ready = [s] { return s->done; };
    auto begin = std::move(start);
    begin([s](T v) {
      if (s->done) return;
      s->value.emplace(std::move(v));
      s->done = true;
    });
  }
  T await_resume() { return std::move(*shared->value); }
};

template <>
struct Completion<void> {
  Completion(std::function<void(std::function<void()>)> s) : start(std::move(s)) {}
  std::function<void(std::function<void()>)> start;
  std::shared_ptr<bool> done = std::make_shared<bool>(false);

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto d = done;
    h.promise().ready = [d] { return *d; };
    auto begin = std::move(start);
    begin([d] { *d = true; });
  }
  void await_resume() const noexcept {}
};

}  // namespace engine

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
// A routine starts at once and runs to its first co_await. Coroutine lambdas must not rely on their
// captures (they die with the lambda object); pass what the routine needs as parameters.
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

struct WaitSeconds {
  float seconds;
};
struct WaitSecondsRealtime {
  float seconds;
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;
};

template <class T>
struct Completion {
  std::function<void(std::function<void(T)>)> start;
};
template <>
struct Completion<void> {
  std::function<void(std::function<void()>)> start;
};

// Shared between a running routine and its handles.
struct RoutineState {
  bool finished = false;
  bool stop_requested = false;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    RoutineRunner* runner = nullptr;
    Ref<Node> host;
    bool has_host = false;
    std::function<bool()> ready;  // resume when this returns true; empty means resume at the next poll
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      state->finished = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    auto await_transform(WaitSeconds w);
    auto await_transform(WaitSecondsRealtime w);
    auto await_transform(NextFrame w);
    auto await_transform(WaitUntil w);
    auto await_transform(Routine child);
    template <class T>
    auto await_transform(Completion<T> c);
    template <class F>
    requires std::is_invocable_r_v<bool, F>
    auto await_transform(F condition) {
      return await_transform(WaitUntil{std::function<bool()>(std::move(condition))});
    }
  };

  Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Routine& operator=(Routine&&) = delete;
  Routine(const Routine&) = delete;
  ~Routine() {
    if (_handle) _handle.destroy();
  }
  Handle Release() { return std::exchange(_handle, {}); }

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

namespace detail {
// Suspends the routine and installs the condition its runner polls each frame.
struct PollAwaiter {
  Routine::promise_type& promise;
  std::function<bool()> ready;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) { promise.ready = std::move(ready); }
  void await_resume() const noexcept {}
};
template <class T>
struct CompletionShared {
  bool done = false;
  std::optional<T> value;
};
template <class T>
struct CompletionAwaiter {
  Routine::promise_type& promise;
  Completion<T> completion;
  std::shared_ptr<CompletionShared<T>> shared = std::make_shared<CompletionShared<T>>();
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) {
    auto s = shared;
    promise.ready = [s] { return s->done; };
    completion.start([s](T v) {
      if (s->done) return;
      s->value.emplace(std::move(v));
      s->done = true;
    });
  }
  T await_resume() { return std::move(*shared->value); }
};
template <>
struct CompletionAwaiter<void> {
  Routine::promise_type& promise;
  Completion<void> completion;
  std::shared_ptr<bool> done = std::make_shared<bool>(false);
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>) {
    auto d = done;
    promise.ready = [d] { return *d; };
    completion.start([d] { *d = true; });
  }
  void await_resume() const noexcept {}
};
struct ChildAwaiter {
  Routine::promise_type& promise;
  Routine child;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>);
  void await_resume() const noexcept {}
};
}  // namespace detail

inline auto Routine::promise_type::await_transform(WaitSeconds w) {
  double until = runner->Time() + w.seconds;
  RoutineRunner* r = runner;
  return detail::PollAwaiter{*this, [r, until] { return r->Time() >= until - 1e-6; }};
}
inline auto Routine::promise_type::await_transform(WaitSecondsRealtime w) {
  double until = runner->RealTime() + w.seconds;
  RoutineRunner* r = runner;
  return detail::PollAwaiter{*this, [r, until] { return r->RealTime() >= until - 1e-6; }};
}
inline auto Routine::promise_type::await_transform(NextFrame) {
  uint64_t next = runner->Frame() + 1;
  RoutineRunner* r = runner;
  return detail::PollAwaiter{*this, [r, next] { return r->Frame() >= next; }};
}
inline auto Routine::promise_type::await_transform(WaitUntil w) {
  return detail::PollAwaiter{*this, std::move(w.condition)};
}
inline auto Routine::promise_type::await_transform(Routine child) {
  return detail::ChildAwaiter{*this, std::move(child)};
}
template <class T>
auto Routine::promise_type::await_transform(Completion<T> c) {
  return detail::CompletionAwaiter<T>{*this, std::move(c)};
}

}  // namespace engine

/*
 * Runs coroutines from start to destruction. Start registers a routine and runs it to its first
 * wait, Step polls the stored conditions and resumes those that are ready, and Compact destroys
 * dead frames. Stopping only sets a flag, so a routine can stop itself while its frame is
 * executing.
 */
#include "engine/routine.h"

#include <algorithm>

#include "engine/node.h"
#include "engine/scene.h"

namespace engine {

RoutineRunner::~RoutineRunner() {
  for (auto& e : _entries)
    if (e->handle) e->handle.destroy();
}

double RoutineRunner::Time() const {
  return _scene.Time().time;
}
double RoutineRunner::RealTime() const {
  return _scene.Time().unscaled_time;
}
uint64_t RoutineRunner::Frame() const {
  return _scene.Time().frame;
}

RoutineHandle RoutineRunner::Start(Routine routine, Node* host) {
  auto entry = std::make_unique<Entry>();
  entry->handle = routine.Release();
  if (!entry->handle) return {};
  auto& promise = entry->handle.promise();
  promise.runner = this;
  promise.host = Ref<Node>(host);
  promise.has_host = host != nullptr;
  RoutineHandle handle(promise.state);
  // The entry's address survives growth of the list, which matters because the routine may start
  // others during its first run.
  Entry* raw = entry.get();
  _entries.push_back(std::move(entry));
  if (!host || host->IsAlive()) Resume(*raw);
  return handle;
}

void RoutineRunner::StopAll(const Node& host) {
  for (auto& e : _entries) {
    auto& p = e->handle.promise();
    if (p.has_host && p.host.Get() == &host) p.state->stop_requested = true;
  }
}

bool RoutineRunner::IsDead(const Entry& e) const {
  const auto& p = e.handle.promise();
  return e.handle.done() || p.state->stop_requested || (p.has_host && !p.host);
}

void RoutineRunner::Resume(Entry& e) {
  e.running = true;
  // Cleared before resuming, because the next await installs its own condition during the resume.
  e.handle.promise().ready = nullptr;
  e.handle.resume();
  e.running = false;
  if (auto error = e.handle.promise().error) {
    e.handle.promise().error = nullptr;
    std::rethrow_exception(error);
  }
}

void RoutineRunner::Step() {
  ++_stepDepth;
  // Routines started during the step wait for the next frame; entries are stable (unique_ptr).
  size_t count = _entries.size();
  for (size_t i = 0; i < count; ++i) {
    Entry& e = *_entries[i];
    // An entry may already be running when Step is called from inside a routine; resuming it again
    // would be undefined.
    if (e.running || IsDead(e)) continue;
    auto& ready = e.handle.promise().ready;
    if (ready && !ready()) continue;
    Resume(e);
  }
  --_stepDepth;
  Compact();
}

void RoutineRunner::Compact() {
  if (_stepDepth > 0) return;
  // Never destroy a frame that is executing (a routine may stop itself or destroy its host).
  auto dead = [this](const std::unique_ptr<Entry>& e) { return !e->running && IsDead(*e); };
  // Dead entries leave the list before their frames are destroyed, since destructors of routine
  // locals may call back into the runner.
  std::vector<std::unique_ptr<Entry>> doomed;
  for (auto& e : _entries)
    if (dead(e)) doomed.push_back(std::move(e));
  std::erase_if(_entries, [](const std::unique_ptr<Entry>& e) { return !e; });
  for (auto& e : doomed) {
    // A stopped routine never reaches its final suspend, so finished is set here.
    e->handle.promise().state->finished = true;
    e->handle.destroy();
  }
}

// The child is queued behind its parent, so when it ends during one step the parent sees that in
// the next.
void Routine::await_suspend(Handle parent) {
  auto& p = parent.promise();
  RoutineHandle child = p.runner->Start(std::move(*this), p.has_host ? p.host.Get() : nullptr);
  // The child's state outlives its frame; the parent resumes once it has finished or was stopped.
  p.ready = [child] { return !child.IsRunning(); };
}

}  // namespace engine

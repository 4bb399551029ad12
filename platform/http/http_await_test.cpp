/*
 * Tests awaiting HTTP answers inside engine routines, using a scripted transport and a simulated
 * clock instead of a network. A routine started on a node sends a request and suspends; Frame then
 * moves time on, delivers answers and resumes routines. One test follows two requests in a row,
 * the other destroys the node while its request is still open.
 */
#include "platform/http/http_await.h"

#include <gtest/gtest.h>

#include "engine/node.h"
#include "engine/scene.h"
#include "platform/http/scripted_transport.h"

namespace platform {
namespace {

engine::Routine FetchTwice(Transport& transport, std::vector<std::string>& log) {
  HttpResponse first = co_await HttpGet(transport, "http://s/login/checkServer");
  log.push_back(first.body);
  HttpResponse second = co_await HttpGet(transport, "http://s/fail");
  log.push_back(std::string(HttpOutcomeName(second.outcome)) + ":" + second.error);
}

// One frame in the order the frame loop runs it: the transport is pumped before routines resume.
void Frame(engine::Scene& scene, ScriptedTransport& transport, float dt) {
  scene.BeginFrame(dt);
  transport.Advance(dt);
  transport.Pump();
  scene.RunRoutines();
  scene.RunDestroyQueue();
}

TEST(PlatformHttpAwait, RoutineResumesWithTheAnswer) {
  engine::Scene scene;
  ScriptedTransport transport;
  transport.Expect("http://s/login/checkServer", HttpResponse::Ok("{\"result\":1}"), 0.5);
  transport.Expect("http://s/fail", HttpResponse::Failure(HttpOutcome::ConnectionError, "refused"));
  std::vector<std::string> log;
  engine::Node& host = scene.CreateNode("Host");
  host.StartRoutine(FetchTwice(transport, log));
  EXPECT_EQ(transport.InFlight(), 1u);
  // The answer is due at 0.5 seconds, about five frames of 0.1; twenty is merely a bound against
  // an endless loop.
  for (int i = 0; i < 20 && log.empty(); ++i) Frame(scene, transport, 0.1f);
  EXPECT_EQ(log, std::vector<std::string>{"{\"result\":1}"});
  // The tolerance allows for one extra frame when the summed steps round to just under 0.5.
  EXPECT_NEAR(transport.Now(), 0.5, 0.11);
  for (int i = 0; i < 5; ++i) Frame(scene, transport, 0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"{\"result\":1}", "connection error:refused"}));
}

TEST(PlatformHttpAwait, AnswerAfterTheHostDiedIsDropped) {
  engine::Scene scene;
  ScriptedTransport transport;
  std::vector<std::string> log;
  engine::Node& host = scene.CreateNode("Host");
  host.StartRoutine(FetchTwice(transport, log));
  ASSERT_EQ(transport.Pending().size(), 1u);
  // The frame that follows runs the destroy queue, so the host is gone before the answer is
  // supplied.
  scene.Destroy(host);
  Frame(scene, transport, 0.1f);
  transport.Complete(transport.Pending()[0].id, HttpResponse::Ok("late"));
  for (int i = 0; i < 3; ++i) Frame(scene, transport, 0.1f);
  EXPECT_TRUE(log.empty());
  // The answer was still delivered and its request removed, although no routine was left to log
  // it.
  EXPECT_EQ(transport.InFlight(), 0u);
}

}  // namespace
}  // namespace platform

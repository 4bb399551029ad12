/*
 * Drives ScriptedTransport through its three ways of answering: an expectation matched by address
 * prefix, an explicit Complete(), and a responder. Each test sends with Get() and lets the
 * completion write to a local captured by reference, so looking at that local around a Pump()
 * shows whether and when the completion ran.
 */
#include "platform/http/scripted_transport.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(PlatformScriptedTransport, AnswersOnTheVirtualClockInDueOrder) {
  ScriptedTransport transport;
  // Due times are the reverse of the send order: the request sent first is due at 2.0, the second
  // at 1.0.
  transport.Expect("http://s/user/getEvent", HttpResponse::Ok("event"), 2.0);
  transport.Expect("http://s/user/getNews", HttpResponse::Ok("news"), 1.0);
  std::vector<std::string> got;
  transport.Get("http://s/user/getEvent?info=a", [&](HttpResponse r) { got.push_back(r.body); });
  transport.Get("http://s/user/getNews?info=b", [&](HttpResponse r) { got.push_back(r.body); });
  // An expectation is used up by sending, before its answer is delivered.
  EXPECT_EQ(transport.UnusedExpectations(), 0u);

  transport.Pump();
  EXPECT_TRUE(got.empty());
  transport.Advance(1.0);
  transport.Pump();
  EXPECT_EQ(got, std::vector<std::string>{"news"});
  // The clock jumps to 6.0, past the 2.0 due time; an overdue answer must still arrive.
  transport.Advance(5.0);
  transport.Pump();
  EXPECT_EQ(got, (std::vector<std::string>{"news", "event"}));
  EXPECT_EQ(transport.InFlight(), 0u);
  ASSERT_EQ(transport.SentRequests().size(), 2u);
  EXPECT_EQ(transport.SentRequests()[1].url, "http://s/user/getNews?info=b");
}

TEST(PlatformScriptedTransport, PendingRequestsCompleteWhenTheTestSays) {
  ScriptedTransport transport;
  std::vector<std::string> got;
  const auto first = transport.Get("http://s/a", [&](HttpResponse r) { got.push_back("a:" + r.error); });
  const auto second = transport.Get("http://s/b", [&](HttpResponse r) {
    got.push_back("b:" + r.body);
    transport.Cancel(first);  // a completion cancelling another that is due in the same Pump
  });
  ASSERT_EQ(transport.Pending().size(), 2u);
  // The order of these two calls matters: b is completed first and runs first, so its Cancel hits
  // a while a is already answered but not yet run.
  EXPECT_TRUE(transport.Complete(second, HttpResponse::Ok("B")));
  EXPECT_TRUE(transport.Complete(first, HttpResponse::Failure(HttpOutcome::ConnectionError, "down")));
  // One answer per id, even before the Pump() that delivers it.
  EXPECT_FALSE(transport.Complete(first, HttpResponse::Ok("again")));
  transport.Pump();
  EXPECT_EQ(got, std::vector<std::string>{"b:B"});
  EXPECT_EQ(transport.InFlight(), 0u);
}

TEST(PlatformScriptedTransport, ResponderAndStatusMapping) {
  ScriptedTransport transport;
  transport.SetResponder([](const std::string& url) -> std::optional<HttpResponse> {
    if (url.ends_with("/500")) return HttpResponse::Answer(500, "err");
    return std::nullopt;
  });
  std::optional<HttpResponse> got;
  transport.Get("http://s/500", [&](HttpResponse r) { got = r; });
  // The responder returns nullopt here, so this request stays pending and cannot overwrite the 500
  // answer in `got`.
  transport.Get("http://s/other", [&](HttpResponse r) { got = r; });
  transport.Pump();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->outcome, HttpOutcome::ProtocolError);
  EXPECT_EQ(got->status, 500);
  EXPECT_EQ(transport.Pending().size(), 1u);
}

}  // namespace
}  // namespace platform

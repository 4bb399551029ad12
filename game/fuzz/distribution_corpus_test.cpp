// Hostile and valid answers through the real request routine: the bad-input corpus, an oversized body
// and the fuzzer's seed answers. Each outcome is judged by the same rules the answer fuzzer checks.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "game/core/game_test_fixture.h"
#include "game/fuzz/answer_judge.h"
#include "game/round/statics.h"

namespace game {
namespace {

namespace fs = std::filesystem;

struct File {
  std::string name;
  std::string body;
};

std::vector<File> ReadFolder(const fs::path& folder) {
  std::vector<File> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    files.push_back({entry.path().filename().string(), body.str()});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
  return files;
}

class DistributionCorpusTest : public testing::UnansweredStartFixture {
 protected:
  // One HTTP 200 answer through HttpRequest; returns the broken rule, if any, and the outcome.
  std::string Answer(const std::string& body, fuzz::AnswerOutcome* seen = nullptr) {
    for (auto* alert : FindAll("Alert")) alert->DestroyImmediate();
    _game->StartLoading("Loading...");
    const auto before = fuzz::DistributedState::Of(*_game);
    const auto got = Request("/login/loginUser", body);
    fuzz::AnswerOutcome outcome;
    outcome.called = got.called;
    outcome.result = got.result;
    outcome.message = got.message;
    outcome.connection_alert = AlertShown("Connection Error");
    outcome.finished = outcome.called || outcome.connection_alert;
    outcome.loading_shown = _game->loadingView && _game->loadingView->IsActiveSelf();
    if (seen) *seen = outcome;
    return fuzz::Judge(body, before, *_game, outcome);
  }

  // A first answer that fills every record, so that a refused body has something to leave alone.
  void FillState() {
    std::ifstream in(fs::path(CORVELLA_SOURCE_DIR) / "protocol/testdata/full_packet.json", std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    fuzz::AnswerOutcome seen;
    ASSERT_EQ(Answer(body.str(), &seen), "");
    ASSERT_TRUE(seen.called);
    ASSERT_TRUE(_game->_userData && _game->_themeData);
  }
};

TEST_F(DistributionCorpusTest, BadCorpusIsRefusedAsInvalidData) {
  FillState();
  const auto files = ReadFolder(fs::path(CORVELLA_SOURCE_DIR) / "protocol/testdata/bad");
  ASSERT_GE(files.size(), 70u);
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    fuzz::AnswerOutcome seen;
    EXPECT_EQ(Answer(file.body, &seen), "");
    if (file.name.starts_with("n_")) {  // these can never fill a Packet
      EXPECT_FALSE(seen.called);
      EXPECT_TRUE(seen.connection_alert);
    }
  }
  ASSERT_TRUE(_game->_userData);
  EXPECT_EQ(_game->_userData->user_id, 42);  // still the first answer's account
}

TEST_F(DistributionCorpusTest, BodiesOverTheAnswerCapAreRefused) {
  FillState();
  // The same well-formed answer just under and far over the 1 MiB cap.
  auto padded = [](size_t size) {
    const std::string head = R"({"result":1,"user_packet":{"user_id":5},"message":")", tail = "\"}";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
  };
  fuzz::AnswerOutcome seen;
  EXPECT_EQ(Answer(padded(10 * 1024 * 1024), &seen), "");
  EXPECT_FALSE(seen.called);
  EXPECT_TRUE(seen.connection_alert);
  EXPECT_EQ(_game->_userData->user_id, 42);

  EXPECT_EQ(Answer(padded(protocol::MAX_BODY_BYTES), &seen), "");
  EXPECT_TRUE(seen.called);
  EXPECT_EQ(_game->_userData->user_id, 5);
}

TEST_F(DistributionCorpusTest, SeedAnswersAreDistributed) {
  // The fuzzer's seeds; a 0x1E byte separates two answers handled in a row.
  const auto files = ReadFolder(fs::path(CORVELLA_SOURCE_DIR) / "game/fuzz/corpus");
  ASSERT_GE(files.size(), 5u);
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    std::string rest = file.body;
    while (true) {
      const size_t split = rest.find('\x1e');
      fuzz::AnswerOutcome seen;
      EXPECT_EQ(Answer(rest.substr(0, split), &seen), "");
      EXPECT_TRUE(seen.called);
      EXPECT_FALSE(seen.connection_alert);
      if (split == std::string::npos) break;
      rest = rest.substr(split + 1);
    }
  }
  // What the seeds left, as a reader of the lobby would see it: the last themes answer and its progress.
  ASSERT_TRUE(_game->_themeData);
  const auto& themes = *_game->_themeData;
  ASSERT_EQ(themes.size(), 2u);
  EXPECT_EQ(themes[1].puzzle, (std::vector<int32_t>{0, 1, 1, 0}));
  EXPECT_EQ(*_game->_userData->facebook_id, "12");
  EXPECT_EQ(*_game->_inboxData[0].to, "cd");
}

// Faults the answer fuzzer found in the request layer.

// The nanosecond clock cannot hold every year a server may write ("9999-12-31" often means "never");
// building it from such a date overflowed (undefined behaviour, a wrapped time without sanitizers).
TEST_F(DistributionCorpusTest, DatesTheClockCannotHoldAreNotWrapped) {
  const auto before = _game->dailyBonus_time;
  EXPECT_EQ(Answer(R"({"result":1,"user_packet":{"user_id":3,"dailybonus_date":"9999-12-31 23:59:59"}})"),
            "");
  // Either the date is refused (the last known bonus time stays) or it is the date that was sent.
  if (_game->dailyBonus_time != before) {
    EXPECT_EQ(FormatDateTime(_game->dailyBonus_time).substr(0, 4), "9999");
  }
  EXPECT_EQ(Answer(R"({"result":1,"quest_packet":{"daily_reset_date":"1001-01-01 00:00:00"}})"), "");
  EXPECT_EQ(_game->dailyQuest_time, UtcTime{});
}

// Every board had puzzle_size² cells whatever puzzle_size was: a 60-byte answer asked for 10 GB. Real
// boards are 3 to 7 cells wide; an answer that names a far larger one must not cost more.
TEST_F(DistributionCorpusTest, HugePuzzleBoardsAreNotBuilt) {
  const char* answers[] = {
      R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":50000}]})",
      R"({"result":1,"puzzle_packet":[{"tier":1,"size":50000}],"theme_packet":[{"theme_id":1,"tier":1}]})",
      R"({"result":1,"theme_packet":[{"theme_id":1,"puzzle_size":3}],
          "user_puzzle_packet":[{"theme_id":1,"size":46341,"collected_piece":"|2147483647"}]})",
  };
  for (const char* answer : answers) {
    SCOPED_TRACE(answer);
    fuzz::AnswerOutcome seen;
    EXPECT_EQ(Answer(answer, &seen), "");
    if (seen.called) {  // taken: then without the huge board
      ASSERT_TRUE(_game->_themeData);
      EXPECT_LE((*_game->_themeData)[0].puzzle.size(), 64u * 64u);
    }
  }
}

}  // namespace
}  // namespace game

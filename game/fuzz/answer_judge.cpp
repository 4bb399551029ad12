/*
 * Judges one answer by comparing copies of the game's state from before and after it with the
 * packet parsed again from the body. The caller takes DistributedState::Of before the request, and
 * Judge takes the second copy itself. An unreadable body or a result of zero or less must leave
 * the state untouched; only a positive result goes on to JudgeDistribution, which works out the
 * expected state part by part. There, a part that was not sent must keep its old value, except the
 * event and the news, which are cleared. The first broken rule is returned as text, and an empty
 * text means that all of them hold.
 */
#include "game/fuzz/answer_judge.h"

#include <algorithm>
#include <set>

#include "game/core/game.h"
#include "game/round/statics.h"

namespace game::fuzz {

// Needs no request in progress: it only reads the Game and Statics, and the copy stays valid while
// the Game changes.
DistributedState DistributedState::Of(const Game& game) {
  DistributedState s;
  s.user = game._userData;
  // Holding the pointer keeps the old array alive, so a new array cannot turn up at the same
  // address and pass for the old one.
  s.themes_array = game._themeData;
  // A copy of the contents as well, because boards can be changed in place without the pointer
  // changing. Without an array it stays empty.
  if (game._themeData) s.themes = *game._themeData;
  // Compares pointers, not contents: two equal arrays do not count as shared, while two null
  // pointers do.
  s.statics_share_themes = Statics::ThemeData == game._themeData;
  s.theme = game._theme;
  s.products = game._productData;
  s.puzzles = game._puzzleData;
  s.puzzle_rewards = game._puzzleRewardData;
  s.card_unlocks = game._userCardUnlockData;
  s.inbox = game._inboxData;
  s.friends = game._friendData;
  s.quests = game._questData;
  s.event = game._eventData;
  s.news = game._newsData;
  s.version = game._versionData;
  s.rewards = game._rewardData;
  s.round_config = Statics::RoundConfigData;
  s.quest_news = game._questNews;
  s.daily_quest_time = game.dailyQuest_time;
  s.daily_bonus_time = game.dailyBonus_time;
  s.theme_view = static_cast<bool>(game.themeView);
  return s;
}

namespace {

// An absent text counts as having no underscore.
bool HasUnderscore(const protocol::Text& text) {
  return text && text->find('_') != std::string::npos;
}

// A board is side² flags of 0 or 1, and no board without a positive side.
std::string BoardProblem(const protocol::ThemeData& theme) {
  const std::string where = "theme " + std::to_string(theme.theme_id) + ": ";
  // Returns here for every such theme, so the checks of flags and card levels below apply only to
  // a positive puzzle_size.
  if (theme.puzzle_size <= 0)
    return theme.puzzle.empty() ? "" : where + "a board without a positive puzzle_size";
  // Widened before multiplying: a side of 46341 squares to 2147488281, just beyond what int32_t
  // holds.
  const auto side = static_cast<size_t>(theme.puzzle_size);
  if (theme.puzzle.size() != side * side)
    return where + "board of " + std::to_string(theme.puzzle.size()) + " cells for puzzle_size " +
           std::to_string(theme.puzzle_size);
  for (int32_t flag : theme.puzzle)
    if (flag != 0 && flag != 1) return where + "board flag " + std::to_string(flag);
  if (theme.card_level.size() != 4) return where + "card_level is not four levels";
  return "";
}

std::string JudgeDistribution(const protocol::Packet& packet, const DistributedState& before,
                              const DistributedState& now) {
  // 1. The account, with the social id cleaned.
  if (packet.user_packet && packet.user_packet->user_id > 0) {
    if (!now.user) return "user_packet with a user_id was not taken";
    // The expected account is the one sent with the same adjustments applied; an absent
    // facebook_id becomes an empty text, not an absent one.
    protocol::UserData expected = *packet.user_packet;
    expected.SetPowerups();
    expected.facebook_id = Game::RemoveUnderscores(expected.facebook_id.value_or(""));
    if (!(*now.user == expected)) return "the account differs from the user_packet";
    // The expected value came from Game's own RemoveUnderscores, so a fault there would pass the
    // comparison above; this looks at the result directly.
    if (HasUnderscore(now.user->facebook_id)) return "facebook_id keeps an underscore";
  } else {
    // A user_packet with a user_id of zero or less is treated as if none had been sent.
    if (now.user != before.user) return "the account changed without a user_packet with a user_id";
    if (now.daily_bonus_time != before.daily_bonus_time) return "the bonus time changed without an account";
  }

  // 2. Tiers, the last definition of a tier wins.
  if (packet.puzzle_packet) {
    // The packet replaces the whole map: tiers it does not name must be gone, and an empty packet
    // leaves an empty map.
    std::map<int32_t, protocol::PuzzleData> expected;
    for (const auto& puzzle : *packet.puzzle_packet) expected[puzzle.tier] = puzzle;
    if (now.puzzles != expected) return "the tier map differs from the puzzle_packet";
  } else if (now.puzzles != before.puzzles) {
    return "the tier map changed without a puzzle_packet";
  }

  // 3.-4. Themes: one array shared with Statics, every board consistent, the theme index inside.
  if (!now.statics_share_themes) return "Statics::ThemeData is not Game's theme array";
  if (packet.theme_packet) {
    if (!now.themes) return "theme_packet was not taken";
    const auto& sent = *packet.theme_packet;
    if (now.themes->size() != sent.size()) return "theme count differs from the theme_packet";
    for (size_t i = 0; i < sent.size(); ++i)
      if ((*now.themes)[i].theme_id != sent[i].theme_id) return "themes are not in the order sent";
    const int32_t count = static_cast<int32_t>(sent.size());
    // An index past the end moves to the last theme, otherwise it stays. With 3 themes sent, 5
    // becomes 2 and 1 stays 1; with none sent, max(-1, 0) gives 0.
    const int32_t expected_theme = before.theme >= count ? std::max(count - 1, 0) : before.theme;
    if (now.theme != expected_theme)
      return "_theme is " + std::to_string(now.theme) + ", expected " + std::to_string(expected_theme);
  } else {
    // Compares the pointers, so even a replacement with equal contents is reported.
    if (now.themes_array != before.themes_array) return "the theme array was replaced without a theme_packet";
    if (now.theme != before.theme) return "_theme changed without a theme_packet";
    // Puzzle progress is written into the existing boards, so a non-empty user_puzzle_packet may
    // change the contents while the array stays the same one.
    const bool progress = packet.user_puzzle_packet && now.themes && !packet.user_puzzle_packet->empty();
    if (!progress && now.themes != before.themes) return "themes changed without a theme or puzzle packet";
  }
  // Checked whichever packets came, since progress can alter a board too.
  if (now.themes)
    for (const auto& theme : *now.themes)
      if (auto problem = BoardProblem(theme); !problem.empty()) return problem;

  // 5. Card unlocks, and the room goes so that it is rebuilt with them.
  if (packet.user_card_packet) {
    // The entries sent are spread over one list per theme, so the list sizes must add up to the
    // number sent: lists of 2 and 1 for 3 entries. Only the total is compared, which shows a
    // dropped or doubled entry.
    size_t cards = 0;
    for (const auto& [theme_id, list] : now.card_unlocks) cards += list.size();
    if (cards != packet.user_card_packet->size()) return "card unlocks lost or gained entries";
    if (now.theme_view) return "the room survived a user_card_packet";
  } else {
    if (now.card_unlocks != before.card_unlocks) return "card unlocks changed without a user_card_packet";
    if (now.theme_view != before.theme_view) return "the room went without a user_card_packet";
  }

  // 6.-9.
  if (now.puzzle_rewards != packet.puzzle_reward_packet.value_or(before.puzzle_rewards))
    return "puzzle rewards differ from what was sent";
  // A configuration without a positive chest_cell is ignored and the previous one stays.
  const bool config = packet.round_config_packet && packet.round_config_packet->chest_cell > 0;
  if (now.round_config != (config ? packet.round_config_packet : before.round_config))
    return "round configuration differs from what was sent";
  // An empty list that was sent clears the products; only an absent one keeps them.
  if (now.products != packet.product_packet.value_or(before.products))
    return "products differ from what was sent";
  // Rewards accumulate instead of being replaced: two held and one sent make three, with the new
  // one last.
  auto rewards = before.rewards;
  if (packet.reward_packet) rewards.push_back(*packet.reward_packet);
  if (now.rewards != rewards) return "rewards were not appended as sent";

  // 10.-11. Social ids lose every underscore; nothing else of the records changes.
  if (packet.inbox_packet) {
    // Must come before the loop, which indexes both lists with the same i.
    if (now.inbox.size() != packet.inbox_packet->size()) return "inbox size differs from the inbox_packet";
    for (size_t i = 0; i < now.inbox.size(); ++i) {
      const auto& gift = now.inbox[i];
      const auto& sent = (*packet.inbox_packet)[i];
      if (HasUnderscore(gift.from) || HasUnderscore(gift.to)) return "an inbox id keeps an underscore";
      // Ids lose their underscores, so they are compared only for being present or absent; the
      // record id and the message must be identical.
      if (gift.id != sent.id || gift.from.has_value() != sent.from.has_value() ||
          gift.to.has_value() != sent.to.has_value() || gift.message != sent.message)
        return "an inbox record changed beyond its ids";
    }
  } else if (now.inbox != before.inbox) {
    return "inbox changed without an inbox_packet";
  }
  if (packet.friend_packet) {
    if (now.friends.size() != packet.friend_packet->size())
      return "friend count differs from the friend_packet";
    for (size_t i = 0; i < now.friends.size(); ++i) {
      if (HasUnderscore(now.friends[i].id)) return "a friend id keeps an underscore";
      if (now.friends[i].name != (*packet.friend_packet)[i].name) return "a friend's name changed";
    }
  } else if (now.friends != before.friends) {
    return "friends changed without a friend_packet";
  }

  // 12. Quests.
  const auto quest = packet.quest_packet.value_or(protocol::QuestData{});
  // A negative news keeps the previous number, while zero is a real value: from 4, a sent -1
  // leaves 4 and a sent 0 gives 0.
  if (now.quest_news != (quest.news >= 0 ? quest.news : before.quest_news)) return "quest news is wrong";
  if (now.quests != quest.user_quest.value_or(before.quests)) return "quest list differs from what was sent";
  // Only the case without a date is judged; when one is sent, the resulting time is not compared
  // here.
  if (quest.daily_reset_date.empty() && now.daily_quest_time != before.daily_quest_time)
    return "the quest reset time changed without a reset date";

  // 13.-15. The event and the news are cleared unless sent; the version only replaced by a store link.
  const auto expected_event =
      packet.event_packet && packet.event_packet->url ? packet.event_packet : std::nullopt;
  // An event without a url counts as not sent, so the previous event must be gone. The state
  // before plays no part.
  if (now.event != expected_event) return "event differs from what was sent";
  const auto expected_news =
      packet.news_packet && packet.news_packet->url ? packet.news_packet : std::nullopt;
  if (now.news != expected_news) return "news differs from what was sent";
  // Unlike the event and the news, a version record without a store_url leaves the previous one in
  // place.
  const bool version = packet.update_packet && packet.update_packet->store_url;
  if (now.version != (version ? packet.update_packet : before.version)) return "version record is wrong";
  return "";
}

}  // namespace

std::string Judge(const std::string& body, const DistributedState& before, const Game& after,
                  const AnswerOutcome& outcome) {
  // Comes first because the other fields of the outcome say nothing reliable until the answer has
  // been handled.
  if (!outcome.finished) return "the request routine did not finish";
  const DistributedState now = DistributedState::Of(after);
  const auto packet = protocol::ParsePacket(body);
  if (!packet) {
    // NetworkError(200, "Invalid Data"): the alert, the overlay down, no callback, nothing changed.
    if (outcome.called) return "the callback ran for an unreadable body";
    if (!outcome.connection_alert) return "no Connection Error alert for an unreadable body";
    if (outcome.loading_shown) return "the waiting overlay stayed up after an unreadable body";
    // The comparison covers every field of the copy, the theme array's pointer included, so
    // rebuilding an equal array also counts as a change.
    if (!(now == before)) return "an unreadable body changed the state";
    return "";
  }
  if (!outcome.called) return "the callback did not run for a readable body";
  if (outcome.result != packet->result) return "the callback got another result";
  // The callback receives an empty text when the packet has no message.
  if (outcome.message != packet->message.value_or("")) return "the callback got another message";
  if (outcome.connection_alert) return "a Connection Error alert for a readable body";
  // Zero is a failure as well. The callback has run with the result and message, but no part of
  // the packet may reach the state, even if it carries records.
  if (packet->result <= 0) {
    if (outcome.loading_shown) return "the waiting overlay stayed up after a server failure";
    if (!(now == before)) return "a server failure changed the state";
    return "";
  }
  // After a success the overlay must still be up when the request layer is done, the opposite of
  // both failure cases.
  if (!outcome.loading_shown) return "the request layer hid the overlay on success";
  return JudgeDistribution(*packet, before, now);
}

}  // namespace game::fuzz

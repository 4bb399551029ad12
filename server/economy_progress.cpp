// Progression outside rounds: card unlocks, puzzles, quests, the daily bonus and free chips.
#include <algorithm>
#include <set>

#include "server/economy.h"

namespace server {

namespace rq = protocol::requests;
namespace {

// Splits the bar-separated cell list and skips empty parts, so the leading bar that AddNewPieces
// writes does no harm: "|3|7" gives {3, 7} and empty text gives an empty set. A part that does not
// start with a number makes stoll throw.
std::set<int64_t> CollectedCells(const std::string& text) {
  std::set<int64_t> cells;
  size_t pos = 0;
  // pos equals the size for empty text or after a trailing bar; substr accepts that and yields an
  // empty part, and the missing bar then ends the loop.
  while (pos <= text.size()) {
    size_t bar = text.find('|', pos);
    std::string part = text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    if (!part.empty()) cells.insert(std::stoll(part));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return cells;
}

// Grants a reward kind ("chip", "coin", "key" or a power-up field name) into a reward record; any
// other kind counts as a plain power-up.
void PutReward(protocol::RewardData& r, const std::string& type, int32_t amount) {
  // Names are matched exactly against this table of member pointers; a kind without a row here
  // falls through to the plain power-up count.
  static const std::pair<const char*, int32_t protocol::RewardData::*> FIELDS[] = {
      {"chip", &protocol::RewardData::chip},
      {"coin", &protocol::RewardData::coin},
      {"key", &protocol::RewardData::key},
      {"dailychip", &protocol::RewardData::dailychip},
      {"dailycoin", &protocol::RewardData::dailycoin},
      {"powerup_single_daub", &protocol::RewardData::powerup_signle_daub},
      {"powerup_double_daub", &protocol::RewardData::powerup_double_daub},
      {"powerup_triple_daub", &protocol::RewardData::powerup_triple_daub},
      {"powerup_instant_bingo", &protocol::RewardData::powerup_instant_bingo},
  };
  for (const auto& [name, field] : FIELDS) {
    if (type == name) {
      r.*field += amount;
      return;
    }
  }
  r.powerup += amount;
}

}  // namespace

// The client's results chain reopens the puzzle popup while the room holds pieces after a round that
// earned some; with pieces that no cell can take (a full last tier) it would never let the player leave.
void Economy::CapLastTierPieces(PuzzleState& state) const {
  const protocol::PuzzleData* tier = _catalogue.Puzzle(state.tier);
  // While a further tier exists, surplus pieces are kept, because they can still be placed there.
  if (!tier || _catalogue.Puzzle(state.tier + 1)) return;
  const int64_t empty =
      int64_t{tier->size} * tier->size - static_cast<int64_t>(CollectedCells(state.collected).size());
  // With a size of 5 and 23 cells collected, 2 are empty, so 6 held pieces become 2. The inner max
  // keeps the upper bound from dropping below 0, which clamp does not allow.
  state.piece = static_cast<int32_t>(std::clamp<int64_t>(state.piece, 0, std::max<int64_t>(empty, 0)));
}

protocol::Packet Economy::UnlockCard(Call& call) {
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  // The 64-bit id is clamped before it is narrowed: 4294967299 becomes 1048576 here, where a bare
  // cast would wrap it to 3 and pick another theme.
  const ThemeRule* theme = _catalogue.Theme(
      static_cast<int32_t>(std::clamp<int64_t>(call.Int(rq::unlock_card::THEME_ID), 0, 1 << 20)));
  if (!theme || theme->special()) return Refusal("Unknown theme.");
  int64_t card = call.Int(rq::unlock_card::CARD);
  // The same records that the answer carries decide what may be unlocked, so a theme and card
  // count absent from them is refused before anything is written.
  auto pending = CardRecords(*s, *a);
  bool waiting = std::any_of(pending.begin(), pending.end(), [&](const auto& u) {
    return u.theme_id == theme->data.theme_id && u.card == card;
  });
  if (!waiting) return Refusal("This card count cannot be unlocked.");
  s->PutCardUnlock(a->user_id, {theme->data.theme_id, static_cast<int32_t>(card), true});
  protocol::RewardData reward = _catalogue.CardUnlockReward(static_cast<int32_t>(card));
  Change(*s, *a, "card unlock", reward.chip, reward.coin, reward.key);
  s->UpdateAccount(*a);
  protocol::Packet p;
  p.result = 1;
  p.user_packet = UserRecord(*a);
  p.user_card_packet = CardRecords(*s, *a);
  p.reward_packet = reward;
  s->Commit();
  return p;
}

// Places held pieces on the current tier's board. The whole list is checked before the first cell
// is stored; filling the board then pays the tier's reward and moves on to the next tier, if there
// is one. An empty list is accepted and answers with the puzzle as it stands.
protocol::Packet Economy::AddNewPieces(Call& call) {
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  const ThemeRule* theme = _catalogue.Theme(
      static_cast<int32_t>(std::clamp<int64_t>(call.Int(rq::add_new_pieces::THEME_ID), 0, 1 << 20)));
  if (!theme || theme->special()) return Refusal("Unknown theme.");
  auto puzzles = s->Puzzles(a->user_id);
  PuzzleState state = PuzzleOf(puzzles, theme->data.theme_id);
  // Also stops a resend after a completed tier: once the stored tier has gone from 2 to 3, the
  // same request still names 2 and is refused.
  if (call.Int(rq::add_new_pieces::TIER) != state.tier) return Refusal("The puzzle tier does not match.");
  const protocol::PuzzleData& tier = *_catalogue.Puzzle(state.tier);
  const int64_t cells = int64_t{tier.size} * tier.size;
  std::set<int64_t> collected = CollectedCells(state.collected);
  // The list's form was checked with the request; a cell named twice is refused here.
  const std::vector<int32_t> listed = call.info.Numbers(rq::add_new_pieces::PIECES);
  const std::set<int32_t> unique(listed.begin(), listed.end());
  if (unique.size() != listed.size()) return Refusal("Bad piece list.");
  // Taken from the set, so the cells are stored in ascending order however the client listed them.
  const std::vector<int64_t> placed(unique.begin(), unique.end());
  if (static_cast<int64_t>(placed.size()) > state.piece) return Refusal("More pieces placed than held.");
  // Cells are numbered from 1, so a tier of size 3 takes 1 to 9.
  for (int64_t cell : placed) {
    if (cell < 1 || cell > cells || collected.count(cell)) return Refusal("That cell cannot take a piece.");
  }
  for (int64_t cell : placed) {
    state.collected += "|" + std::to_string(cell);
    collected.insert(cell);
  }
  state.piece -= static_cast<int32_t>(placed.size());

  protocol::Packet p;
  // A completed last tier keeps its full board, so the count alone would match on every later
  // call; requiring a placed piece keeps an empty list from earning the reward again.
  if (!placed.empty() && static_cast<int64_t>(collected.size()) == cells) {
    protocol::RewardData reward;
    reward.reason = "completepuzzle";
    PutReward(reward, *tier.reward_type, tier.reward_quantity);
    Change(*s, *a, "puzzle complete", reward.chip, reward.coin, reward.key);
    // The reward is also kept per player because DailyBonusAmount adds up the "dailychip" ones
    // later; such a reward changes no balance in the Change call above.
    s->AddPuzzleReward(a->user_id,
                       {theme->data.theme_id, state.tier, *tier.reward_type, tier.reward_quantity});
    s->UpdateAccount(*a);
    // Only the board is cleared; pieces left over stay in state.piece for the next tier.
    if (_catalogue.Puzzle(state.tier + 1)) {
      ++state.tier;
      state.collected.clear();
    }  // the last tier stays complete
    p.reward_packet = reward;
  }
  // Runs after the tier step, so the cap uses the tier the player is on now. If the last tier was
  // just filled, no cell is empty and the leftover pieces drop to 0.
  CapLastTierPieces(state);
  s->PutPuzzle(a->user_id, state);
  // Read again because the list loaded earlier predates the write.
  puzzles = s->Puzzles(a->user_id);
  p.result = 1;
  p.user_packet = UserRecord(*a);
  p.theme_packet = ThemeRecords(puzzles);
  p.user_puzzle_packet = UserPuzzleRecords(puzzles);
  p.puzzle_reward_packet = PuzzleRewardRecords(*s, a->user_id);
  s->Commit();
  return p;
}

protocol::Packet Economy::GetQuest(Call& call) {
  auto s = _storage.OpenSession();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  protocol::Packet p;
  p.result = 1;
  p.quest_packet = QuestRecord(*s, *a, true);
  return p;
}

protocol::Packet Economy::ClaimQuestReward(Call& call) {
  int64_t multiplier = call.Int(rq::claim_quest_reward::MULTIPLIER);
  if (multiplier != 1 && multiplier != 2) return Refusal("Bad multiplier.");
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  // The lower bound is -1, so a negative id is looked up as -1 and not as quest 0.
  const QuestRule* rule = _catalogue.Quest(
      static_cast<int32_t>(std::clamp<int64_t>(call.Int(rq::claim_quest_reward::QUEST_ID), -1, 1 << 30)));
  if (!rule) return Refusal("Unknown quest.");
  int64_t day = UtcDay(_clock.Now());
  // Without a stored row for today the progress counts as 0 and unclaimed. Only the current UTC
  // day is read, so a quest finished yesterday can no longer be claimed.
  QuestProgress progress{rule->data.id, day, 0, false};
  for (const auto& q : s->Quests(a->user_id, day)) {
    if (q.quest_id == rule->data.id) progress = q;
  }
  if (progress.progress < rule->data.step) return Refusal("The quest is not completed.");
  if (progress.received) return Refusal("The reward was already claimed.");
  // The claim mark is written in the same transaction as the payment, so a repeated request finds
  // it and is refused.
  progress.received = true;
  s->PutQuest(a->user_id, progress);
  s->PruneQuests(a->user_id, day);

  int32_t amount = static_cast<int32_t>(rule->data.reward_quantity * multiplier);
  const std::string& type = *rule->data.reward_type;
  protocol::RewardData reward;
  reward.reason = "completequest";
  PutReward(reward, type, amount);
  // PutReward fills only the record sent to the client, and Change takes only chips, coins and
  // keys, so a power-up reward has to be added to the account here.
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    if (type == PowerupNames()[i]) a->powerups[i] += amount;
  }
  Change(*s, *a, "quest", reward.chip, reward.coin, reward.key);
  s->UpdateAccount(*a);
  protocol::Packet p;
  p.result = 1;
  p.user_packet = UserRecord(*a);
  p.reward_packet = reward;
  p.quest_packet = QuestRecord(*s, *a, true);
  s->Commit();
  return p;
}

// The level part grows in whole steps of ten: level 37 counts 3 times. If that part, the base and
// the puzzle rewards came to 2000, a video bonus of 50 percent would raise it to 3000; the
// percentage covers the whole sum and rounds down.
int64_t Economy::DailyBonusAmount(StorageSession& s, const Account& a, bool video) {
  int64_t total = (a.level / 10) * _catalogue.daily_chip_per_ten_levels + _catalogue.daily_base_chip;
  for (const auto& r : s.PuzzleRewards(a.user_id)) {
    if (r.reward_type == "dailychip") total += r.reward_quantity;
  }
  if (video) total += total * _catalogue.daily_video_bonus_percent / 100;
  return total;
}

protocol::Packet Economy::CollectDailyBonus(Call& call) {
  int64_t video = call.Int(rq::collect_daily_bonus::AD_WATCHED);
  if (video != 0 && video != 1) return Refusal("Bad flag.");
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  int64_t now = _clock.Now();
  if (now < a->bonus_due) return Refusal("The daily bonus is not due yet.");
  Change(*s, *a, "daily bonus", DailyBonusAmount(*s, *a, video == 1), 0, 0);
  // The next period runs from the moment of collection, not from the old due time, so missed
  // periods do not pile up: with 24 hours, a bonus due at 10:00 but taken at 15:00 is next due at
  // 15:00 the following day.
  a->bonus_due = now + int64_t{_catalogue.daily_period_hours} * 3600;
  s->UpdateAccount(*a);
  s->Commit();
  return UserAnswer(*a);
}

protocol::Packet Economy::CollectFreeChip(Call& call) {
  // The client's count is only compared; the amount credited below comes from the catalogue.
  if (call.Int(rq::collect_free_chip::CHIPS) != _catalogue.free_chip_per_video)
    return Refusal("Bad chip count.");
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  int64_t day = UtcDay(_clock.Now());
  // The counter is reset by the first request of a new UTC day, so no scheduled job is needed: a
  // count of 5 from yesterday goes to 0 here and to 1 below.
  if (a->freechip_day != day) {
    a->freechip_day = day;
    a->freechip_count = 0;
  }
  if (a->freechip_count >= _catalogue.free_chip_videos_per_day) return Refusal("No more free chips today.");
  ++a->freechip_count;
  Change(*s, *a, "free chips", _catalogue.free_chip_per_video, 0, 0);
  s->UpdateAccount(*a);
  s->Commit();
  return UserAnswer(*a);
}

}  // namespace server

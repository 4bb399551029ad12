// Rounds: the start charges and opens, the settlement checks every reported amount against what the
// open round could have produced and applies it once.
#include <algorithm>

#include "server/economy.h"

namespace server {

namespace rq = protocol::requests;
namespace {

// What the client reports of a round, read once from the request.
struct RoundReport {
  int64_t cards = 0, bingos = 0, chip = 0, coin = 0, exp = 0, key = 0, piece = 0, chest = 0, opened = 0,
          used_chip = 0;
  PowerupCounts used{};
};

// The report's amounts, each within 0 to 2^40; nullopt with the refusal in `why`.
std::optional<RoundReport> ReadReport(const Call& call, int64_t cards, const char** why) {
  namespace er = rq::end_round;
  for (size_t f = er::BINGO; f <= er::USED_CHIP; ++f) {
    if (call.Int(f) < 0 || call.Int(f) > (int64_t{1} << 40)) {
      *why = "Bad amount.";
      return std::nullopt;
    }
  }
  RoundReport r;
  r.cards = cards;
  r.bingos = call.Int(er::BINGO);
  r.chip = call.Int(er::EARNED_CHIP);
  r.coin = call.Int(er::EARNED_COIN);
  r.exp = call.Int(er::EARNED_EXP);
  r.key = call.Int(er::EARNED_KEY);
  r.piece = call.Int(er::EARNED_PIECE);
  r.chest = call.Int(er::EARNED_CHEST);
  r.opened = call.Int(er::OPENED_CHEST);
  r.used_chip = call.Int(er::USED_CHIP);
  const std::vector<int32_t> used = call.info.Numbers(er::USED_POWERUPS);  // the count was checked
  for (int i = 0; i < POWERUP_KINDS && i < static_cast<int>(used.size()); ++i) {
    if (used[i] < 0) {
      *why = "Bad power-up list.";
      return std::nullopt;
    }
    r.used[i] = used[i];
  }
  return r;
}

// Checks the report against what the open round could have produced: the stake, the bingos, and per
// card the room's addons plus one per addon power-up used, bingos at most at the first-place payout,
// chests at most at their richest draw. The refusal, or nullptr; `bet` is a special room's stake a card.
const char* CheckReport(const RoundReport& r, const Account& a, const OpenRound& round,
                        const ThemeRule& theme, const Catalogue& catalogue, int64_t* bet) {
  const auto& d = theme.data;
  const auto& g = catalogue.round_config;
  const RoomRule& room = theme.special() ? catalogue.special_room : catalogue.normal_room;
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    if (r.used[i] > a.powerups[i]) return "More power-ups used than held.";
  }
  *bet = 0;
  if (theme.special()) {
    if (r.used_chip % r.cards != 0) return "The stake does not match.";
    *bet = r.used_chip / r.cards;
    if (*bet < room.min_bet || *bet > room.max_bet) return "The stake does not match.";
    if (a.chip < r.used_chip - round.paid) return "Not enough chips.";
  } else if (r.used_chip != r.cards * d.cost) {
    return "The stake does not match.";
  }
  if (r.bingos > r.cards * room.bingos_per_card) return "Too many bingos.";
  auto cells = [&](int32_t addon, int kind) { return r.cards * (addon + (kind >= 0 ? r.used[kind] : 0)); };
  const int64_t max_chest = cells(d.addon_chest, CHEST_CELL) * g.chest_cell;
  if (r.chest > max_chest) return "Too many chests.";
  if (r.opened > r.chest || r.opened > a.key) return "Chests opened without keys.";
  const int64_t max_chip =
      cells(d.addon_chip, CHIP_CELL) * g.chip_cell + r.bingos * d.payout_chip + r.opened * g.chest_chip;
  const int64_t max_coin = cells(d.addon_coin, COIN_CELL) * g.coin_cell + r.bingos * 5 * d.payout_coin +
                           r.opened * g.chest_coin_max;
  const int64_t max_exp =
      r.cards * catalogue.exp_per_card + cells(d.addon_exp, EXP_CELL) * g.exp_cell + r.opened * g.chest_exp;
  const int64_t max_key = cells(d.addon_key, -1) * g.key_cell + r.opened * g.chest_key;
  const int64_t max_piece = r.opened * g.chest_piece;
  if (r.chip > max_chip || r.coin > max_coin || r.exp > max_exp || r.key > max_key || r.piece > max_piece)
    return "Earnings out of bounds.";
  return nullptr;
}

// What the round pays beyond the reported amounts: a special room's stake payout by its bingo count,
// and the boosts the client only marks (DOUBLE_EXP, DOUBLE_PAYOUT), applied here.
struct Extras {
  int64_t chip = 0, coin = 0, exp = 0;  // exp: the whole experience gained
};

Extras ExtrasOf(const RoundReport& r, const ThemeRule& theme, const Catalogue& catalogue, int64_t bet) {
  const auto& d = theme.data;
  const RoomRule& room = theme.special() ? catalogue.special_room : catalogue.normal_room;
  Extras e;
  e.exp = r.used[DOUBLE_EXP] > 0 ? r.exp * catalogue.double_exp_factor : r.exp;
  int64_t stake_payout = 0;
  if (theme.special() && r.bingos > 0 && !room.bet_rates.empty()) {
    size_t index =
        static_cast<size_t>(std::min<int64_t>(r.bingos, static_cast<int64_t>(room.bet_rates.size()))) - 1;
    stake_payout = bet * room.bet_rates[index];
  }
  e.chip = stake_payout;
  if (r.used[DOUBLE_PAYOUT] > 0 && r.bingos > 0) {
    e.chip += (catalogue.double_payout_factor - 1) * (r.bingos * d.payout_chip + stake_payout);
    e.coin = (catalogue.double_payout_factor - 1) * r.bingos * d.payout_coin;
  }
  return e;
}

}  // namespace

protocol::Packet Economy::StartRound(Call& call) {
  int64_t theme_id = call.Int(rq::start_round::THEME_ID), cards = call.Int(rq::start_round::CARD);
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  const ThemeRule* theme = _catalogue.Theme(static_cast<int32_t>(std::clamp<int64_t>(theme_id, 0, 1 << 20)));
  if (!theme) return Refusal("Unknown theme.");
  if (a->level < theme->data.open_level) return Refusal("This theme is not open yet.");
  if (!CardAllowed(*s, *a, *theme, cards)) return Refusal("This card count is not available.");
  OpenRound round{theme->data.theme_id, static_cast<int32_t>(cards), 0, _clock.Now()};
  // A normal room is paid in full now; a special room's bet is learnt only at the settlement, so the
  // smallest stake is paid now and the rest then. Either way a round left by force has cost something.
  int64_t cost = cards * (theme->special() ? _catalogue.special_room.min_bet : theme->data.cost);
  if (a->chip < cost) return Refusal("Not enough chips.");
  Change(*s, *a, "round start", -cost, 0, 0);
  round.paid = cost;
  s->UpdateAccount(*a);
  s->PutRound(a->user_id, round);  // an earlier round left open is forfeited with its stake
  s->Commit();
  protocol::Packet p;
  p.result = 1;
  p.user_packet = UserRecord(*a);
  p.round_config_packet = _catalogue.round_config;
  return p;
}

protocol::Packet Economy::EndRound(Call& call) {
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = s->FindAccount(static_cast<int32_t>(call.Int(rq::end_round::USER_ID)));
  if (!a) return Refusal("Unknown user.");
  call.user_id = a->user_id;
  // The report as sent: a resend after a lost answer carries the same fields, play count included.
  std::string sent;
  for (const auto& field : call.info.fields) sent += (sent.empty() ? "" : "::") + field;
  auto round = s->GetRound(a->user_id);
  if (!round) return ReplaySettlement(*s, *a, sent, call.Int(rq::end_round::THEME_ID));
  if (call.Int(rq::end_round::THEME_ID) != round->theme_id || call.Int(rq::end_round::CARD) != round->cards)
    return Refusal("The round does not match.");
  const ThemeRule& theme = *_catalogue.Theme(round->theme_id);
  const auto& d = theme.data;
  const char* why = nullptr;
  auto report = ReadReport(call, round->cards, &why);
  if (!report) return Refusal(why);
  int64_t bet = 0;
  if ((why = CheckReport(*report, *a, *round, theme, _catalogue, &bet))) return Refusal(why);
  const RoundReport& r = *report;
  const Extras extras = ExtrasOf(r, theme, _catalogue, bet);
  const int64_t cards = r.cards, bingos = r.bingos, opened = r.opened, piece = r.piece;

  int64_t power_used = 0;
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    a->powerups[i] -= r.used[i];
    power_used += r.used[i];
  }
  if (theme.special()) Change(*s, *a, "round stake", -(r.used_chip - round->paid), 0, 0);
  Change(*s, *a, "round", r.chip + extras.chip, r.coin + extras.coin, r.key - opened);

  const int32_t old_level = a->level;
  a->exp += extras.exp;
  protocol::Packet p;
  p.reward_packet = LevelUp(*s, *a);
  ++a->play_count;
  a->total_bingo = static_cast<int32_t>(a->total_bingo + bingos);
  a->total_card = static_cast<int32_t>(a->total_card + cards);
  s->UpdateAccount(*a);

  PuzzleState puzzle;
  if (!theme.special()) {
    puzzle = PuzzleOf(s->Puzzles(a->user_id), d.theme_id);
    if (piece > 0) {
      puzzle.piece = static_cast<int32_t>(puzzle.piece + piece);
      CapLastTierPieces(puzzle);
      s->PutPuzzle(a->user_id, puzzle);
    }
  }
  AddQuestProgress(
      *s, *a, {{"PLAY", 1}, {"BINGO", bingos}, {"CARD", cards}, {"CHEST", opened}, {"POWERUP", power_used}});
  s->DeleteRound(a->user_id);
  s->PutSettled(a->user_id, {a->play_count, sent, p.reward_packet ? p.reward_packet->chip : 0,
                             p.reward_packet ? p.reward_packet->coin : 0});

  p.result = 1;
  p.user_packet = UserRecord(*a);
  // Only the room just played can have changed; the client updates the theme that the record names.
  if (!theme.special()) {
    const auto* tier = _catalogue.Puzzle(puzzle.tier);
    p.user_puzzle_packet = std::vector<protocol::UserPuzzleData>{
        {d.theme_id, puzzle.tier, puzzle.piece, puzzle.collected, tier ? tier->size : 0}};
  }
  if (a->level > old_level) {
    Account before = *a;
    before.level = old_level;
    auto cards_now = CardRecords(*s, *a);
    if (cards_now != CardRecords(*s, before)) p.user_card_packet = std::move(cards_now);
  }
  p.quest_packet = QuestRecord(*s, *a, false);
  s->Commit();
  return p;
}

std::optional<protocol::RewardData> Economy::LevelUp(StorageSession& s, Account& a) {
  const int32_t old_level = a.level;
  int64_t chip = 0, coin = 0;
  while (a.level < static_cast<int32_t>(_catalogue.levels.size()) &&
         a.exp >= _catalogue.Level(a.level).exp_max) {
    ++a.level;
    chip += _catalogue.Level(a.level).reward_chip;
    coin += _catalogue.Level(a.level).reward_coin;
  }
  if (a.level == old_level) return std::nullopt;
  Change(s, a, "level up", chip, coin, 0);
  protocol::RewardData r;
  r.reason = "levelup";
  r.chip = static_cast<int32_t>(chip);
  r.coin = static_cast<int32_t>(coin);
  return r;
}

protocol::Packet Economy::ReplaySettlement(StorageSession& s, const Account& a, const std::string& report,
                                           int64_t theme_id) {
  // Only the very report of the last settlement, with nothing settled since, is answered again: with
  // the account as it stands now and the level-up it announced, crediting nothing.
  auto settled = s.GetSettled(a.user_id);
  if (!settled || settled->play_count != a.play_count || settled->report != report)
    return Refusal("No round to settle.");
  protocol::Packet p;
  p.result = 1;
  p.user_packet = UserRecord(a);
  const ThemeRule* theme = _catalogue.Theme(static_cast<int32_t>(std::clamp<int64_t>(theme_id, 0, 1 << 20)));
  if (theme && !theme->special()) {
    PuzzleState puzzle = PuzzleOf(s.Puzzles(a.user_id), theme->data.theme_id);
    const auto* tier = _catalogue.Puzzle(puzzle.tier);
    p.user_puzzle_packet = std::vector<protocol::UserPuzzleData>{
        {theme->data.theme_id, puzzle.tier, puzzle.piece, puzzle.collected, tier ? tier->size : 0}};
  }
  if (settled->level_chip > 0 || settled->level_coin > 0) {
    protocol::RewardData r;
    r.reason = "levelup";
    r.chip = settled->level_chip;
    r.coin = settled->level_coin;
    p.reward_packet = r;
    p.user_card_packet = CardRecords(s, a);
  }
  p.quest_packet = QuestRecord(s, a, false);
  return p;
}

}  // namespace server

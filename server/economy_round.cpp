// Rounds: the start charges and opens, the settlement checks every reported amount against what the
// open round could have produced and applies it once.
#include <algorithm>

#include "server/economy.h"

namespace server {

namespace rq = protocol::requests;
namespace {

bool ParsePowerups(const std::string& text, PowerupCounts& out) {
  size_t pos = 0;
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    size_t bar = text.find('|', pos);
    if ((bar == std::string::npos) != (i == POWERUP_KINDS - 1)) return false;
    std::string part = text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out[i] = std::stoi(part);
    pos = bar + 1;
  }
  return true;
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
  // Short names for the settlement's field positions.
  namespace er = rq::end_round;
  enum : size_t {
    USER = er::USER_ID,
    THEME = er::THEME_ID,
    CARDS = er::CARD,
    BINGOS = er::BINGO,
    CHIP = er::EARNED_CHIP,
    COIN = er::EARNED_COIN,
    EXP = er::EARNED_EXP,
    KEY = er::EARNED_KEY,
    PIECE = er::EARNED_PIECE,
    CHEST = er::EARNED_CHEST,
    OPENED = er::OPENED_CHEST,
    USED_CHIP = er::USED_CHIP,
    POWERUPS = er::USED_POWERUPS,
    PLAY_COUNT = er::PLAY_COUNT
  };
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = s->FindAccount(static_cast<int32_t>(call.Int(USER)));
  if (!a) return Refusal("Unknown user.");
  call.user_id = a->user_id;
  auto round = s->GetRound(a->user_id);
  if (!round) return Refusal("No round to settle.");
  if (call.Int(THEME) != round->theme_id || call.Int(CARDS) != round->cards)
    return Refusal("The round does not match.");
  const ThemeRule& theme = *_catalogue.Theme(round->theme_id);
  const auto& d = theme.data;
  const auto& g = _catalogue.round_config;
  const RoomRule& room = theme.special() ? _catalogue.special_room : _catalogue.normal_room;

  for (size_t f = BINGOS; f <= USED_CHIP; ++f) {
    if (call.Int(f) < 0 || call.Int(f) > (int64_t{1} << 40)) return Refusal("Bad amount.");
  }
  PowerupCounts used{};
  if (!ParsePowerups(call.Text(POWERUPS), used)) return Refusal("Bad power-up list.");
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    if (used[i] > a->powerups[i]) return Refusal("More power-ups used than held.");
  }
  const int64_t cards = round->cards, bingos = call.Int(BINGOS), chip = call.Int(CHIP), coin = call.Int(COIN),
                exp = call.Int(EXP), key = call.Int(KEY), piece = call.Int(PIECE), chest = call.Int(CHEST),
                opened = call.Int(OPENED), used_chip = call.Int(USED_CHIP);

  int64_t bet = 0;
  if (theme.special()) {
    if (used_chip % cards != 0) return Refusal("The stake does not match.");
    bet = used_chip / cards;
    if (bet < room.min_bet || bet > room.max_bet) return Refusal("The stake does not match.");
    if (a->chip < used_chip - round->paid) return Refusal("Not enough chips.");
  } else if (used_chip != cards * d.cost) {
    return Refusal("The stake does not match.");
  }
  if (bingos > cards * room.bingos_per_card) return Refusal("Too many bingos.");
  // Every card carries the room's addons plus one per addon power-up used; bingos pay at most the
  // first-place payout; chests pay at most their richest draw.
  auto cells = [&](int32_t addon, int kind) { return cards * (addon + (kind >= 0 ? used[kind] : 0)); };
  const int64_t max_chest = cells(d.addon_chest, CHEST_CELL) * g.chest_cell;
  if (chest > max_chest) return Refusal("Too many chests.");
  if (opened > chest || opened > a->key) return Refusal("Chests opened without keys.");
  const int64_t max_chip =
      cells(d.addon_chip, CHIP_CELL) * g.chip_cell + bingos * d.payout_chip + opened * g.chest_chip;
  const int64_t max_coin =
      cells(d.addon_coin, COIN_CELL) * g.coin_cell + bingos * 5 * d.payout_coin + opened * g.chest_coin_max;
  const int64_t max_exp =
      cards * _catalogue.exp_per_card + cells(d.addon_exp, EXP_CELL) * g.exp_cell + opened * g.chest_exp;
  const int64_t max_key = cells(d.addon_key, -1) * g.key_cell + opened * g.chest_key;
  const int64_t max_piece = opened * g.chest_piece;
  if (chip > max_chip || coin > max_coin || exp > max_exp || key > max_key || piece > max_piece)
    return Refusal("Earnings out of bounds.");

  // Boosts the client only marks: the server doubles.
  int64_t extra_chip = 0, extra_coin = 0, exp_gain = exp;
  if (used[DOUBLE_EXP] > 0) exp_gain = exp * _catalogue.double_exp_factor;
  int64_t stake_payout = 0;
  if (theme.special() && bingos > 0 && !room.bet_rates.empty()) {
    size_t index =
        static_cast<size_t>(std::min<int64_t>(bingos, static_cast<int64_t>(room.bet_rates.size()))) - 1;
    stake_payout = bet * room.bet_rates[index];
  }
  if (used[DOUBLE_PAYOUT] > 0 && bingos > 0) {
    extra_chip = (_catalogue.double_payout_factor - 1) * (bingos * d.payout_chip + stake_payout);
    extra_coin = (_catalogue.double_payout_factor - 1) * bingos * d.payout_coin;
  }

  int64_t power_used = 0;
  for (int i = 0; i < POWERUP_KINDS; ++i) {
    a->powerups[i] -= used[i];
    power_used += used[i];
  }
  if (theme.special()) Change(*s, *a, "round stake", -(used_chip - round->paid), 0, 0);
  Change(*s, *a, "round", chip + extra_chip + stake_payout, coin + extra_coin, key - opened);

  const int32_t old_level = a->level;
  a->exp += exp_gain;
  protocol::Packet p;
  int64_t level_chip = 0, level_coin = 0;
  while (a->level < static_cast<int32_t>(_catalogue.levels.size()) &&
         a->exp >= _catalogue.Level(a->level).exp_max) {
    ++a->level;
    level_chip += _catalogue.Level(a->level).reward_chip;
    level_coin += _catalogue.Level(a->level).reward_coin;
  }
  if (a->level > old_level) {
    Change(*s, *a, "level up", level_chip, level_coin, 0);
    protocol::RewardData r;
    r.reason = "levelup";
    r.chip = static_cast<int32_t>(level_chip);
    r.coin = static_cast<int32_t>(level_coin);
    p.reward_packet = r;
  }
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

}  // namespace server

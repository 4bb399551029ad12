/*
 * Turns game requests into answer packets by combining the read-only catalogue with the account
 * state in storage. Requests that change something run between Begin and Commit, and a refusal
 * returns before Commit is reached. Change alters balances only in the Account in memory and adds
 * a ledger entry, so the account still has to be saved with UpdateAccount. The record helpers
 * translate stored state into protocol records, and LoginUser gathers most of them into one large
 * answer.
 */
#include "server/economy.h"

#include "protocol/version.h"

#include <openssl/rand.h>

#include <algorithm>
#include <sstream>

namespace server {

namespace rq = protocol::requests;

protocol::Packet Refusal(const std::string& message) {
  protocol::Packet p;
  p.result = 0;
  p.message = message;
  return p;
}

Economy::Economy(const Settings& settings, const Catalogue& catalogue, Storage& storage, const Clock& clock,
                 const SocialNetwork& social)
    : _settings(settings),
      _catalogue(catalogue),
      _storage(storage),
      _clock(clock),
      _social(social),
      _receipts(settings.store_public_key) {}

// The amounts are differences, negative for spending, and nothing here stops a balance from going
// below zero: callers check first. Only the ledger entry goes to storage; the caller has to save
// `a` itself.
void Economy::Change(StorageSession& s, Account& a, const char* reason, int64_t chip, int64_t coin,
                     int64_t key) {
  if (chip == 0 && coin == 0 && key == 0) return;
  a.chip += chip;
  a.coin += coin;
  a.key = static_cast<int32_t>(a.key + key);
  s.AddLedger({a.user_id, _clock.Now(), reason, chip, coin, key});
}

// Makes a 13-character code, one random byte per character: byte 37 gives 37 % 36 = 1, the letter
// 'b'. A code already in use is thrown away and drawn again.
std::string Economy::NewUserCode(StorageSession& s) {
  static const char* alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (;;) {
    unsigned char bytes[13];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw StorageError("no random source");
    std::string code;
    for (unsigned char b : bytes) code += alphabet[b % 36];
    if (!s.FindByCode(code)) return code;
  }
}

// Only fills in a record; nothing is stored yet. The starting chips, coins and keys are left out
// on purpose, because InsertNewAccount adds them through Change so that they appear in the ledger.
Account Economy::NewAccount(StorageSession& s, const std::string& device_id) {
  const auto& n = _catalogue.new_account;
  Account a;
  // Requests name the account by its number alone, so numbers are drawn at random rather than counted:
  // a neighbour's number cannot be guessed from one's own.
  for (;;) {
    uint32_t r = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) != 1)
      throw StorageError("no random source");
    // Clearing the top bit keeps the number from turning negative as an int32_t. Zero and numbers
    // already taken are drawn again.
    a.user_id = static_cast<int32_t>(r & 0x7fffffff);
    if (a.user_id > 0 && !s.FindAccount(a.user_id)) break;
  }
  a.user_code = NewUserCode(s);
  a.device_id = device_id;
  a.level = n.level;
  // Starts at the lower bound of the starting level, so that level and experience agree from the
  // beginning.
  a.exp = _catalogue.Level(n.level).exp_min;
  a.powerups = n.powerups;
  a.created = _clock.Now();
  a.bonus_due = a.created;  // the first bonus is due at once
  return a;
}

// The insert comes first because the ledger entry needs the final user_id. The starting balances
// are added to the record after that, so the caller has to save the returned account, as LoginUser
// does.
Account Economy::InsertNewAccount(StorageSession& s, Account a) {
  a.user_id = s.InsertAccount(a);
  Change(s, a, "new account", _catalogue.new_account.chip, _catalogue.new_account.coin,
         _catalogue.new_account.key);
  return a;
}

// Finds the account a request names and notes its id in the call. An unknown id gives nullopt and
// leaves call.user_id as it was.
std::optional<Account> Economy::Caller(StorageSession& s, Call& call) {
  auto a = s.FindAccount(static_cast<int32_t>(call.Int(rq::user_only::USER_ID)));
  if (a) call.user_id = a->user_id;
  return a;
}

bool Economy::LoggedInLately(const std::optional<Account>& a) const {
  // A missing account counts as not logged in. The limit itself is excluded: with
  // social_login_days at 7, a login exactly 604800 seconds ago is too old.
  return a && _clock.Now() - a->last_login < int64_t{_settings.social_login_days} * 86400;
}

// A path starting with "/" is put behind the base URL of this request; anything else, including an
// empty path, is returned unchanged.
std::string Economy::PublicUrl(const Call& call, const std::string& path) {
  if (!path.empty() && path[0] == '/') return call.base_url + path;
  return path;
}

protocol::Packet Economy::UserAnswer(const Account& a) const {
  protocol::Packet p;
  p.result = 1;
  p.user_packet = UserRecord(a);
  return p;
}

protocol::UserData Economy::UserRecord(const Account& a) const {
  protocol::UserData u;
  u.user_id = a.user_id;
  u.user_code = a.user_code;
  u.level = a.level;
  u.coin = a.coin;
  u.chip = a.chip;
  u.exp = a.exp;
  // The experience bounds follow the stored level, not the experience, so code that raises exp has
  // to update a.level as well.
  const LevelRule& level = _catalogue.Level(a.level);
  u.exp_min = level.exp_min;
  u.exp_max = level.exp_max;
  u.key = a.key;
  // PowerupFields() holds pointers to members, which have to stand in the same POWERUP order as
  // a.powerups.
  for (int i = 0; i < POWERUP_KINDS; ++i) u.*protocol::UserData::PowerupFields()[i] = a.powerups[i];
  u.facebook_id = a.facebook_id;
  u.facebook_name = a.facebook_name;
  if (!a.facebook_id.empty())
    u.facebook_pic = _settings.public_base_url + "/graph/" + a.facebook_id + "/picture";
  u.dailybonus_date = FormatUtc(a.bonus_due);
  u.create_date = FormatUtc(a.created);
  u.play_count = a.play_count;
  u.total_bingo = a.total_bingo;
  u.total_card = a.total_card;
  return u;
}

// A theme without a stored row gets a PuzzleState with default values, which is not saved. Callers
// therefore need no special case for themes the account has not touched.
PuzzleState Economy::PuzzleOf(const std::vector<PuzzleState>& puzzles, int32_t theme_id) const {
  for (const auto& p : puzzles) {
    if (p.theme_id == theme_id) return p;
  }
  PuzzleState fresh;
  fresh.theme_id = theme_id;
  return fresh;
}

std::vector<protocol::ThemeData> Economy::ThemeRecords(const std::vector<PuzzleState>& puzzles) const {
  std::vector<protocol::ThemeData> out;
  out.reserve(_catalogue.themes.size());
  for (const auto& t : _catalogue.themes) {
    protocol::ThemeData d = t.data;
    PuzzleState p = PuzzleOf(puzzles, d.theme_id);
    d.tier = p.tier;
    d.piece = p.piece;
    d.collected_piece = p.collected;
    const auto* tier = _catalogue.Puzzle(p.tier);
    // A tier for which the catalogue has no puzzle is sent with size 0.
    d.puzzle_size = tier ? tier->size : 0;
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<protocol::UserPuzzleData> Economy::UserPuzzleRecords(
    const std::vector<PuzzleState>& puzzles) const {
  std::vector<protocol::UserPuzzleData> out;
  for (const auto& t : _catalogue.themes) {
    // Only normal rooms are listed here, whereas ThemeRecords covers special ones too.
    if (t.special()) continue;
    PuzzleState p = PuzzleOf(puzzles, t.data.theme_id);
    const auto* tier = _catalogue.Puzzle(p.tier);
    out.push_back({t.data.theme_id, p.tier, p.piece, p.collected, tier ? tier->size : 0});
  }
  return out;
}

std::vector<protocol::PuzzleRewardData> Economy::PuzzleRewardRecords(StorageSession& s,
                                                                     int32_t user_id) const {
  std::vector<protocol::PuzzleRewardData> out;
  for (const auto& r : s.PuzzleRewards(user_id)) {
    const auto* tier = _catalogue.Puzzle(r.tier);
    out.push_back({r.theme_id, r.tier, tier ? tier->size : 0, r.reward_type, r.reward_quantity});
  }
  return out;
}

// Card counts 5 to 8 that the account's level has opened and that wait to be claimed.
std::vector<protocol::UserCardUnlockData> Economy::CardRecords(StorageSession& s, const Account& a) const {
  auto claimed = s.CardUnlocks(a.user_id);
  std::vector<protocol::UserCardUnlockData> out;
  for (const auto& t : _catalogue.themes) {
    if (t.special()) continue;
    for (int k = 0; k < 4; ++k) {
      int32_t card = 5 + k;
      // Stopping instead of skipping means a count is offered only if all lower ones are open by
      // level too. With card_level {2, 4, 7, 11} and level 5, k = 0 and 1 pass, giving 5 and 6
      // cards, and k = 2 ends the loop.
      if (card > _catalogue.normal_room.max_cards || a.level < t.card_level[k]) break;
      bool done = std::any_of(claimed.begin(), claimed.end(), [&](const CardUnlock& u) {
        return u.theme_id == t.data.theme_id && u.card == card && u.claimed;
      });
      if (!done) out.push_back({t.data.theme_id, card});
    }
  }
  return out;
}

// Decides whether a round may be played with this many cards. Reaching the level is not enough for
// the higher counts in a normal room: the unlock has to be claimed as well, which is why an entry
// listed by CardRecords is still refused here.
bool Economy::CardAllowed(StorageSession& s, const Account& a, const ThemeRule& theme, int64_t cards) const {
  const RoomRule& room = theme.special() ? _catalogue.special_room : _catalogue.normal_room;
  if (cards < room.min_cards || cards > room.max_cards) return false;
  // Special rooms have no unlocks, so there the range check above is the whole rule.
  if (theme.special() || cards <= room.always_open_cards) return true;
  // Maps 5 to 8 cards to indices 0 to 3 of card_level; 6 cards give k = 1. The check below keeps
  // other counts from reading outside the array.
  int k = static_cast<int>(cards) - 5;
  if (k < 0 || k > 3 || a.level < theme.card_level[k]) return false;
  for (const auto& u : s.CardUnlocks(a.user_id)) {
    if (u.theme_id == theme.data.theme_id && u.card == cards && u.claimed) return true;
  }
  return false;
}

protocol::QuestData Economy::QuestRecord(StorageSession& s, const Account& a, bool with_list) const {
  int64_t now = _clock.Now(), day = UtcDay(now);
  auto progress = s.Quests(a.user_id, day);
  protocol::QuestData q;
  q.news = 0;
  // The next UTC midnight: any time on day 0 gives 86400, which is "1970-01-02 00:00:00".
  q.daily_reset_date = FormatUtc((day + 1) * 86400);
  std::vector<protocol::UserQuestData> list;
  for (const auto& rule : _catalogue.quests) {
    protocol::UserQuestData d = rule.data;
    for (const auto& p : progress) {
      if (p.quest_id == d.id) {
        // Capped so that the client never sees more than the goal, even if the step was lowered in
        // the catalogue after the progress was stored.
        d.progress = std::min(p.progress, d.step);
        d.received = p.received ? 1 : 0;
      }
    }
    d.completed = d.progress >= d.step ? 1 : 0;
    // `news` counts quests that are finished but not yet collected. It is filled in even when the
    // list itself is left out.
    if (d.completed && !d.received) ++q.news;
    list.push_back(std::move(d));
  }
  if (with_list) q.user_quest = std::move(list);
  return q;
}

// Adds what happened in a game to today's quests. `by_kind` may name a kind several times, and the
// amounts are summed for every quest of that type. Progress belongs to a UTC day, so a new day
// starts from zero without any reset.
void Economy::AddQuestProgress(StorageSession& s, const Account& a,
                               const std::vector<std::pair<std::string, int64_t>>& by_kind) {
  int64_t day = UtcDay(_clock.Now());
  auto progress = s.Quests(a.user_id, day);
  for (const auto& rule : _catalogue.quests) {
    int64_t add = 0;
    for (const auto& [kind, amount] : by_kind) {
      if (kind == *rule.data.type) add += amount;
    }
    if (add <= 0) continue;
    QuestProgress p{rule.data.id, day, 0, false};
    for (const auto& q : progress) {
      // Takes over the stored row whole, so that `received` survives the write below.
      if (q.quest_id == rule.data.id) p = q;
    }
    if (p.progress >= rule.data.step) continue;
    // Added in 64 bits and capped before narrowing, so a large amount cannot overflow: progress 3
    // plus 4 with a step of 5 is stored as 5.
    p.progress = static_cast<int32_t>(std::min<int64_t>(p.progress + add, rule.data.step));
    s.PutQuest(a.user_id, p);
  }
}

std::vector<protocol::InboxData> Economy::InboxRecords(StorageSession& s, const Account& a) const {
  std::vector<protocol::InboxData> out;
  for (const auto& g : s.Inbox(a.user_id, _clock.Now())) {
    out.push_back(
        {g.id, g.from_social, g.to_social, g.coin, g.chip, g.powerup, FormatUtc(g.expire), g.message});
  }
  return out;
}

std::vector<protocol::FriendData> Economy::FriendRecords(StorageSession& s, const Account& a) const {
  std::vector<protocol::FriendData> out;
  // Without a linked social account there is no friend list to ask for.
  if (a.facebook_id.empty()) return out;
  int64_t day = UtcDay(_clock.Now());
  for (const auto& id : _social.Friends(a.facebook_id)) {
    auto friend_account = s.FindBySocial(id);
    if (!friend_account) continue;  // only friends who play
    // The last field tells whether this account has already sent that friend a gift on the current
    // UTC day.
    out.push_back({id, _social.Name(id), s.GiftSent(a.user_id, id, day) ? 1 : 0});
  }
  return out;
}

std::vector<protocol::ProductData> Economy::ProductRecords() const {
  std::vector<protocol::ProductData> out;
  for (const auto& p : _catalogue.products) out.push_back(p.data);
  return out;
}

// ---- start-up, login, account ----

protocol::Packet Economy::CheckServer(Call& call) {
  protocol::Packet p;
  p.result = 1;
  // On this request `message` carries the configured login methods, not an error text.
  p.message = _settings.login_methods;
  if (protocol::CompareVersion(_settings.client_version_latest, call.Text(rq::check_server::APP_VERSION)) >
      0) {
    protocol::VersionData v;
    v.version_latest = _settings.client_version_latest;
    v.force_update = _settings.client_force_update;
    v.notice = _settings.client_update_notice;
    v.store_url = _settings.client_store_url;
    p.update_packet = v;
  }
  return p;
}

// Finds or creates the account for a guest device or a Facebook login, then answers with
// everything the client needs to start. A Facebook login looks for an account already linked to
// that id, then tries to link the account named by USER_ID, and only then creates a new one.
protocol::Packet Economy::LoginUser(Call& call) {
  const std::string& device = call.Text(rq::login_user::DEVICE_ID);
  const std::string& auth_id = call.Text(rq::login_user::AUTH_ID);
  const std::string& token = call.Text(rq::login_user::TOKEN);
  const std::string& type = call.Text(rq::login_user::AUTH_TYPE);
  const std::string& user_text = call.Text(rq::login_user::USER_ID);
  if (device.empty() || device.size() > 200) return Refusal("Unknown device. ");
  if (!user_text.empty() && user_text.find_first_not_of("0123456789") != std::string::npos)
    return Refusal("Bad user id. ");

  auto s = _storage.OpenSession();
  // The lookup and a possible insert belong to one transaction, so that the account is created and
  // filled in as a unit.
  s->Begin();
  std::optional<Account> account;
  if (type == "GUEST") {
    account = s->FindGuest(device);
    if (!account) {
      Account a = NewAccount(*s, device);
      // guest_device stays with the account for later guest logins, while device_id is overwritten
      // at each login below.
      a.guest_device = device;
      account = InsertNewAccount(*s, std::move(a));
    }
  } else if (type == "FB") {
    auto social_id = _social.Verify(token);
    // The id the network reports for the token has to equal the one the client claims; a valid
    // token for another person is refused.
    if (!social_id || *social_id != auth_id) return Refusal("Facebook login could not be verified. ");
    account = s->FindBySocial(auth_id);
    if (!account && !user_text.empty()) {
      // Link the guest account the player is using, but only from the device it belongs to.
      auto current =
          s->FindAccount(static_cast<int32_t>(std::min<long long>(std::stoll(user_text), INT32_MAX)));
      // An account that already has a Facebook id is never relinked to a different one.
      if (current && current->facebook_id.empty() &&
          (current->device_id == device || current->guest_device == device)) {
        current->facebook_id = auth_id;
        account = current;
      }
    }
    if (!account) {
      Account a = NewAccount(*s, device);
      a.facebook_id = auth_id;
      account = InsertNewAccount(*s, std::move(a));
    }
    account->facebook_name = _social.Name(auth_id);
  } else {
    return Refusal("Unknown login type. ");
  }
  account->device_id = device;
  account->last_login = _clock.Now();
  // This save also stores the starting balances that InsertNewAccount added after its insert.
  s->UpdateAccount(*account);
  call.user_id = account->user_id;

  // From here on the answer is built inside the transaction, so it shows the account as just
  // saved.
  auto puzzles = s->Puzzles(account->user_id);
  protocol::Packet p;
  p.result = 1;
  p.user_packet = UserRecord(*account);
  p.puzzle_packet = _catalogue.puzzles;
  p.theme_packet = ThemeRecords(puzzles);
  p.user_puzzle_packet = UserPuzzleRecords(puzzles);
  p.user_card_packet = CardRecords(*s, *account);
  p.puzzle_reward_packet = PuzzleRewardRecords(*s, account->user_id);
  p.round_config_packet = _catalogue.round_config;
  p.product_packet = ProductRecords();
  p.inbox_packet = InboxRecords(*s, *account);
  p.friend_packet = FriendRecords(*s, *account);
  p.quest_packet = QuestRecord(*s, *account, true);
  s->Commit();
  return p;
}

protocol::Packet Economy::SetToken(Call& call) {
  int64_t flag = call.Int(rq::set_token::IS_NOTIFICATION);
  if (flag != 0 && flag != 1) return Refusal("Bad flag.");
  if (call.Text(rq::set_token::PUSH_TOKEN).size() > 4096) return Refusal("Token too long.");
  auto s = _storage.OpenSession();
  s->Begin();
  // The request names no user, so the token goes to the account found for this device.
  auto a = s->FindByDevice(call.Text(rq::set_token::DEVICE_ID));
  if (!a) return Refusal("Unknown device.");
  a->push_token = call.Text(rq::set_token::PUSH_TOKEN);
  a->notify = static_cast<int32_t>(flag);
  s->UpdateAccount(*a);
  s->Commit();
  call.user_id = a->user_id;
  protocol::Packet p;
  p.result = 1;
  return p;
}

// Both answers carry the event and the news: the client clears whichever an answer leaves out, and it
// sends the two requests back to back.
protocol::Packet Economy::Announcements(Call& call) {
  // No Begin or Commit, since this request only reads.
  auto s = _storage.OpenSession();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  protocol::Packet p;
  p.result = 1;
  if (_catalogue.event) {
    protocol::EventData e = *_catalogue.event;
    // Works on a copy, because the catalogue is shared by all threads. The url has to be present
    // in the catalogue entry, as it is dereferenced without a check.
    e.url = PublicUrl(call, *e.url);
    p.event_packet = e;
  }
  if (_catalogue.news) {
    protocol::NewsData n = *_catalogue.news;
    n.url = PublicUrl(call, *n.url);
    p.news_packet = n;
  }
  return p;
}

protocol::Packet Economy::GetEvent(Call& call) {
  return Announcements(call);
}
protocol::Packet Economy::GetNews(Call& call) {
  return Announcements(call);
}

protocol::Packet Economy::DeleteUser(Call& call) {
  auto s = _storage.OpenSession();
  s->Begin();
  const std::string& device = call.Text(rq::delete_user::DEVICE_ID);
  auto a = s->FindByCode(call.Text(rq::delete_user::USER_CODE));
  // The code alone is not enough: the request has to come from the account's last or guest device.
  // The test for an empty device matters because accounts created through Facebook have no
  // guest_device, and an empty text would match that.
  if (!a || device.empty() || (a->device_id != device && a->guest_device != device))
    return Refusal("The user id does not match this device.");
  call.user_id = a->user_id;
  s->DeleteAccount(a->user_id);
  s->Commit();
  protocol::Packet p;
  p.result = 1;
  return p;
}

}  // namespace server

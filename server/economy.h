// The game's rules, server side: every game request's handler, applied against Storage in one
// transaction. The server is the authority: a request is checked whole against the account, the open
// round and the catalogue before anything changes, and refused (result 0, short message) otherwise.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/records.h"
#include "protocol/requests.h"
#include "server/address_limit.h"
#include "server/catalogue.h"
#include "server/clock.h"
#include "server/settings.h"
#include "server/social_network.h"
#include "server/storage.h"
#include "server/store_receipts.h"

namespace server {

// One decoded request: the "info" fields, checked against the request table by the router, read by
// the request's named field positions (protocol/requests.h) and typed reads.
struct Call {
  protocol::requests::ParsedInfo info;
  std::string receipt;
  std::string base_url;  // address this request reached the server at (for picture links)
  int32_t user_id = 0;   // filled by the handler for the access log

  const std::string& Text(size_t i) const { return info.Text(i); }
  int64_t Int(size_t i) const { return info.Number(i); }
};

class Economy {
 public:
  Economy(const Settings& settings, const Catalogue& catalogue, Storage& storage, const Clock& clock,
          const SocialNetwork& social);

  protocol::Packet CheckServer(Call& call);
  protocol::Packet LoginUser(Call& call);
  protocol::Packet SetToken(Call& call);
  protocol::Packet GetEvent(Call& call);
  protocol::Packet GetNews(Call& call);
  protocol::Packet OpenGift(Call& call);
  protocol::Packet SendGift(Call& call);
  protocol::Packet UnlockCard(Call& call);
  protocol::Packet StartRound(Call& call);
  protocol::Packet AddNewPieces(Call& call);
  protocol::Packet EndRound(Call& call);
  protocol::Packet GetQuest(Call& call);
  protocol::Packet ClaimQuestReward(Call& call);
  protocol::Packet CollectDailyBonus(Call& call);
  protocol::Packet CollectFreeChip(Call& call);
  protocol::Packet SetIAPurchase(Call& call);
  protocol::Packet SetItemPurchase(Call& call);
  protocol::Packet DeleteUser(Call& call);

 private:
  protocol::Packet Announcements(Call& call);

  // Balance change with its ledger line; every credit and debit goes through here.
  void Change(StorageSession& s, Account& a, const char* reason, int64_t chip, int64_t coin, int64_t key);
  std::string NewUserCode(StorageSession& s);
  Account NewAccount(StorageSession& s, const std::string& device_id);
  // Stores a NewAccount (its login identity filled in) and credits the starting balance.
  Account InsertNewAccount(StorageSession& s, Account a);
  // The account the request's first field names; records it on the call for the access log.
  std::optional<Account> Caller(StorageSession& s, Call& call);
  // Gift requests name the player by social id alone, and ids are public: only an account that logged in
  // lately (`social_login_days`) is taken. Kept in the database, so any server process can tell.
  bool LoggedInLately(const std::optional<Account>& a) const;
  int64_t DailyBonusAmount(StorageSession& s, const Account& a, bool video);
  // Raises the level as far as the experience reaches and pays the levels' rewards; the reward record
  // when the level rose.
  std::optional<protocol::RewardData> LevelUp(StorageSession& s, Account& a);

  // A settlement report with no round open: the answer again when it resends the last settlement.
  protocol::Packet ReplaySettlement(StorageSession& s, const Account& a, const std::string& report,
                                    int64_t theme_id);
  protocol::UserData UserRecord(const Account& a) const;
  // The plain success answer: result 1 and the account's user record.
  protocol::Packet UserAnswer(const Account& a) const;
  std::vector<protocol::ThemeData> ThemeRecords(const std::vector<PuzzleState>& puzzles) const;
  std::vector<protocol::UserPuzzleData> UserPuzzleRecords(const std::vector<PuzzleState>& puzzles) const;
  std::vector<protocol::PuzzleRewardData> PuzzleRewardRecords(StorageSession& s, int32_t user_id) const;
  std::vector<protocol::UserCardUnlockData> CardRecords(StorageSession& s, const Account& a) const;
  protocol::QuestData QuestRecord(StorageSession& s, const Account& a, bool with_list) const;
  std::vector<protocol::InboxData> InboxRecords(StorageSession& s, const Account& a) const;
  std::vector<protocol::FriendData> FriendRecords(StorageSession& s, const Account& a) const;
  std::vector<protocol::ProductData> ProductRecords() const;
  static std::string PublicUrl(const Call& call, const std::string& path);
  PuzzleState PuzzleOf(const std::vector<PuzzleState>& puzzles, int32_t theme_id) const;
  // On the last tier no piece can go anywhere once the board is full: held pieces stop at its empty cells.
  void CapLastTierPieces(PuzzleState& state) const;
  bool CardAllowed(StorageSession& s, const Account& a, const ThemeRule& theme, int64_t cards) const;
  void AddQuestProgress(StorageSession& s, const Account& a,
                        const std::vector<std::pair<std::string, int64_t>>& by_kind);

  const Settings& _settings;
  const Catalogue& _catalogue;
  Storage& _storage;
  const Clock& _clock;
  const SocialNetwork& _social;
  StoreReceipts _receipts;
};

// A refusal: result 0 and a short message, nothing else.
protocol::Packet Refusal(const std::string& message);

}  // namespace server

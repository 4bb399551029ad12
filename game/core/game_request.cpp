// Game: the request layer. One GET per request with the encrypted "info" parameter; a successful
// answer's records are distributed into Game and Statics the same way whatever the request was.
#include <charconv>

#include "engine/node.h"
#include "engine/render/text.h"
#include "game/core/game.h"
#include "game/round/statics.h"
#include "platform/clock.h"
#include "platform/http/http_await.h"
#include "platform/http/url_escape.h"
#include "platform/log.h"
#include "protocol/requests.h"
#include "protocol/security_network.h"

namespace game {

std::optional<std::string> Game::MakeInfo(const std::string& joined_fields) const {
  return protocol::SecurityNetwork::Encrypt(joined_fields, _services.settings.cipher_key);
}

std::string Game::BuildRequestUrl(const std::string& method, const RequestData& data) const {
  return platform::BuildGetUrl(SERVER_URL(), method, data);
}

bool Game::SendRequest(const protocol::requests::RequestInfo& request, RequestCallback callback) {
  auto info = MakeInfo(request.Text());
  if (!info) {
    platform::Log(platform::LogLevel::Error, "request " + std::string(request.path) +
                                                 " not sent: the request cipher failed (check cipher_key)");
    return false;
  }
  RequestData data{{std::string(protocol::requests::INFO_KEY), *info}};
  if (request.receipt) data.emplace_back(std::string(protocol::requests::RECEIPT_KEY), *request.receipt);
  // The overlay goes up first: a request that fails before its first wait hides it again.
  if (const auto* entry = protocol::requests::FindRequest(request.path);
      entry && !entry->waiting_text.empty())
    StartLoading(std::string(entry->waiting_text));
  GetNode().StartRoutine(HttpRequest(std::string(request.path), std::move(data), std::move(callback)));
  return true;
}

engine::Routine Game::HttpRequest(std::string method, RequestData data, RequestCallback callback) {
  std::string url = BuildRequestUrl(method, data);
  if (!_services.transport) {
    NetworkError(300, "no HTTP transport");
    co_return;
  }
  platform::HttpResponse response = co_await platform::HttpGet(Transport(), url);
  // The routine lives on the Game node, so the controller is still here when the answer comes.
  if (!response.Succeeded()) {
    platform::Log(platform::LogLevel::Warning,
                  method + ": " + platform::HttpOutcomeName(response.outcome) + " " + response.error);
    NetworkError(300, response.error);
    co_return;
  }
  std::string problem;
  auto packet = protocol::ParsePacket(response.body, &problem);
  if (!packet) {
    platform::Log(platform::LogLevel::Warning, method + ": unreadable answer: " + problem);
    NetworkError(200, "Invalid Data");
    co_return;
  }
  std::string message = packet->message.value_or("");
  if (packet->result <= 0) {
    NetworkError(packet->result, message);
  } else {
    DistributePacket(*packet);
  }
  if (callback) callback(packet->result, message);
}

std::string Game::RemoveUnderscores(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '_') out += c;
  return out;
}

namespace {

std::optional<int32_t> ParseDecimal(std::string_view text) {
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// "Z" appended makes a time without zone read as UTC.
std::optional<UtcTime> ParseServerTime(const protocol::Text& text) {
  if (!text) return std::nullopt;
  return ParseDateTime(*text + "Z");
}

}  // namespace

int32_t Game::PuzzleSide(int32_t board_size) {
  return board_size >= 1 && board_size <= MAX_PUZZLE_SIDE ? board_size : 0;
}

std::vector<int32_t> Game::GetPuzzle(const std::string& collected_piece, int32_t board_size) {
  if (PuzzleSide(board_size) == 0) return {};
  int64_t cells = static_cast<int64_t>(board_size) * board_size;
  std::vector<int32_t> board(static_cast<size_t>(cells), 0);
  size_t start = 0;
  while (start <= collected_piece.size()) {
    size_t end = collected_piece.find('|', start);
    if (end == std::string::npos) end = collected_piece.size();
    auto k = ParseDecimal(std::string_view(collected_piece).substr(start, end - start));
    if (k && *k >= 1 && *k <= cells) board[*k - 1] = 1;
    start = end + 1;
  }
  return board;
}

std::vector<int32_t> Game::GetUnlockLevel(const std::string& levels) {
  std::vector<int32_t> out(4, 0);
  size_t start = 0;
  for (int i = 0; i < 4 && start <= levels.size(); ++i) {
    size_t end = levels.find(',', start);
    if (end == std::string::npos) end = levels.size();
    if (auto level = ParseDecimal(std::string_view(levels).substr(start, end - start))) out[i] = *level;
    start = end + 1;
  }
  return out;
}

void Game::DistributePacket(protocol::Packet& packet) {
  // 1. The account. A record without a readable dailybonus_date keeps the last known bonus time.
  if (packet.user_packet && packet.user_packet->user_id > 0) {
    protocol::UserData user = *packet.user_packet;
    if (auto bonus = ParseServerTime(user.dailybonus_date)) dailyBonus_time = *bonus;
    user.SetPowerups();
    user.facebook_id = RemoveUnderscores(user.facebook_id.value_or(""));
    _userData = std::move(user);
  }

  // 2. Puzzle tiers; a tier listed twice keeps its last definition.
  if (packet.puzzle_packet) {
    _puzzleData.clear();
    for (const auto& puzzle : *packet.puzzle_packet) _puzzleData[puzzle.tier] = puzzle;
  }

  // 3. Themes, shared with Statics. A board size not sent is the tier's; without a known tier the
  // theme has no board (size 0), and neither has one whose side no real board has.
  if (packet.theme_packet) {
    auto themes = std::make_shared<std::vector<protocol::ThemeData>>(std::move(*packet.theme_packet));
    for (auto& theme : *themes) {
      if (theme.puzzle_size <= 0) {
        auto it = _puzzleData.find(theme.tier);
        theme.puzzle_size = it != _puzzleData.end() ? it->second.size : 0;
      }
      theme.puzzle_size = PuzzleSide(theme.puzzle_size);
      theme.puzzle = GetPuzzle(theme.collected_piece.value_or(""), theme.puzzle_size);
      theme.card_level = GetUnlockLevel(theme.unlock_level.value_or(""));
    }
    _themeData = themes;
    Statics::ThemeData = themes;
    int32_t count = static_cast<int32_t>(themes->size());
    if (_theme >= count) _theme = std::max(count - 1, 0);
  }

  // 4. Puzzle progress per theme.
  if (packet.user_puzzle_packet && _themeData) {
    for (const auto& progress : *packet.user_puzzle_packet) {
      for (auto& theme : *_themeData) {
        if (theme.theme_id != progress.theme_id) continue;
        theme.tier = progress.tier;
        theme.piece = progress.piece;
        theme.collected_piece = progress.collected_piece;
        theme.puzzle_size = PuzzleSide(progress.size);
        theme.puzzle = GetPuzzle(progress.collected_piece.value_or(""), theme.puzzle_size);
        break;
      }
    }
  }

  // 5. Card unlocks; the room is rebuilt with them: at once when the player is in it (never leave
  // the screen on a destroyed room), otherwise at its next opening.
  if (packet.user_card_packet) {
    _userCardUnlockData.clear();
    for (const auto& unlock : *packet.user_card_packet)
      _userCardUnlockData[unlock.theme_id].push_back(unlock.card);
    if (themeView) {
      const bool shown = currentView == themeView;
      SetTopBarView(nullptr, true);
      themeView->DestroyImmediate();
      themeView.Reset();
      if (shown) OpenTheme(_theme);
    }
  }

  // 6.-11.
  if (packet.puzzle_reward_packet) _puzzleRewardData = std::move(*packet.puzzle_reward_packet);
  if (packet.round_config_packet && packet.round_config_packet->chest_cell > 0)
    Statics::RoundConfigData = *packet.round_config_packet;
  if (packet.product_packet) _productData = std::move(*packet.product_packet);
  if (packet.reward_packet) _rewardData.push_back(*packet.reward_packet);
  if (packet.inbox_packet) {
    _inboxData = std::move(*packet.inbox_packet);
    for (auto& gift : _inboxData) {
      if (gift.to) gift.to = RemoveUnderscores(*gift.to);
      if (gift.from) gift.from = RemoveUnderscores(*gift.from);
    }
    if (inboxCount) inboxCount->SetText(std::to_string(_inboxData.size()));  // the lobby's badge
  }
  if (packet.friend_packet) {
    _friendData = std::move(*packet.friend_packet);
    for (auto& a_friend : _friendData)
      if (a_friend.id) a_friend.id = RemoveUnderscores(*a_friend.id);
  }

  // 12. Quests. A reset date that cannot be read leaves the last one and schedules nothing.
  if (packet.quest_packet) {
    auto& quest = *packet.quest_packet;
    if (quest.news >= 0) {
      _questNews = quest.news;
      UpdateQuestBadge();
    }
    if (quest.user_quest) _questData = std::move(*quest.user_quest);
    if (!quest.daily_reset_date.empty()) {
      if (auto reset = ParseDateTime(quest.daily_reset_date + "Z")) {
        dailyQuest_time = *reset;
        auto s =
            std::chrono::duration_cast<std::chrono::seconds>(dailyQuest_time - platform::TheClock().NowUtc());
        if (s.count() > 0)
          SendNotification(2, s.count(), "⭐Daily Quest is renewed!!",
                           "▶️Come back to Corvella⭐ & Challenge new quests!");
      }
    }
  }

  // 13.-15. Every answer clears the event and the news unless it carries them again; the version
  // record is only replaced by one that carries a store link.
  if (packet.event_packet && packet.event_packet->url)
    _eventData = std::move(*packet.event_packet);
  else
    _eventData.reset();
  if (packet.news_packet && packet.news_packet->url)
    _newsData = std::move(*packet.news_packet);
  else
    _newsData.reset();
  if (packet.update_packet && packet.update_packet->store_url)
    _versionData = std::move(*packet.update_packet);

  // 16. A new level (or catalogue) may open or close lobby themes.
  if (packet.user_packet || packet.theme_packet) UpdateThemeLocks();
}

}  // namespace game

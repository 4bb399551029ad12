#include "server/game_server.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

#include "protocol/requests.h"
#include "protocol/security_network.h"

namespace server {
namespace {

using Handler = protocol::Packet (Economy::*)(Call&);

const std::map<std::string_view, Handler, std::less<>>& GameRoutes() {
  namespace r = protocol::requests;
  static const std::map<std::string_view, Handler, std::less<>> routes = {
      {r::CHECK_SERVER, &Economy::CheckServer},
      {r::LOGIN_USER, &Economy::LoginUser},
      {r::SET_TOKEN, &Economy::SetToken},
      {r::GET_EVENT, &Economy::GetEvent},
      {r::GET_NEWS, &Economy::GetNews},
      {r::OPEN_GIFT, &Economy::OpenGift},
      {r::SEND_GIFT, &Economy::SendGift},
      {r::UNLOCK_CARD, &Economy::UnlockCard},
      {r::START_ROUND, &Economy::StartRound},
      {r::ADD_NEW_PIECES, &Economy::AddNewPieces},
      {r::END_ROUND, &Economy::EndRound},
      {r::GET_QUEST, &Economy::GetQuest},
      {r::CLAIM_QUEST_REWARD, &Economy::ClaimQuestReward},
      {r::COLLECT_DAILY_BONUS, &Economy::CollectDailyBonus},
      {r::COLLECT_FREE_CHIP, &Economy::CollectFreeChip},
      {r::SET_IA_PURCHASE, &Economy::SetIAPurchase},
      {r::SET_ITEM_PURCHASE, &Economy::SetItemPurchase},
      {r::DELETE_USER, &Economy::DeleteUser},
  };
  return routes;
}

// Every request that fails before it is accepted (no info, undecryptable, not clean text, wrong field
// count or kind) gets this same answer: the wire format has no integrity check, so any difference
// between those failures would let a captured request be decrypted by trial.
constexpr const char* BAD_REQUEST = "Bad request.";
constexpr const char* SHUT_OUT = "Too many refused requests; please try again later.";

std::vector<std::string> CataloguePictures(const Catalogue& c) {
  std::vector<std::string> names;
  auto add = [&names](const std::string& link) {
    if (link.rfind("/static/", 0) == 0) names.push_back(link.substr(8));
  };
  add(c.banner_image);
  if (c.event && c.event->url) add(*c.event->url);
  if (c.news && c.news->url) add(*c.news->url);
  return names;
}

std::vector<std::string> AccountIds(const Settings& s) {
  std::vector<std::string> ids;
  for (const auto& a : s.social_accounts) ids.push_back(a.id);
  return ids;
}

HttpLimits FrontLimits(const Settings& s) {
  HttpLimits limits;
  limits.workers = s.threads;
  limits.connections_per_address = s.connections_per_address;
  return limits;
}

}  // namespace

GameServer::GameServer(Settings settings, Catalogue catalogue, std::unique_ptr<Storage> storage,
                       const Clock& clock)
    : _settings(std::move(settings)),
      _catalogue(std::move(catalogue)),
      _storage(std::move(storage)),
      _clock(clock),
      _social(_settings, _clock),
      _economy(_settings, _catalogue, *_storage, _clock, _social),
      _log(_settings.access_log_path, HmacSha256Hex(_settings.social_token_secret, "access log user key")),
      _pictures(_settings.static_dir, CataloguePictures(_catalogue), AccountIds(_settings)),
      _refusals(std::make_unique<MemoryAddressLimit>(_settings.refusals_per_minute,
                                                     _settings.refusal_block_seconds)),
      _gift_requests(std::make_unique<MemoryAddressLimit>(_settings.gift_requests_per_minute,
                                                          _settings.refusal_block_seconds)),
      _http(
          FrontLimits(_settings), [this](const HttpRequest& req, HttpResponse& res) { Route(req, res); },
          [this](const std::string& path) { return MayWait(path); }) {}

GameServer::~GameServer() {
  Stop();
}

bool GameServer::Start(std::string* error) {
  return _http.Start(_settings.listen_host, _settings.listen_port, error);
}

void GameServer::Stop() {
  _http.Stop();
}

// Game requests that write wait for their group commit: on a worker. The read-only ones are answered in
// the loop when reads are local (SQLite's WAL readers never wait for a writer); a database across the
// network makes every read a round trip, so there they go to a worker too.
bool GameServer::MayWait(const std::string& path) const {
  namespace r = protocol::requests;
  if (!GameRoutes().count(path)) return false;
  bool read_only =
      path == r::CHECK_SERVER || path == r::GET_EVENT || path == r::GET_NEWS || path == r::GET_QUEST;
  return !(read_only && _settings.storage == "sqlite");
}

std::string GameServer::BaseUrl() const {
  if (!_settings.public_base_url.empty()) return _settings.public_base_url;
  const std::string& host = _settings.listen_host;
  bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(Port());
}

void GameServer::Route(const HttpRequest& req, HttpResponse& res) {
  if (GameRoutes().count(req.path)) {
    GameRequest(req, res);
    return;
  }
  if (!WebRequest(req, res)) {
    res.status = 404;
    res.Set("not found", "text/plain");
  }
  _log.Write(req.path, res.status, 0, 0, 0);
}

std::string GameServer::ClientAddress(const HttpRequest& req) const {
  if (_settings.trusted_proxies.empty()) return req.peer;
  std::string list = "," + _settings.trusted_proxies + ",";
  std::string forwarded = req.Header("X-Forwarded-For");
  if (forwarded.empty() || list.find("," + req.peer + ",") == std::string::npos) return req.peer;
  std::string last = forwarded.substr(forwarded.rfind(',') + 1);
  last.erase(0, last.find_first_not_of(' '));
  last.erase(last.find_last_not_of(' ') + 1);
  return last.empty() ? req.peer : last;
}

// Logged when failures start, not once per request of a broken disk.
void GameServer::ServerFailure(const std::string& path, const char* what) {
  if (!_failing.exchange(true))
    std::fprintf(stderr, "corvella-server: %s failed: %s (further failures unlogged until one succeeds)\n",
                 path.c_str(), what);
}

void GameServer::GameRequest(const HttpRequest& req, HttpResponse& res) {
  namespace r = protocol::requests;
  auto started = std::chrono::steady_clock::now();
  Handler handler = GameRoutes().find(req.path)->second;
  int64_t now = _clock.Now();
  bool gift = req.path == r::OPEN_GIFT || req.path == r::SEND_GIFT;
  std::string client = ClientAddress(req);
  Call call;
  protocol::Packet packet;
  if (gift) _gift_requests->Count(client, now);
  if (_refusals->Blocked(client, now) || (gift && _gift_requests->Blocked(client, now))) {
    packet = Refusal(SHUT_OUT);
  } else {
    std::optional<protocol::requests::ParsedInfo> info;
    if (auto text = protocol::SecurityNetwork::Decrypt(req.Param("info"), _settings.cipher_key))
      info = protocol::requests::ParseInfo(req.path, *text, nullptr);
    bool failed = false;
    if (!info) {
      packet = Refusal(BAD_REQUEST);
    } else if (_storage_healthy && !_storage_healthy()) {
      packet = Refusal("Server error, please try later.");
      failed = true;
    } else {
      call.info = std::move(*info);
      call.receipt = req.Param("receipt");
      call.base_url = BaseUrl();
      // A request that lost a race in the database (another process wrote the same key first) was
      // rolled back whole and runs again, and then sees what the winner wrote.
      for (int attempt = 1;; ++attempt) {
        try {
          packet = (_economy.*handler)(call);
        } catch (const StorageConflict& e) {
          if (attempt < 8) continue;
          ServerFailure(req.path, e.what());
          packet = Refusal("Server error, please try later.");
          failed = true;
        } catch (const std::exception& e) {
          // The session's destructor has rolled the transaction back; nothing of the request stays.
          ServerFailure(req.path, e.what());
          packet = Refusal("Server error, please try later.");
          failed = true;
        }
        break;
      }
    }
    if (!failed && _failing.load(std::memory_order_relaxed) && _failing.exchange(false))
      std::fprintf(stderr, "corvella-server: requests succeed again\n");
    // A failure of the server's own is not the client's refusal.
    if (packet.result == 0 && !failed) _refusals->Count(client, now);
  }
  res.Set(protocol::WritePacket(packet), "application/json");
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  _log.Write(req.path, 200, packet.result, call.user_id, ms);
}

}  // namespace server

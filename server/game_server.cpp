#include "server/game_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "protocol/requests.h"
#include "protocol/security_network.h"
#include "server/picture.h"

namespace server {
namespace {

using Handler = protocol::Packet (Economy::*)(Call&);

const std::map<std::string_view, Handler>& GameRoutes() {
  namespace r = protocol::requests;
  static const std::map<std::string_view, Handler> routes = {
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

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

nlohmann::json GraphError(const std::string& message) {
  return {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", 190}}}};
}

bool SafeName(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  return name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
         std::string::npos;
}

}  // namespace

std::string GameServer::BaseUrl(const httplib::Request& req) const {
  if (!_settings.public_base_url.empty()) return _settings.public_base_url;
  // Without a configured address, the one the client used; only a plain host[:port] is taken.
  std::string host = req.get_header_value("Host");
  if (host.empty() || host.size() > 255 ||
      host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") !=
          std::string::npos)
    host = _settings.listen_host + ":" + std::to_string(_port);
  return "http://" + host;
}

GameServer::GameServer(Settings settings, Catalogue catalogue, std::unique_ptr<Storage> storage,
                       const Clock& clock)
    : _settings(std::move(settings)),
      _catalogue(std::move(catalogue)),
      _storage(std::move(storage)),
      _clock(clock),
      _social(_settings, _clock),
      _economy(_settings, _catalogue, *_storage, _clock, _social),
      _log(_settings.access_log_path),
      _http(std::make_unique<httplib::Server>()) {}

GameServer::~GameServer() {
  Stop();
}

bool GameServer::Start(std::string* error) {
  int threads = _settings.threads;
  _http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  _http->set_keep_alive_max_count(100000);
  _http->set_tcp_nodelay(true);
  _http->set_read_timeout(30, 0);
  _http->set_payload_max_length(64 * 1024);
  Routes();
  if (_settings.listen_port == 0) {
    _port = _http->bind_to_any_port(_settings.listen_host);
  } else {
    _port = _http->bind_to_port(_settings.listen_host, _settings.listen_port) ? _settings.listen_port : -1;
  }
  if (_port <= 0) {
    *error = "cannot listen on " + _settings.listen_host + ":" + std::to_string(_settings.listen_port) +
             " (in use? try another --listen-port)";
    return false;
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  _listener = std::thread([this, ended] {
    _http->listen_after_bind();
    *ended = true;
  });
  // httplib ignores a stop() that comes before its accept loop has begun, so a stop signal right
  // after start-up would leave the server running for ever: return only once it runs.
  while (!_http->is_running() && !*ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (*ended) {
    _listener.join();
    *error = "the listener on " + _settings.listen_host + ":" + std::to_string(_port) + " stopped at start";
    return false;
  }
  return true;
}

void GameServer::Stop() {
  if (_listener.joinable()) {
    _http->stop();
    _listener.join();
  }
}

void GameServer::Routes() {
  httplib::Server& http = *_http;

  // Game paths are looked up by name before the router's pattern list, which is tried in order.
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    auto route = GameRoutes().find(req.path);
    if (route == GameRoutes().end() || req.method != "GET")
      return httplib::Server::HandlerResponse::Unhandled;
    Handler h = route->second;
    auto started = std::chrono::steady_clock::now();
    Call call;
    protocol::Packet packet;
    std::optional<std::string> text;
    std::string why;
    std::optional<protocol::requests::ParsedInfo> info;
    if (!req.has_param("info")) {
      packet = Refusal("Missing request.");
    } else if (!(text =
                     protocol::SecurityNetwork::Decrypt(req.get_param_value("info"), _settings.cipher_key))) {
      packet = Refusal("Unreadable request.");
    } else if (!(info = protocol::requests::ParseInfo(req.path, *text, &why))) {
      packet = Refusal("Malformed request.");
    } else {
      call.fields = std::move(info->fields);
      call.receipt = req.get_param_value("receipt");
      call.base_url = BaseUrl(req);
      // A request that lost a race in the database (another process wrote the same key first) was
      // rolled back whole and runs again, and then sees what the winner wrote.
      for (int attempt = 1;; ++attempt) {
        try {
          packet = (_economy.*h)(call);
        } catch (const StorageConflict& e) {
          if (attempt < 8) continue;
          std::fprintf(stderr, "corvella-server: %s failed: %s\n", req.path.c_str(), e.what());
          packet = Refusal("Server error, please try later.");
        } catch (const std::exception& e) {
          // The session's destructor has rolled the transaction back; nothing of the request stays.
          std::fprintf(stderr, "corvella-server: %s failed: %s\n", req.path.c_str(), e.what());
          packet = Refusal("Server error, please try later.");
        }
        break;
      }
    }
    // Moved in rather than copied by set_content: answers run to a kilobyte and more.
    res.body = protocol::WritePacket(packet);
    res.set_header("Content-Type", "application/json");
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    _log.Write(req.path, 200, packet.result, call.user_id, ms);
    return httplib::Server::HandlerResponse::Handled;
  });

  http.Get("/health",
           [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

  // ---- sandbox social network ----
  http.Get("/graph/login", [this](const httplib::Request&, httplib::Response& res) {
    std::string page =
        "<!doctype html><html><head><title>Sandbox login</title></head><body><h1>Log in</h1><ul>";
    for (const auto& a : _social.Accounts()) {
      page += "<li><a href=\"/graph/login/token?id=" + HtmlEscape(a.id) + "\">" + HtmlEscape(a.name) +
              "</a></li>";
    }
    res.set_content(page + "</ul></body></html>", "text/html; charset=utf-8");
  });
  http.Get("/graph/login/token", [this](const httplib::Request& req, httplib::Response& res) {
    std::string id = req.get_param_value("id");
    if (!_social.Exists(id)) {
      res.status = 404;
      res.set_content(GraphError("Unknown sandbox account.").dump(), "application/json");
      return;
    }
    nlohmann::json j = {{"access_token", _social.IssueToken(id)},
                        {"user_id", id},
                        {"name", _social.Name(id)},
                        {"expires_in", int64_t{_settings.social_token_hours} * 3600}};
    res.set_content(j.dump(), "application/json");
  });
  http.Get("/graph/me/friends", [this](const httplib::Request& req, httplib::Response& res) {
    auto id = _social.Verify(req.get_param_value("access_token"));
    if (!id) {
      res.status = 400;
      res.set_content(GraphError("Invalid access token.").dump(), "application/json");
      return;
    }
    nlohmann::json data = nlohmann::json::array();
    for (const auto& f : _social.Friends(*id)) data.push_back({{"id", f}, {"name", _social.Name(f)}});
    res.set_content(nlohmann::json{{"data", data}}.dump(), "application/json");
  });
  http.Get(
      R"(/graph/([A-Za-z0-9_.-]+)/picture)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string id = req.matches[1];
        if (!_social.Exists(id)) {
          res.status = 404;
          res.set_content(GraphError("Unknown account.").dump(), "application/json");
          return;
        }
        if (req.get_param_value("redirect") == "false") {
          std::string url = BaseUrl(req) + "/graph/" + id + "/picture?type=square";
          res.set_content(nlohmann::json{{"data", {{"url", url}, {"width", 100}, {"height", 100}}}}.dump(),
                          "application/json");
          return;
        }
        res.set_content(DrawPicture("profile:" + id, 100, 100), "image/png");
      });
  http.Get(R"(/graph/([A-Za-z0-9_.-]+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::string id = req.matches[1];
    if (!_social.Exists(id)) {
      res.status = 404;
      res.set_content(GraphError("Unknown account.").dump(), "application/json");
      return;
    }
    nlohmann::json j = {{"id", id}};
    if (req.get_param_value("fields").find("name") != std::string::npos) j["name"] = _social.Name(id);
    res.set_content(j.dump(), "application/json");
  });

  // ---- cross-promotion: "image address|link" ----
  auto cross = [this](const httplib::Request& req, httplib::Response& res) {
    std::string image = _catalogue.banner_image;
    if (!image.empty() && image[0] == '/') image = BaseUrl(req) + image;
    res.set_content(image + "|" + _catalogue.banner_link, "text/plain; charset=utf-8");
  };
  http.Get("/cross/", cross);
  http.Get("/cross", cross);

  // ---- pictures ----
  http.Get(R"(/static/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    std::string name = req.matches[1];
    if (!SafeName(name)) {
      res.status = 404;
      return;
    }
    if (!_settings.static_dir.empty()) {
      std::ifstream in(_settings.static_dir + "/" + name, std::ios::binary);
      if (in) {
        std::stringstream bytes;
        bytes << in.rdbuf();
        res.set_content(bytes.str(), name.ends_with(".png") ? "image/png" : "image/jpeg");
        return;
      }
    }
    if (!name.ends_with(".png")) {
      res.status = 404;
      return;
    }
    bool banner = name.find("banner") != std::string::npos;
    res.set_content(DrawPicture(name, banner ? 600 : 800, banner ? 300 : 450), "image/png");
  });

  // ---- policy pages ----
  auto page = [this](const char* title, const std::string& body) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
           "</title></head><body><h1>" + title + "</h1>" + body +
           "<p>Contact: " + HtmlEscape(_settings.support_email) + "</p></body></html>";
  };
  http.Get("/privacy", [page](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        page("Corvella Privacy Policy",
             "<p>Corvella keeps your game account (progress, balances, purchases) on its server, linked "
             "to your device id and, when you connect it, your social-network id. Nothing is sold or "
             "shared. Deleting the account in the game removes this data.</p>"),
        "text/html; charset=utf-8");
  });
  http.Get(R"(/info/terms/([a-z]{2}))", [page](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        page("Corvella Terms of Service",
             "<p>Corvella is a game of chance for entertainment only. Chips and coins have no cash "
             "value and cannot be exchanged for money or prizes.</p>"),
        "text/html; charset=utf-8");
  });

  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("not found", "text/plain");
  });
  // Game requests log themselves (with result and user); everything else is logged here.
  http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    if (!GameRoutes().count(req.path)) _log.Write(req.path, res.status, 0, 0, 0);
  });
}

}  // namespace server

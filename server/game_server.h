// The whole server process minus main(): the HTTP front, the game routes (decrypt, check against the
// request table, hand to Economy) and the sandbox services (social network, pictures, policy pages).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "server/access_log.h"
#include "server/address_limit.h"
#include "server/catalogue.h"
#include "server/clock.h"
#include "server/economy.h"
#include "server/http_front.h"
#include "server/picture_store.h"
#include "server/settings.h"
#include "server/social_network.h"
#include "server/storage.h"

namespace server {

class GameServer {
 public:
  // `clock` must outlive the server.
  GameServer(Settings settings, Catalogue catalogue, std::unique_ptr<Storage> storage, const Clock& clock);
  ~GameServer();

  // Binds the listen address (port 0 picks a free one) and starts answering on background threads.
  bool Start(std::string* error);
  int Port() const { return _http.Port(); }
  // Stops accepting, lets the requests in progress finish and joins the loops.
  void Stop();

  Storage& storage() { return *_storage; }
  // Asked before each game request reaches storage; false refuses it as a server failure (set before
  // Start).
  void SetStorageGuard(std::function<bool()> healthy) { _storage_healthy = std::move(healthy); }

 private:
  void Route(const HttpRequest& req, HttpResponse& res);
  // Whether handling the path may wait (then it runs on a worker, not in an event loop).
  bool MayWait(const std::string& path) const;
  void GameRequest(const HttpRequest& req, HttpResponse& res);
  // The address the per-address limits count: the peer, or for a trusted proxy the client it names.
  std::string ClientAddress(const HttpRequest& req) const;
  void ServerFailure(const std::string& path, const char* what);
  // The sandbox and static paths (web_routes.cpp); false when the path is none of them.
  bool WebRequest(const HttpRequest& req, HttpResponse& res);
  void Graph(const HttpRequest& req, HttpResponse& res);
  void StaticPicture(const std::string& name, const HttpRequest& req, HttpResponse& res);
  // Picture links are built from the configured address, else the listening one; never from the
  // request's Host, which a client (or a cache in between) may set to anything.
  std::string BaseUrl() const;

  Settings _settings;
  Catalogue _catalogue;
  std::unique_ptr<Storage> _storage;
  const Clock& _clock;
  SocialNetwork _social;
  Economy _economy;
  AccessLog _log;
  PictureStore _pictures;
  // Refused game requests per address: past the limit every game request from there is refused.
  std::unique_ptr<AddressLimit> _refusals;
  std::unique_ptr<AddressLimit> _gift_requests;
  std::function<bool()> _storage_healthy;
  std::atomic<bool> _failing{false};  // the last game request failed on the server's side
  HttpFront _http;
};

}  // namespace server

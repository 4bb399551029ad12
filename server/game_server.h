// The whole server process minus main(): the HTTP listener with its thread pool, the game routes
// (decrypt, check against the request table, hand to Economy) and the sandbox services.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/access_log.h"
#include "server/catalogue.h"
#include "server/clock.h"
#include "server/economy.h"
#include "server/settings.h"
#include "server/social_network.h"
#include "server/storage.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace server {

class GameServer {
 public:
  // `clock` must outlive the server.
  GameServer(Settings settings, Catalogue catalogue, std::unique_ptr<Storage> storage, const Clock& clock);
  ~GameServer();

  // Binds the listen address (port 0 picks a free one) and starts answering on a background thread.
  bool Start(std::string* error);
  int Port() const { return _port; }
  // Stops accepting, lets the requests in progress finish and joins the listener.
  void Stop();

  Storage& storage() { return *_storage; }

 private:
  void Routes();
  std::string BaseUrl(const httplib::Request& req) const;

  Settings _settings;
  Catalogue _catalogue;
  std::unique_ptr<Storage> _storage;
  const Clock& _clock;
  SocialNetwork _social;
  Economy _economy;
  AccessLog _log;
  std::unique_ptr<httplib::Server> _http;
  std::thread _listener;
  int _port = 0;
};

}  // namespace server

// An in-process game server on an ephemeral loopback port with a manual clock and a fresh database,
// and a client that sends requests the way the game does (fields joined, encrypted, URL-escaped).
// The database is a SQLite file, or, when CORVELLA_TEST_POSTGRES is set, a schema of its own in a
// PostgreSQL cluster: the one the ctest fixture started (the variable names the file it wrote) or, set
// to anything else, one this process starts.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "postgres_cluster.h"
#include "protocol/records.h"
#include "protocol/security_network.h"
#include "server/game_server.h"
#include "server/sqlite_storage.h"
#include "server/store_receipts.h"

namespace server_test {

inline std::string RepoDir() {
  return CORVELLA_REPO_DIR;
}

inline server::Settings DevSettings() {
  server::Settings s;
  std::string error;
  EXPECT_TRUE(s.LoadFile(RepoDir() + "/server/dev-settings.json", &error)) << error;
  s.catalogue_path = RepoDir() + "/server/catalogue.json";
  s.listen_port = 0;
  s.threads = 4;
  s.access_log_path = "off";
  return s;
}

// The sandbox store's development key: tests play the store that signs receipts.
inline server::StoreReceiptSigner DevStoreSigner() {
  std::string error;
  auto signer = server::StoreReceiptSigner::FromFile(RepoDir() + "/sandbox/dev-store.json", &error);
  EXPECT_TRUE(signer) << error;
  return signer ? std::move(*signer) : server::StoreReceiptSigner("");
}

inline std::string TempDir() {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() /
             ("corvella-server-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

inline bool PostgresMode() {
  return std::getenv("CORVELLA_TEST_POSTGRES") != nullptr;
}

// The connection string of the test cluster, or empty with `why` when PostgreSQL cannot run here.
inline std::string PostgresBaseUrl(std::string* why) {
  static std::string url, failure;
  static std::unique_ptr<e2e_test::PostgresCluster> own;
  static bool looked = false;
  if (!looked) {
    looked = true;
    const char* file = std::getenv("CORVELLA_TEST_POSTGRES");
    std::ifstream fixture(file ? file : "");
    if (fixture) {
      std::getline(fixture, url);
      if (url.rfind("unavailable: ", 0) == 0) failure = url.substr(13), url.clear();
    } else {
      own = std::make_unique<e2e_test::PostgresCluster>();
      if (own->Start(&failure)) url = own->Url();
    }
  }
  *why = failure;
  return url;
}

// Runs one statement on PostgreSQL; the first value of the first row as a number (NULL: 0), or -1.
inline int64_t PostgresScalar(const std::string& url, const std::string& sql) {
  PGconn* c = PQconnectdb(url.c_str());
  int64_t v = -1;
  PQsetNoticeProcessor(
      c, [](void*, const char*) {}, nullptr);  // "drop cascades to ..."
  if (PQstatus(c) == CONNECTION_OK) {
    PGresult* r = PQexec(c, sql.c_str());
    auto status = PQresultStatus(r);
    if (status == PGRES_COMMAND_OK) v = 0;
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
      v = PQgetisnull(r, 0, 0) ? 0 : std::strtoll(PQgetvalue(r, 0, 0), nullptr, 10);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQresultErrorMessage(r);
    PQclear(r);
  } else {
    ADD_FAILURE() << "cannot connect to the test cluster: " << PQerrorMessage(c);
  }
  PQfinish(c);
  return v;
}

inline void SkipWithoutPostgres(const std::string& why) {
  GTEST_SKIP() << "PostgreSQL cannot run here (" << why << ")";
}

// One game request on `http` as the game sends it; `ok` is false when no readable answer came back.
inline protocol::Packet Send(httplib::Client& http, const std::string& key, const std::string& path,
                             const std::vector<std::string>& fields, const std::string& receipt, bool* ok) {
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "::" : "") + fields[i];
  std::string query =
      path + "?info=" + httplib::detail::encode_query_param(*protocol::SecurityNetwork::Encrypt(text, key));
  if (!receipt.empty()) query += "&receipt=" + httplib::detail::encode_query_param(receipt);
  auto res = http.Get(query.c_str());
  *ok = res && res->status == 200;
  if (!*ok) return {};
  auto p = protocol::ParsePacket(res->body);
  *ok = p.has_value();
  return p ? *p : protocol::Packet{};
}

// 2027-01-10 12:00:00 UTC: a fixed, mid-day start.
inline constexpr int64_t START_TIME = 1799582400;

class TestServer {
 public:
  explicit TestServer(server::Settings settings = DevSettings()) : clock(START_TIME), _dir(TempDir()) {
    settings.database_path = _dir + "/game.db";
    db_path = settings.database_path;
    if (PostgresMode()) {
      std::string why, base = PostgresBaseUrl(&why);
      if (base.empty()) {
        SkipWithoutPostgres(why);  // the test body does not run; the SQLite server below stands in
      } else {
        std::random_device rd;
        _schema = "t" + std::to_string(rd()) + std::to_string(rd());
        _base_url = base;
        PostgresScalar(base, "CREATE SCHEMA " + _schema);
        settings.storage = "postgres";
        settings.postgres_url = base + " options='-csearch_path=" + _schema + "'";
        settings.postgres_connections = 8;
        postgres_url = settings.postgres_url;
      }
    }
    key = settings.cipher_key;
    receipts = std::make_unique<server::StoreReceiptSigner>(DevStoreSigner());
    std::string error;
    auto catalogue = server::Catalogue::Load(settings.catalogue_path, &error);
    EXPECT_TRUE(catalogue) << error;
    this->catalogue = *catalogue;
    auto storage = server::OpenStorage(settings, &error);
    EXPECT_TRUE(storage) << error;
    _server = std::make_unique<server::GameServer>(settings, *catalogue, std::move(storage), clock);
    EXPECT_TRUE(_server->Start(&error)) << error;
    _client = std::make_unique<httplib::Client>("127.0.0.1", _server->Port());
    _client->set_keep_alive(true);
    _client->set_tcp_nodelay(true);
  }
  ~TestServer() {
    _client.reset();
    _session.reset();
    _server.reset();
    if (!_schema.empty()) PostgresScalar(_base_url, "DROP SCHEMA " + _schema + " CASCADE");
    std::filesystem::remove_all(_dir);
  }

  // Sends the fields as the game does and parses the answer; fails the test on a non-200 answer.
  protocol::Packet Send(const std::string& path, const std::vector<std::string>& fields,
                        const std::string& receipt = "") {
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i) text += (i ? "::" : "") + fields[i];
    auto info = protocol::SecurityNetwork::Encrypt(text, key);
    EXPECT_TRUE(info);
    std::string query = path + "?info=" + httplib::detail::encode_query_param(*info);
    if (!receipt.empty()) query += "&receipt=" + httplib::detail::encode_query_param(receipt);
    return Parse(Get(query));
  }
  // A connection of its own, for requests sent from several threads at once.
  class Client {
   public:
    explicit Client(TestServer& server) : _server(server), _http("127.0.0.1", server._server->Port()) {}
    protocol::Packet Send(const std::string& path, const std::vector<std::string>& fields) {
      std::string text;
      for (size_t i = 0; i < fields.size(); ++i) text += (i ? "::" : "") + fields[i];
      auto info = protocol::SecurityNetwork::Encrypt(text, _server.key);
      auto res = _http.Get((path + "?info=" + httplib::detail::encode_query_param(*info)).c_str());
      if (!res || res->status != 200) return {};
      return protocol::ParsePacket(res->body).value_or(protocol::Packet{});
    }

   private:
    TestServer& _server;
    httplib::Client _http;
  };

  int Port() const { return _server->Port(); }
  // Picture links are built from the listening address (no public address is set).
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(_server->Port()); }
  httplib::Result Get(const std::string& path_and_query) { return _client->Get(path_and_query.c_str()); }
  protocol::Packet Parse(const httplib::Result& res) {
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200) << res->body;
    std::string error;
    auto packet = protocol::ParsePacket(res->body, &error);
    EXPECT_TRUE(packet) << error << ": " << res->body;
    return packet ? *packet : protocol::Packet{};
  }

  // Storage as the server sees it, for checking that refusals changed nothing.
  server::Account Account(int32_t user_id) {
    auto session = _server->storage().OpenSession();
    auto a = session->FindAccount(user_id);
    EXPECT_TRUE(a) << "no account " << user_id;
    return a ? *a : server::Account{};
  }
  server::StorageSession& Session() {
    _session = _server->storage().OpenSession();
    return *_session;
  }
  void CloseSession() { _session.reset(); }

  int64_t Scalar(const std::string& sql) {
    if (!postgres_url.empty()) return PostgresScalar(postgres_url, sql);
    sqlite3* db = nullptr;
    sqlite3_open(db_path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    int64_t v = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
  }

  // A guest account for `device`; returns its account record.
  protocol::UserData Guest(const std::string& device) {
    auto p = Send("/login/loginUser", {device, "Pixel", "Android OS 14 ", "en", "com.quenvale.corvella",
                                       "1.1.1", "", "", "GUEST", ""});
    EXPECT_EQ(p.result, 1) << p.message.value_or("");
    return p.user_packet.value_or(protocol::UserData{});
  }
  std::string SocialToken(const std::string& id) {
    auto res = Get("/graph/login/token?id=" + id);
    EXPECT_TRUE(res && res->status == 200);
    return nlohmann::json::parse(res->body)["access_token"].get<std::string>();
  }
  protocol::Packet FacebookLogin(const std::string& device, const std::string& id,
                                 const std::string& user_id = "") {
    return Send("/login/loginUser", {device, "Pixel", "Android OS 14 ", "en", "com.quenvale.corvella",
                                     "1.1.1", id, SocialToken(id), "FB", user_id});
  }

  server::ManualClock clock;
  server::Catalogue catalogue;
  std::string db_path;
  std::string postgres_url;  // set when the server runs on PostgreSQL
  std::string key;
  std::unique_ptr<server::StoreReceiptSigner> receipts;

 private:
  std::string _dir;
  std::string _schema, _base_url;  // PostgreSQL: this server's schema and the cluster
  std::unique_ptr<server::GameServer> _server;
  std::unique_ptr<httplib::Client> _client;
  std::unique_ptr<server::StorageSession> _session;
};

inline std::string S(int64_t v) {
  return std::to_string(v);
}

}  // namespace server_test

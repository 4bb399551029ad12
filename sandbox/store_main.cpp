// corvella-store: the sandbox store as a small process on loopback. The game talks to it the way a
// phone's game talks to its store; it signs receipts with the store's private key, which only it
// holds (the game server checks them with the public key).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <httplib.h>

#include "sandbox/store_service.h"

namespace {

// The defaults named here are set elsewhere: host, port and the two file names at the top of main,
// the others in StoreOptions. Text and values have to be changed together, as do the routes listed
// here and those registered in main.
const char* const USAGE =
    "usage: corvella-store [--listen-host H] [--listen-port N] [--catalogue FILE] [--key FILE]\n"
    "                      [--state FILE] [--locale L] [--defer-seconds S]\n\n"
    "The sandbox store the game buys from.\n"
    "  --listen-host H      address to listen on (default 127.0.0.1; loopback only)\n"
    "  --listen-port N      port; 0 picks a free one (default 8610); the port is printed\n"
    "  --catalogue FILE     the game's catalogue, for the product ids and prices\n"
    "                       (default server/catalogue.json)\n"
    "  --key FILE           the store's signing key (default sandbox/dev-store.json)\n"
    "  --state FILE         unfinished and deferred purchases kept here (default: none kept)\n"
    "  --locale L           price format: en_US, en_GB, de_DE, fr_FR (default en_US)\n"
    "  --defer-seconds S    a deferred purchase completes after S seconds (default 10)\n\n"
    "Routes (GET, JSON answers): /store/products, /store/purchase?buyer=B&product=P&outcome=buy|fail|defer,\n"
    "/store/transactions?buyer=B, /store/finish?buyer=B&transaction=T, /store/approve?transaction=T.\n";

}  // namespace

// Reads the options, loads signing key and products, registers the routes, and only then binds the
// port and serves. Returns 0 after help or an orderly end, 2 when the options or the files they
// name cannot be used, and 1 when the port cannot be bound or serving fails.
int main(int argc, char** argv) {
  std::string host = "127.0.0.1", catalogue = "server/catalogue.json", key = "sandbox/dev-store.json";
  int port = 8610;
  sandbox::StoreOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(USAGE, stdout);
      return 0;
    }
    // Every option except help takes a value, so the loop consumes arguments in pairs. The missing
    // value is noticed before the name is looked at: an unknown option in last place is reported
    // as needing a value. If an option is repeated, the last one counts.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "corvella-store: '%s' needs a value (corvella-store --help lists the options)\n",
                   a.c_str());
      return 2;
    }
    std::string v = argv[++i];
    if (a == "--listen-host")
      host = v;
    else if (a == "--listen-port")
      port = std::atoi(v.c_str());
    else if (a == "--catalogue")
      catalogue = v;
    else if (a == "--key")
      key = v;
    else if (a == "--state")
      options.state_path = v;
    else if (a == "--locale")
      options.locale = v;
    else if (a == "--defer-seconds")
      options.defer_seconds = std::atoll(v.c_str());
    else {
      std::fprintf(stderr, "corvella-store: unknown option '%s' (corvella-store --help lists the options)\n",
                   a.c_str());
      return 2;
    }
  }
  if (host != "127.0.0.1" && host != "::1" && host != "localhost") {
    std::fprintf(stderr, "corvella-store: --listen-host must be a loopback address, not \"%s\"\n",
                 host.c_str());
    return 2;
  }
  std::string error;
  auto signer = server::StoreReceiptSigner::FromFile(key, &error);
  if (!signer) {
    std::fprintf(stderr, "corvella-store: %s\n", error.c_str());
    return 2;
  }
  auto products = sandbox::StoreService::ProductsOf(catalogue, &error);
  // An empty list means either that the catalogue could not be loaded or that it holds nothing
  // sold for money. In the second case the load itself has not failed, so the message may end
  // without a cause.
  if (products.empty()) {
    std::fprintf(stderr, "corvella-store: no products from %s: %s\n", catalogue.c_str(), error.c_str());
    return 2;
  }
  // Products and signer are moved in and must not be used here afterwards. The clock returns whole
  // seconds of Unix time, the unit in which the service stores due times.
  sandbox::StoreService store(std::move(products), std::move(*signer), options, [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  });

  // Declared after the store, which its handlers use by reference. The server may run handlers on
  // several threads at once; the service does its own locking, so none is needed here.
  httplib::Server http;
  auto answer = [](httplib::Response& res, const nlohmann::json& j) {
    res.set_content(j.dump(), "application/json");
  };
  http.Get("/store/products",
           [&](const httplib::Request&, httplib::Response& res) { answer(res, store.Products()); });
  http.Get("/store/purchase", [&](const httplib::Request& req, httplib::Response& res) {
    // Only a missing outcome means "buy"; an empty one is passed on and fails as Unknown. A
    // missing buyer or product arrives as an empty text and is answered with ProductUnavailable.
    answer(res, store.Purchase(req.get_param_value("buyer"), req.get_param_value("product"),
                               req.has_param("outcome") ? req.get_param_value("outcome") : "buy"));
  });
  http.Get("/store/transactions", [&](const httplib::Request& req, httplib::Response& res) {
    answer(res, store.Unfinished(req.get_param_value("buyer")));
  });
  http.Get("/store/finish", [&](const httplib::Request& req, httplib::Response& res) {
    answer(res, store.Finish(req.get_param_value("buyer"), req.get_param_value("transaction")));
  });
  http.Get("/store/approve", [&](const httplib::Request& req, httplib::Response& res) {
    answer(res, store.Approve(req.get_param_value("transaction")));
  });
  // The two bind calls report differently, one with the chosen port and the other with a bool.
  // Both become a port number here, or a value that is not positive on failure.
  int bound = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
  if (bound <= 0) {
    std::fprintf(stderr, "corvella-store: cannot listen on %s:%d\n", host.c_str(), port);
    return 1;
  }
  // Printed after binding, so with port 0 a caller can read the real port from this line. The
  // flush is needed because output to a pipe is buffered and the next call blocks for as long as
  // the server runs.
  std::printf("corvella-store: listening on %s:%d\n", host.c_str(), bound);
  std::fflush(stdout);
  return http.listen_after_bind() ? 0 : 1;
}

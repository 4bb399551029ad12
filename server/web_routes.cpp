// The paths beside the game: the sandbox social network, cross-promotion, pictures, policy pages.
#include <cctype>

#include <nlohmann/json.hpp>

#include "server/game_server.h"

namespace server {
namespace {

// Escapes one character at a time, so an ampersand it has just written is never escaped again:
// "a<b" gives "a&lt;b", not "a&amp;lt;b". Quotes are covered because the login page puts account
// ids inside a double-quoted href.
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

// Only the message varies; type and code are the same for every failure. The HTTP status is not
// part of this, so each caller sets its own before sending the body.
nlohmann::json GraphError(const std::string& message) {
  return {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", 190}}}};
}

// Title and body go in as raw markup and only the email is escaped, so callers must pass HTML that
// is ready to send.
std::string Page(const std::string& title, const std::string& body, const std::string& email) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body><h1>" +
         title + "</h1>" + body + "<p>Contact: " + HtmlEscape(email) + "</p></body></html>";
}

// Accepts 1 to 100 characters from a fixed set without a slash, so "42" passes while an empty id
// or "42/likes" is refused before the account lookup.
bool IsGraphId(const std::string& id) {
  return !id.empty() && id.size() <= 100 &&
         id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_.-") ==
             std::string::npos;
}

// Both headers are set before the ETag comparison so that a 304 carries them too. The comparison
// is exact: a header listing several tags does not match and gets the full picture. The body is
// handed over as a pointer to the store's bytes, so the picture must stay in place for as long as
// the response uses it.
void SendPicture(const PictureStore::Picture& picture, const HttpRequest& req, HttpResponse& res) {
  res.headers.emplace_back("Cache-Control", "public, max-age=86400");
  res.headers.emplace_back("ETag", picture.etag);
  res.content_type = picture.type;
  if (req.Header("If-None-Match") == picture.etag) {
    res.status = 304;
    return;
  }
  res.shared_body = &picture.bytes;
}

}  // namespace

// Returns false with the response untouched when no path matches, so the caller can try something
// else. True means the request was answered, which includes the 404 and 400 answers set by the
// handlers.
bool GameServer::WebRequest(const HttpRequest& req, HttpResponse& res) {
  const std::string& path = req.path;
  if (path == "/health") {
    res.Set("ok", "text/plain");
  } else if (path == "/cross" || path == "/cross/") {
    std::string image = _catalogue.banner_image;
    // A banner path on this server, such as "/static/b.png", becomes a full URL; other values pass
    // unchanged. An empty image stays empty, and the answer then starts with "|".
    if (!image.empty() && image[0] == '/') image = BaseUrl() + image;
    res.Set(image + "|" + _catalogue.banner_link, "text/plain; charset=utf-8");
  } else if (path.rfind("/static/", 0) == 0) {
    // "/static/" is 8 characters long, so what remains is the bare picture name.
    StaticPicture(path.substr(8), req, res);
  } else if (path.rfind("/graph/", 0) == 0) {
    Graph(req, res);
  } else if (path == "/privacy") {
    res.Set(Page("Corvella Privacy Policy",
                 "<p>Corvella keeps your game account (progress, balances, purchases) on its server, linked "
                 "to your device id and, when you connect it, your social-network id. Nothing is sold or "
                 "shared. Deleting the account in the game removes this data.</p>",
                 _settings.support_email),
            "text/html; charset=utf-8");
  } else if (path.size() == 14 && path.rfind("/info/terms/", 0) == 0 &&
             std::islower(static_cast<unsigned char>(path[12])) &&
             std::islower(static_cast<unsigned char>(path[13]))) {
    // The prefix "/info/terms/" has 12 characters and two lowercase letters must follow, as in
    // "/info/terms/en". The letters do not alter the text.
    res.Set(Page("Corvella Terms of Service",
                 "<p>Corvella is a game of chance for entertainment only. Chips and coins have no cash "
                 "value and cannot be exchanged for money or prizes.</p>",
                 _settings.support_email),
            "text/html; charset=utf-8");
  } else {
    return false;
  }
  return true;
}

void GameServer::StaticPicture(const std::string& name, const HttpRequest& req, HttpResponse& res) {
  // The name is checked before the store is asked for it; a refused name and an unknown one both
  // end as null and get the same 404.
  const PictureStore::Picture* picture = PictureStore::SafeName(name) ? _pictures.Static(name) : nullptr;
  if (!picture) {
    res.status = 404;
    res.Set("not found", "text/plain");
    return;
  }
  SendPicture(*picture, req, res);
}

// Strips the 7 characters of "/graph/" and tests the fixed routes first; whatever is left is read
// as an account id, optionally followed by "/picture". An account whose id is "login" would
// therefore be hidden by the login page.
void GameServer::Graph(const HttpRequest& req, HttpResponse& res) {
  std::string rest = req.path.substr(7);
  if (rest == "login") {
    std::string page =
        "<!doctype html><html><head><title>Sandbox login</title></head><body><h1>Log in</h1><ul>";
    for (const auto& a : _social.Accounts()) {
      page += "<li><a href=\"/graph/login/token?id=" + HtmlEscape(a.id) + "\">" + HtmlEscape(a.name) +
              "</a></li>";
    }
    res.Set(page + "</ul></body></html>", "text/html; charset=utf-8");
    return;
  }
  if (rest == "login/accounts") {  // the same list for the client's login sheet
    nlohmann::json data = nlohmann::json::array();
    for (const auto& a : _social.Accounts()) data.push_back({{"id", a.id}, {"name", a.name}});
    res.Set(nlohmann::json{{"data", data}}.dump(), "application/json");
    return;
  }
  if (rest == "login/token") {
    const std::string& id = req.Param("id");
    if (!_social.Exists(id)) {
      res.status = 404;
      res.Set(GraphError("Unknown sandbox account.").dump(), "application/json");
      return;
    }
    // The hours are widened to 64 bits before the multiplication, so a large setting does not
    // overflow an int; 24 hours gives 86400 seconds.
    nlohmann::json j = {{"access_token", _social.IssueToken(id)},
                        {"user_id", id},
                        {"name", _social.Name(id)},
                        {"expires_in", int64_t{_settings.social_token_hours} * 3600}};
    res.Set(j.dump(), "application/json");
    return;
  }
  if (rest == "me/friends") {
    // The friends list belongs to whichever account the token verifies to; the request cannot name
    // another one.
    auto id = _social.Verify(req.Param("access_token"));
    if (!id) {
      res.status = 400;
      res.Set(GraphError("Invalid access token.").dump(), "application/json");
      return;
    }
    nlohmann::json data = nlohmann::json::array();
    for (const auto& f : _social.Friends(*id)) data.push_back({{"id", f}, {"name", _social.Name(f)}});
    res.Set(nlohmann::json{{"data", data}}.dump(), "application/json");
    return;
  }
  // "/picture" is 8 characters, so "42/picture" leaves "42". A bare "/picture" leaves an empty id,
  // which the next check refuses.
  bool picture = rest.ends_with("/picture");
  std::string id = picture ? rest.substr(0, rest.size() - 8) : rest;
  if (!IsGraphId(id) || !_social.Exists(id)) {
    res.status = 404;
    res.Set(GraphError("Unknown account.").dump(), "application/json");
    return;
  }
  if (!picture) {
    nlohmann::json j = {{"id", id}};
    // The name is added only on request, by a substring search, so "id,name" and "name" both work.
    if (req.Param("fields").find("name") != std::string::npos) j["name"] = _social.Name(id);
    res.Set(j.dump(), "application/json");
    return;
  }
  // With redirect=false the caller gets a JSON description whose URL leads back to this route
  // without that parameter, so following it fetches the picture itself.
  if (req.Param("redirect") == "false") {
    std::string url = BaseUrl() + "/graph/" + id + "/picture?type=square";
    res.Set(nlohmann::json{{"data", {{"url", url}, {"width", 100}, {"height", 100}}}}.dump(),
            "application/json");
    return;
  }
  if (const PictureStore::Picture* p = _pictures.Profile(id)) {
    SendPicture(*p, req, res);
  } else {
    res.status = 404;
    res.Set(GraphError("Unknown account.").dump(), "application/json");
  }
}

}  // namespace server

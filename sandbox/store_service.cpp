/*
 * Keeps the sandbox store's purchases from sale to finish. Purchase opens a transaction in _open,
 * either signed at once or deferred with a due time; a deferred one is signed when Approve names
 * it or when Unfinished finds it due, and Finish removes it. In completes_at a positive value
 * means still waiting and 0 means completed. The calls that use _open or _serial take _mutex and
 * save after a change, while the helpers they call rely on that lock and take none themselves.
 */
#include "sandbox/store_service.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "server/catalogue.h"

namespace sandbox {

StoreService::StoreService(std::vector<StoreProduct> products, server::StoreReceiptSigner signer,
                           StoreOptions options, Now now)
    : _products(std::move(products)),
      _signer(std::move(signer)),
      _options(std::move(options)),
      _now(std::move(now)) {
  Load();
}

std::vector<StoreProduct> StoreService::ProductsOf(const std::string& catalogue_path, std::string* error) {
  auto catalogue = server::Catalogue::Load(catalogue_path, error);
  if (!catalogue) return {};
  std::vector<StoreProduct> out;
  for (const auto& p : catalogue->products) {
    // Type 1 is titled as chips below and type 2 as coins.
    if (p.data.type != 1 && p.data.type != 2) continue;  // power-ups and keys are bought with coins
    std::string price = p.data.price.value_or("");
    // Skips a currency sign in front: in "$4.99" the first digit is at position 1 and atof reads
    // 4.99. A missing price, or one without digits, becomes 0.
    size_t digit = price.find_first_of("0123456789");
    double amount = digit == std::string::npos ? 0 : std::atof(price.c_str() + digit);
    out.push_back(
        {p.store_id, std::to_string(p.data.quantity) + (p.data.type == 1 ? " Chips" : " Coins"), amount});
  }
  for (const auto& e : catalogue->event_products) out.push_back({e.store_id, "Special Offer", e.price});
  return out;
}

// Changes only the notation and does not convert the amount: 4.99 becomes "4,99 €" for de_DE and
// fr_FR, "£4.99" for en_GB, and "$4.99" for any other locale, including an unknown one.
std::string StoreService::FormatPrice(double amount, const std::string& locale) {
  char number[32];
  std::snprintf(number, sizeof number, "%.2f", amount);
  std::string text = number;
  if (locale == "de_DE" || locale == "fr_FR") {
    for (char& c : text)
      if (c == '.') c = ',';
    return text + " \u20ac";
  }
  if (locale == "en_GB") return "\u00a3" + text;
  return "$" + text;
}

// Takes no lock, because _products is not changed after construction.
nlohmann::json StoreService::Products() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : _products)
    list.push_back({{"id", p.id}, {"title", p.title}, {"price", FormatPrice(p.amount, _options.locale)}});
  return {{"products", list}};
}

// The part of a transaction the game gets to see. Save adds buyer and completes_at on top for the
// state file, and Load reads the same names back.
nlohmann::json StoreService::ToJson(const StoreTransaction& t) {
  return {{"transaction_id", t.id},
          {"product_id", t.product_id},
          {"purchase_time", t.purchase_time},
          {"receipt", t.receipt}};
}

std::string StoreService::NowText() const {
  std::time_t now = static_cast<std::time_t>(_now());
  std::tm tm{};
  // UTC, so the text does not depend on the machine's time zone.
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// The purchase time is part of what gets signed, so it must be set before Sign is called. For a
// deferred purchase it is the time of completion, not of the order.
void StoreService::Complete(StoreTransaction& t) {
  t.completes_at = 0;
  t.purchase_time = NowText();
  t.receipt = _signer.Sign({t.product_id, t.id, t.purchase_time});
}

// Called with _mutex held. A purchase due at second 1003 completes as soon as the clock shows
// 1003. No timer runs, so a due purchase waits until someone asks for the unfinished ones.
void StoreService::CompleteDue() {
  for (auto& [id, t] : _open)
    if (t.completes_at > 0 && t.completes_at <= _now()) Complete(t);
}

nlohmann::json StoreService::Purchase(const std::string& buyer, const std::string& product_id,
                                      const std::string& outcome) {
  std::lock_guard lock(_mutex);
  bool known = false;
  for (const auto& p : _products) known = known || p.id == product_id;
  // The refusals up to the outcome check come before an id is drawn, so they leave _serial, _open
  // and the state file as they were.
  if (buyer.empty() || !known) return {{"state", "failed"}, {"reason", "ProductUnavailable"}};
  if (outcome == "fail") return {{"state", "failed"}, {"reason", "PaymentDeclined"}};
  if (outcome != "buy" && outcome != "defer") return {{"state", "failed"}, {"reason", "Unknown"}};
  // Ids that stay unique across restarts of the store, also when its state file is new.
  static std::mt19937_64 random{std::random_device{}()};
  char id[48];
  // Serial number 7 with the random value 0xab gives "SBX-7-0000ab". Even the longest serial
  // number stays well within the 48 characters.
  std::snprintf(id, sizeof id, "SBX-%lld-%06llx", static_cast<long long>(++_serial),
                static_cast<unsigned long long>(random() & 0xffffff));
  StoreTransaction t{id, buyer, product_id, {}, {}, 0};
  if (outcome == "defer") {
    // At least one second ahead, also when the option is zero or negative. With a clock of
    // 1800000000 and a delay of 3 the due time is 1800000003.
    t.completes_at = _now() + std::max<int64_t>(1, _options.defer_seconds);
    _open[t.id] = t;
    Save();
    return {{"state", "deferred"}, {"transaction_id", t.id}};
  }
  Complete(t);
  // An empty receipt means that signing failed. The purchase is not recorded then, though its
  // serial number stays used up.
  if (t.receipt.empty()) return {{"state", "failed"}, {"reason", "SignatureUnavailable"}};
  _open[t.id] = t;
  Save();
  return {{"state", "purchased"}, {"transaction", ToJson(t)}};
}

nlohmann::json StoreService::Unfinished(const std::string& buyer) {
  std::lock_guard lock(_mutex);
  // Runs before the list is built, so purchases that have just come due are already in this
  // answer.
  CompleteDue();
  Save();
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [id, t] : _open)
    if (t.buyer == buyer && t.completes_at == 0) list.push_back(ToJson(t));
  return {{"transactions", list}};
}

nlohmann::json StoreService::Finish(const std::string& buyer, const std::string& transaction_id) {
  std::lock_guard lock(_mutex);
  auto it = _open.find(transaction_id);
  // Only the buyer's own completed purchase can be finished. An unknown id, a purchase still
  // waiting, or a second call for the same id gives false and changes nothing.
  bool finished = it != _open.end() && it->second.buyer == buyer && it->second.completes_at == 0;
  if (finished) {
    _open.erase(it);
    Save();
  }
  return {{"finished", finished}};
}

// Completes a deferred purchase ahead of its due time, whoever the buyer is. False if the id is
// unknown or the purchase is already complete.
nlohmann::json StoreService::Approve(const std::string& transaction_id) {
  std::lock_guard lock(_mutex);
  auto it = _open.find(transaction_id);
  bool approved = it != _open.end() && it->second.completes_at > 0;
  if (approved) {
    Complete(it->second);
    Save();
  }
  return {{"approved", approved}};
}

void StoreService::Load() {
  if (_options.state_path.empty()) return;
  std::ifstream in(_options.state_path);
  if (!in) return;
  // With exceptions turned off, broken JSON gives a discarded value that is not an object, so the
  // store starts with nothing open instead of failing.
  nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
  if (!j.is_object()) return;
  _serial = j.value("serial", int64_t{0});
  for (const auto& t : j.value("open", nlohmann::json::array())) {
    if (!t.is_object()) continue;
    StoreTransaction s{t.value("transaction_id", ""), t.value("buyer", ""),
                       t.value("product_id", ""),     t.value("purchase_time", ""),
                       t.value("receipt", ""),        t.value("completes_at", int64_t{0})};
    // An entry without an id is dropped. Due times are absolute, so a purchase that came due while
    // the store was not running completes at the next call of Unfinished.
    if (!s.id.empty()) _open[s.id] = s;
  }
}

void StoreService::Save() const {
  if (_options.state_path.empty()) return;
  nlohmann::json open = nlohmann::json::array();
  for (const auto& [id, t] : _open) {
    nlohmann::json j = ToJson(t);
    j["buyer"] = t.buyer;
    j["completes_at"] = t.completes_at;
    open.push_back(j);
  }
  // Written aside and renamed, so a store killed while writing keeps its last whole state.
  auto temp = _options.state_path;
  temp += ".new";
  {
    // The inner scope closes the file before the rename below, so its buffered content has been
    // handed over by then. The temporary name differs only by its suffix and so lies in the same
    // directory, which lets the rename replace the old state in one step.
    std::ofstream out(temp, std::ios::trunc);
    out << nlohmann::json{{"serial", _serial}, {"open", open}}.dump(1);
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(temp, _options.state_path, ec);
}

}  // namespace sandbox

// Purchases (coins for power-ups and keys; store receipts for chips and coins) and gifts between friends.
#include <algorithm>
#include <set>

#include "server/economy.h"

namespace server {

namespace rq = protocol::requests;

protocol::Packet Economy::SetItemPurchase(Call& call) {
  const ProductRule* product =
      _catalogue.ProductByStoreId(call.Text(rq::set_item_purchase::STORE_PRODUCT_ID));
  if (!product || (product->data.type != 3 && product->data.type != 4)) return Refusal("Unknown item.");
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  if (a->coin < product->data.coin) return Refusal("Not enough coins.");
  if (product->data.type == 3) {
    for (int i = 0; i < POWERUP_KINDS; ++i) a->powerups[i] += product->powerups[i];
    Change(*s, *a, "item purchase", 0, -product->data.coin, 0);
  } else {
    Change(*s, *a, "item purchase", 0, -product->data.coin, product->data.quantity);
  }
  s->UpdateAccount(*a);
  s->Commit();
  return UserAnswer(*a);
}

protocol::Packet Economy::SetIAPurchase(Call& call) {
  const std::string& store_id = call.Text(rq::set_ia_purchase::STORE_PRODUCT_ID);
  const std::string& transaction = call.Text(rq::set_ia_purchase::TRANSACTION_ID);
  auto receipt = _receipts.Verify(call.receipt);
  if (!receipt) return Refusal("The receipt could not be verified.");
  if (receipt->product_id != store_id || receipt->transaction_id != transaction)
    return Refusal("The receipt does not match the purchase.");
  int64_t chip = 0, coin = 0;
  if (const ProductRule* product = _catalogue.ProductByStoreId(store_id)) {
    int64_t amount = int64_t{product->data.quantity} * (100 + product->data.bonus_rate) / 100;
    if (product->data.type == 1)
      chip = amount;
    else if (product->data.type == 2)
      coin = amount;
    else
      return Refusal("Unknown product.");
  } else if (const EventProductRule* offer = _catalogue.EventProductByStoreId(store_id)) {
    chip = offer->chip;
    coin = offer->coin;
  } else {
    return Refusal("Unknown product.");
  }
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = Caller(*s, call);
  if (!a) return Refusal("Unknown user.");
  // A transaction is credited once; a replay by its buyer (a retry after a lost answer) succeeds
  // without credit, and another account cannot claim it.
  int32_t owner = s->PurchaseOwner(transaction);
  if (owner != 0 && owner != a->user_id) return Refusal("The purchase belongs to another account.");
  if (owner == 0) {
    s->RecordPurchase(transaction, a->user_id, store_id, _clock.Now());
    Change(*s, *a, "store purchase", chip, coin, 0);
    s->UpdateAccount(*a);
  }
  s->Commit();
  return UserAnswer(*a);
}

protocol::Packet Economy::SendGift(Call& call) {
  const std::string& from = call.Text(rq::send_gift::FACEBOOK_ID);
  if (from.empty()) return Refusal("Not connected to Facebook.");
  std::vector<std::string> to = call.info.Texts(rq::send_gift::RECIPIENTS);
  if (to.empty() || to.size() > 200) return Refusal("No recipient.");
  if (std::set<std::string>(to.begin(), to.end()).size() != to.size())
    return Refusal("A recipient is listed twice.");
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = s->FindBySocial(from);
  if (!LoggedInLately(a)) return Refusal("Please log in again.");
  call.user_id = a->user_id;
  auto friends = _social.Friends(a->facebook_id);
  int64_t now = _clock.Now(), day = UtcDay(now);
  std::vector<Account> recipients;
  for (const auto& id : to) {
    if (std::find(friends.begin(), friends.end(), id) == friends.end()) return Refusal("Not a friend.");
    auto r = s->FindBySocial(id);
    if (!r) return Refusal("That friend does not play yet.");
    if (s->GiftSent(a->user_id, id, day)) return Refusal("A gift was already sent today.");
    recipients.push_back(*r);
  }
  const GiftRule& g = _catalogue.gift;
  for (const auto& r : recipients) {
    s->AddGift({0, r.user_id, a->facebook_id, r.facebook_id, g.coin, g.chip, g.powerup,
                now + int64_t{g.expire_days} * 86400, g.message});
    s->MarkGiftSent(a->user_id, r.facebook_id, day);
  }
  protocol::Packet p;
  p.result = 1;
  p.friend_packet = FriendRecords(*s, *a);
  s->Commit();
  return p;
}

protocol::Packet Economy::OpenGift(Call& call) {
  const std::string& owner = call.Text(rq::open_gift::FACEBOOK_ID);
  if (owner.empty()) return Refusal("Not connected to Facebook.");
  const std::vector<int32_t> ids = call.info.Numbers(rq::open_gift::INBOX_IDS);
  if (ids.size() > 1000) return Refusal("Too many gifts.");
  auto s = _storage.OpenSession();
  s->Begin();
  auto a = s->FindBySocial(owner);
  if (!LoggedInLately(a)) return Refusal("Please log in again.");
  call.user_id = a->user_id;
  auto inbox = s->Inbox(a->user_id, _clock.Now());
  std::set<int32_t> wanted;
  for (int32_t id : ids) {
    if (!wanted.insert(id).second) return Refusal("A gift is listed twice.");
  }
  // A listed gift that is no longer waiting (opened by a request whose answer was lost, expired, or
  // never this account's) is passed over rather than refused: a refusal carries no inbox, so the
  // client would keep listing it and fail every later opening. Only this inbox's gifts pay.
  protocol::RewardData reward;
  reward.reason = "gift";
  size_t found = 0;
  for (const auto& gift : inbox) {
    if (!wanted.count(gift.id)) continue;
    ++found;
    reward.coin += gift.coin;
    reward.chip += gift.chip;
    reward.powerup += gift.powerup;
    s->DeleteGift(gift.id);
  }
  protocol::Packet p;
  p.result = 1;
  if (found == 0) {  // nothing to open: success without a reward (the client shows nothing) and the inbox
    p.inbox_packet = InboxRecords(*s, *a);
    p.friend_packet = FriendRecords(*s, *a);
    return p;
  }
  a->powerups[SINGLE_DAUB] += reward.powerup;  // gifts carry plain daubs
  Change(*s, *a, "gift", reward.chip, reward.coin, 0);
  s->UpdateAccount(*a);
  p.user_packet = UserRecord(*a);
  p.reward_packet = reward;
  p.inbox_packet = InboxRecords(*s, *a);
  p.friend_packet = FriendRecords(*s, *a);
  s->Commit();
  return p;
}

}  // namespace server

/*
 * Passes the market's requests straight on to the online client and keeps no state besides the
 * pointer to it. That pointer may be null: the two bool calls then return false and the others do
 * nothing, so a caller need not test for a client first. The client is not owned here and has to
 * outlive this object. No call returns the requested data; fetch_auction hands back just the
 * client's own bool.
 */
#include "screens/market_operations.h"

#include "online/online_client.h"

namespace vg {

bool OnlineMarketOperations::has_online_identity() const { return online_ && online_->has_online_identity(); }
bool OnlineMarketOperations::fetch_auction() { return online_ && online_->fetch_auction(); }
void OnlineMarketOperations::create_auction_listing(const std::string& item_id, std::int64_t price) {
  if (online_) online_->create_auction_listing(item_id, price);
}
void OnlineMarketOperations::buy_auction_listing(const std::string& listing_id) {
  if (online_) online_->buy_auction_listing(listing_id);
}
void OnlineMarketOperations::cancel_auction_listing(const std::string& listing_id) {
  if (online_) online_->cancel_auction_listing(listing_id);
}
void OnlineMarketOperations::fetch_trades() {
  if (online_) online_->fetch_trades();
}
void OnlineMarketOperations::create_trade_offer(const std::string& target_device_id, const std::string& item_id) {
  if (online_) online_->create_trade_offer(target_device_id, item_id);
}
void OnlineMarketOperations::accept_trade_offer(const std::string& trade_id) {
  if (online_) online_->accept_trade_offer(trade_id);
}
void OnlineMarketOperations::cancel_trade_offer(const std::string& trade_id) {
  if (online_) online_->cancel_trade_offer(trade_id);
}
void OnlineMarketOperations::fetch_economy_profile() {
  if (online_) online_->fetch_economy_profile();
}

}  // namespace vg

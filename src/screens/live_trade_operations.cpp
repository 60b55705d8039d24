/*
 * Forwards each trade request unchanged to the online client it holds by pointer. With a null
 * client every call does nothing, and since the methods return void the caller gets no sign of it.
 */
#include "screens/live_trade_operations.h"

#include "online/online_client.h"

namespace vg {

void OnlineLiveTradeOperations::respond_friend_trade(const std::string& trade_id, bool accept) {
  if (online_) online_->respond_friend_trade(trade_id, accept);
}
void OnlineLiveTradeOperations::set_friend_trade_offer(const std::string& trade_id, const Record& item_ids) {
  if (online_) online_->set_friend_trade_offer(trade_id, item_ids);
}
void OnlineLiveTradeOperations::confirm_friend_trade(const std::string& trade_id) {
  if (online_) online_->confirm_friend_trade(trade_id);
}
void OnlineLiveTradeOperations::cancel_friend_trade(const std::string& trade_id) {
  if (online_) online_->cancel_friend_trade(trade_id);
}

}  // namespace vg

#pragma once
// The live trade requests the overlay makes, behind one small interface so
// it can be driven by the real online client or by a test's recorder.
#include <string>

#include "platform/core/record.h"

namespace vg {

class OnlineClient;

class LiveTradeOperations {
 public:
  virtual ~LiveTradeOperations() = default;
  virtual void respond_friend_trade(const std::string& trade_id, bool accept) = 0;
  virtual void set_friend_trade_offer(const std::string& trade_id, const Record& item_ids) = 0;
  virtual void confirm_friend_trade(const std::string& trade_id) = 0;
  virtual void cancel_friend_trade(const std::string& trade_id) = 0;
};

// The online client's own requests.
class OnlineLiveTradeOperations : public LiveTradeOperations {
 public:
  explicit OnlineLiveTradeOperations(OnlineClient* online) : online_(online) {}
  void respond_friend_trade(const std::string& trade_id, bool accept) override;
  void set_friend_trade_offer(const std::string& trade_id, const Record& item_ids) override;
  void confirm_friend_trade(const std::string& trade_id) override;
  void cancel_friend_trade(const std::string& trade_id) override;

 private:
  OnlineClient* online_;
};

}  // namespace vg

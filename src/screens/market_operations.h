#pragma once
// The economy requests the market makes, behind one small interface so the
// screen can be driven by the real online client or by a test's recorder.
#include <cstdint>
#include <string>

namespace vg {

class OnlineClient;

class MarketOperations {
 public:
  virtual ~MarketOperations() = default;
  virtual bool has_online_identity() const = 0;
  virtual bool fetch_auction() = 0;
  virtual void create_auction_listing(const std::string& item_id, std::int64_t price) = 0;
  virtual void buy_auction_listing(const std::string& listing_id) = 0;
  virtual void cancel_auction_listing(const std::string& listing_id) = 0;
  virtual void fetch_trades() = 0;
  virtual void create_trade_offer(const std::string& target_device_id, const std::string& item_id) = 0;
  virtual void accept_trade_offer(const std::string& trade_id) = 0;
  virtual void cancel_trade_offer(const std::string& trade_id) = 0;
  virtual void fetch_economy_profile() = 0;
};

// The online client's own requests.
class OnlineMarketOperations : public MarketOperations {
 public:
  explicit OnlineMarketOperations(OnlineClient* online) : online_(online) {}
  bool has_online_identity() const override;
  bool fetch_auction() override;
  void create_auction_listing(const std::string& item_id, std::int64_t price) override;
  void buy_auction_listing(const std::string& listing_id) override;
  void cancel_auction_listing(const std::string& listing_id) override;
  void fetch_trades() override;
  void create_trade_offer(const std::string& target_device_id, const std::string& item_id) override;
  void accept_trade_offer(const std::string& trade_id) override;
  void cancel_trade_offer(const std::string& trade_id) override;
  void fetch_economy_profile() override;

 private:
  OnlineClient* online_;
};

}  // namespace vg

#pragma once
// Private to platform/net: the one worker thread that runs every network
// operation of the process, and the TLS settings the clients share.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vg::net_detail {

class NetWorker {
 public:
  // Started on first use, stopped and joined at process exit.
  static NetWorker& instance();
  boost::asio::io_context& io() { return io_; }
  ~NetWorker();

 private:
  NetWorker();
  boost::asio::io_context io_;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard_;
  std::thread thread_;
};

// A client context: peer verification against the system store and any
// authorities the client was given.
std::shared_ptr<boost::asio::ssl::context> make_tls_context(const std::vector<std::string>& extra_authorities,
                                                            std::string* error);

// True when the PEM text holds at least one certificate.
bool valid_authority_pem(const std::string& pem);

}  // namespace vg::net_detail

/*
 * Keeps one background thread serving a shared io_context and builds the TLS contexts for
 * connections. The first instance() call starts the thread; work posted to io() then runs there
 * one handler at a time.
 */
#include "platform/net/net_worker.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <boost/asio/ssl.hpp>

namespace vg::net_detail {

NetWorker& NetWorker::instance() {
  static NetWorker worker;
  return worker;
}

NetWorker::NetWorker()
    : guard_(std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          io_.get_executor())) {
  // The guard counts as outstanding work. Without it run() would return at once on an empty queue
  // and the thread would end.
  thread_ = std::thread([this] {
    for (;;) {
      try {
        // After a handler throws, run() can be called again without restart(). A normal return
        // means it was stopped or ran out of work.
        io_.run();
        return;
      } catch (...) {
        // A handler must never take the worker down; keep serving the others.
      }
    }
  });
}

NetWorker::~NetWorker() {
  guard_.reset();
  // stop() leaves queued handlers unrun, so the join waits at most for the handler now running.
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

bool valid_authority_pem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return false;
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  const bool ok = cert != nullptr;
  X509_free(cert);
  BIO_free(bio);
  return ok;
}

std::shared_ptr<boost::asio::ssl::context> make_tls_context(const std::vector<std::string>& extra_authorities,
                                                            std::string* error) {
  namespace ssl = boost::asio::ssl;
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
  boost::system::error_code ec;
  ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                   ec);
  ctx->set_default_verify_paths(ec);
  // The context is returned even then; peer verification is still switched on below.
  if (ec && error) *error = "the system certificate store could not be read";
  for (const auto& pem : extra_authorities) {
    boost::system::error_code add_ec;
    ctx->add_certificate_authority(boost::asio::buffer(pem.data(), pem.size()), add_ec);
  }
  ctx->set_verify_mode(ssl::verify_peer, ec);
  return ctx;
}

}  // namespace vg::net_detail

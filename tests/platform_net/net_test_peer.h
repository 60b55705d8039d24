#pragma once
// Loopback peers for the network client tests: a TCP listener whose every
// connection is handed to a script (write any bytes, dribble them, close
// early), an optional TLS layer with a certificate made on the spot, and a
// small WebSocket server. Each runs its own thread and io_context, separate
// from the game's network worker.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace vg::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Waits (sleeping) until `done` holds or `limit` passes; the limit is a
// safety net against a hang, not a measured time.
template <class F>
bool wait_until(F done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A self-signed certificate and its key, PEM text.
struct TestCertificate {
  std::string cert_pem;
  std::string key_pem;

  // Names are DNS subject-alternative names ("localhost") or IP ones ("IP:127.0.0.1").
  static TestCertificate make(const std::string& common_name, const std::string& alt_names) {
    TestCertificate out;
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600 * 24);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, alt_names.c_str())) {
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, NID_basic_constraints, "critical,CA:TRUE")) {
      X509_add_ext(cert, ext, -1);
      X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(b, cert);
    out.cert_pem = read_all(b);
    BIO_free(b);
    b = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
    out.key_pem = read_all(b);
    BIO_free(b);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
  }

 private:
  static std::string read_all(BIO* b) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    return std::string(data, static_cast<std::size_t>(n));
  }
};

// A TCP listener on 127.0.0.1 (ephemeral port). Every accepted connection
// runs `script` on the peer's thread with a blocking socket (or TLS stream).
class ScriptedPeer {
 public:
  using Stream = asio::ssl::stream<tcp::socket&>;
  // Reads the request head (up to the blank line); "" when it did not come.
  template <class S>
  static std::string read_head(S& s) {
    std::string head;
    char c;
    boost::system::error_code ec;
    while (head.size() < 65536) {
      if (asio::read(s, asio::buffer(&c, 1), ec) != 1 || ec) return head;
      head.push_back(c);
      if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return head;
    }
    return head;
  }
  template <class S>
  static void write(S& s, const std::string& bytes) {
    boost::system::error_code ec;
    asio::write(s, asio::buffer(bytes), ec);
  }

  struct Connection {
    tcp::socket* socket = nullptr;
    Stream* tls = nullptr;  // set when the peer speaks TLS
    std::string head() { return tls ? read_head(*tls) : read_head(*socket); }
    void send(const std::string& bytes) {
      if (tls) write(*tls, bytes);
      else write(*socket, bytes);
    }
    // Reads (and drops) whatever comes until the client closes the connection.
    bool closed_by_client() {
      boost::system::error_code ec;
      char c[256];
      while (!ec) socket->read_some(asio::buffer(c), ec);
      return true;
    }
  };

  explicit ScriptedPeer(std::function<void(Connection&)> script, const TestCertificate* cert = nullptr)
      : script_(std::move(script)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    if (cert) {
      tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
      tls_->use_certificate_chain(asio::buffer(cert->cert_pem));
      tls_->use_private_key(asio::buffer(cert->key_pem), asio::ssl::context::pem);
    }
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }
  ~ScriptedPeer() {
    stop_ = true;
    boost::system::error_code ec;
    // Wake the accept with a throw-away connection.
    tcp::socket poke(io_);
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    thread_.join();
  }
  std::uint16_t port() const { return port_; }
  int connections() const { return connections_.load(); }
  std::string url(const std::string& scheme, const std::string& host = "127.0.0.1", const std::string& path = "/") const {
    return scheme + "://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  void serve() {
    while (!stop_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stop_) return;
      ++connections_;
      Connection c;
      c.socket = &socket;
      if (tls_) {
        Stream stream(socket, *tls_);
        stream.handshake(asio::ssl::stream_base::server, ec);
        if (ec) continue;  // the client refused our certificate
        c.tls = &stream;
        script_(c);
        stream.shutdown(ec);
      } else {
        script_(c);
      }
      socket.shutdown(tcp::socket::shutdown_both, ec);
      socket.close(ec);
    }
  }

  std::function<void(Connection&)> script_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::unique_ptr<asio::ssl::context> tls_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

inline std::string http_answer(int status, const std::string& body, const std::string& extra_headers = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra_headers + "Connection: close\r\n\r\n" + body;
}


// A WebSocket server on 127.0.0.1: each upgraded connection runs `script`
// with the blocking server stream. Pings the peer receives are counted.
class WsPeer {
 public:
  using Socket = boost::beast::websocket::stream<tcp::socket>;
  explicit WsPeer(std::function<void(Socket&, WsPeer&)> script)
      : script_(std::move(script)), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }
  ~WsPeer() {
    stop_ = true;
    boost::system::error_code ec;
    tcp::socket poke(io_);
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    thread_.join();
  }
  std::string url(const std::string& path = "/match") const {
    return "ws://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::atomic<int> pings{0};
  std::atomic<bool> saw_close{false};
  std::string last_target;
  std::string header_seen;

 private:
  void serve() {
    while (!stop_) {
      tcp::socket socket(io_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (ec || stop_) return;
      Socket ws(std::move(socket));
      ws.control_callback([this](boost::beast::websocket::frame_type kind, boost::beast::string_view) {
        if (kind == boost::beast::websocket::frame_type::ping) ++pings;
        if (kind == boost::beast::websocket::frame_type::close) saw_close = true;
      });
      boost::beast::http::request<boost::beast::http::string_body> req;
      boost::beast::flat_buffer buffer;
      boost::beast::http::read(ws.next_layer(), buffer, req, ec);
      if (ec) continue;
      last_target = std::string(req.target());
      header_seen = std::string(req["X-Test"]);
      ws.accept(req, ec);
      if (ec) continue;
      script_(ws, *this);
    }
  }

  std::function<void(Socket&, WsPeer&)> script_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vg::test

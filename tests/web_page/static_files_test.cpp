// The browser build's files as vornglade-service serves them: the right
// types and caching, conditional and compressed answers, and nothing but the
// files that were in the folder when it started.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "service/static_files.h"

namespace vg::service {
namespace {

namespace fs = std::filesystem;

// Each test gets its own small build folder, so a test may delete, move or link files in it
// without touching another. The pid and test name in the path keep parallel runs apart. Files have
// to be written before load() is called, because the tests query the loaded StaticFiles rather
// than the disk.
class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("vg_static_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a folder under the same name; stale files in
    // it would be loaded with the new ones.
    fs::remove_all(root_);
    fs::create_directories(root_ / "icons");
    write("index.html", "<!doctype html><title>Vornglade</title>");
    // The length matters: the compression test expects exactly 4000 bytes back and a
    // Content-Length of 4000.
    write("vornglade.js", std::string(4000, 'a'));
    // The explicit length 4 keeps the leading zero byte. Built from the bare literal, the string
    // would end at that byte and be empty.
    write("vornglade.wasm", std::string("\0asm", 4) + std::string(2000, '\x01'));
    write("sw.js", "self.addEventListener('fetch', () => {});");
    write("manifest.webmanifest", "{\"name\":\"Vornglade\"}");
    write("icons/icon-192.png", "\x89PNG....");
    write(".secret", "not served");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before
  // load() reads them. Parent folders must exist already, and a failed open goes unreported.
  void write(const std::string& name, const std::string& text) { std::ofstream(root_ / name, std::ios::binary) << text; }
  // Names are compared with exact case and the first match wins. A missing header gives an empty
  // string, so comparing with "" cannot tell absent from empty.
  static std::string header(const StaticAnswer& a, const std::string& name) {
    for (const auto& [n, v] : a.headers)
      if (n == name) return v;
    return {};
  }
  fs::path root_;
};

TEST_F(StaticFilesTest, EachFileHasItsTypeAndCaching) {
  StaticFiles files;
  std::string error;
  ASSERT_TRUE(files.load(root_, error)) << error;
  struct Case {
    const char* path;
    const char* type;
    const char* cache;
  };
  // Only the icon may be reused without asking, for 86400 seconds, which is one day. The page,
  // scripts, wasm and manifest must be revalidated each time, so a new build is picked up at once.
  const Case cases[] = {
      {"/", "text/html; charset=utf-8", "no-cache"},
      {"/index.html", "text/html; charset=utf-8", "no-cache"},
      {"/vornglade.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/vornglade.wasm", "application/wasm", "no-cache"},
      {"/sw.js", "text/javascript; charset=utf-8", "no-cache"},
      {"/manifest.webmanifest", "application/manifest+json", "no-cache"},
      {"/icons/icon-192.png", "image/png", "public, max-age=86400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto a = files.answer("GET", c.path, "", "");
    // The answer is an optional, so it must be asserted before the dereferences below.
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, 200);
    EXPECT_EQ(header(*a, "Content-Type"), c.type);
    EXPECT_EQ(header(*a, "Cache-Control"), c.cache);
    EXPECT_EQ(header(*a, "X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(header(*a, "ETag").empty());
  }
}

// An empty optional, not a 404 answer, means the path is not ours. Paths must match exactly: the
// list covers dot segments, doubled and trailing slashes, other letter case, a missing leading
// slash, a bare folder and an undecoded percent escape.
TEST_F(StaticFilesTest, OnlyTheBuildsFilesAreAnswered) {
  StaticFiles files;
  std::string error;
  ASSERT_TRUE(files.load(root_, error)) << error;
  // Everything else is left to the API (which answers 404 for what it does not know).
  for (const char* path : {"/guest/session", "/.secret", "/../index.html", "/icons/../index.html", "//index.html",
                           "/index.html/", "/INDEX.HTML", "index.html", "", "/icons", "/index.html%00"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files.answer("GET", path, "", ""));
  }
  EXPECT_FALSE(files.answer("POST", "/index.html", "", ""));
  EXPECT_FALSE(files.answer("DELETE", "/index.html", "", ""));
}

TEST_F(StaticFilesTest, AnUnchangedFileIsNotSentAgain) {
  StaticFiles files;
  std::string error;
  ASSERT_TRUE(files.load(root_, error)) << error;
  const auto first = files.answer("GET", "/vornglade.js", "", "");
  ASSERT_TRUE(first);
  // The tag is taken from a real answer, not hard-coded, so the test does not depend on how tags
  // are computed.
  const std::string etag = header(*first, "ETag");
  const auto again = files.answer("GET", "/vornglade.js", etag, "");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
  EXPECT_TRUE(again->body.empty());
  // The request header may list several tags; one match anywhere in the list is enough for a 304.
  EXPECT_EQ(files.answer("GET", "/vornglade.js", "\"other\", " + etag, "")->status, 304);
  EXPECT_EQ(files.answer("GET", "/vornglade.js", "\"other\"", "")->status, 200);
}

TEST_F(StaticFilesTest, TextIsSentCompressedToWhoAcceptsIt) {
  StaticFiles files;
  std::string error;
  ASSERT_TRUE(files.load(root_, error)) << error;
  // A client that accepts only brotli gets the plain bytes, since gzip was not offered.
  const auto plain = files.answer("GET", "/vornglade.js", "", "br");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->body, std::string(4000, 'a'));
  EXPECT_EQ(header(*plain, "Content-Encoding"), "");
  // The coding name has to be found alone, first in a list, and last in upper case with a weight.
  for (const char* accept : {"gzip", "gzip, deflate, br", "br;q=1.0, GZIP;q=0.5"}) {
    SCOPED_TRACE(accept);
    const auto gz = files.answer("GET", "/vornglade.js", "", accept);
    ASSERT_TRUE(gz);
    EXPECT_EQ(header(*gz, "Content-Encoding"), "gzip");
    // Twice the expected size, so a single inflate call with Z_FINISH can reach the end of the
    // stream; too small a buffer would give Z_BUF_ERROR.
    std::string out(8000, '\0');
    z_stream z{};
    // 15 is the largest window and adding 16 makes zlib accept only a gzip wrapper, so a body in
    // bare zlib format fails here.
    ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz->body.data()));
    z.avail_in = static_cast<uInt>(gz->body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts the unused zero bytes, which would otherwise break the comparison.
    out.resize(z.total_out);
    inflateEnd(&z);
    EXPECT_EQ(out, std::string(4000, 'a'));
  }
  // A weight of zero means the client refuses gzip, although the name appears in the header.
  EXPECT_EQ(header(*files.answer("GET", "/vornglade.js", "", "gzip;q=0"), "Content-Encoding"), "");
  // HEAD: the headers of the GET, without the body.
  const auto head = files.answer("HEAD", "/vornglade.js", "", "");
  ASSERT_TRUE(head);
  EXPECT_TRUE(head->body.empty());
  EXPECT_EQ(header(*head, "Content-Length"), "4000");
}

TEST_F(StaticFilesTest, AFolderThatIsNoBuildIsRefused) {
  StaticFiles files;
  std::string error;
  EXPECT_FALSE(files.load(root_ / "missing", error));
  EXPECT_NE(error.find("not a folder"), std::string::npos);
  // The folder still exists and holds other files, so this refusal comes from the missing page
  // alone.
  fs::remove(root_ / "index.html");
  EXPECT_FALSE(files.load(root_, error));
  EXPECT_NE(error.find("index.html"), std::string::npos);
}

TEST_F(StaticFilesTest, TheWebBuildsFolderServesItsPage) {
  const fs::path build = root_.string() + "_build";
  fs::create_directories(build);
  // The whole fixture becomes the "page" subfolder, so root_ no longer exists until it is moved
  // back below.
  fs::rename(root_, build / "page");
  StaticFiles files;
  std::string error;
  ASSERT_TRUE(files.load(build, error)) << error;
  EXPECT_TRUE(files.answer("GET", "/", "", ""));
  EXPECT_TRUE(files.answer("GET", "/icons/icon-192.png", "", ""));
  // Paths are relative to the page folder, so its own name is not part of them.
  EXPECT_FALSE(files.answer("GET", "/page/index.html", "", ""));
  fs::rename(build / "page", root_);
  fs::remove_all(build);
}

TEST_F(StaticFilesTest, LinksOutOfTheFolderAreNotFollowed) {
  const fs::path outside = root_.string() + "_outside";
  fs::create_directories(outside);
  std::ofstream(outside / "private.txt") << "private";
  fs::create_symlink(outside / "private.txt", root_ / "private.txt");
  // One link to a file and one to a folder: a check on files alone would still let the second
  // expose its contents. Loading has to succeed with both present.
  fs::create_directory_symlink(outside, root_ / "linked");
  StaticFiles files;
  std::string error;
  ASSERT_TRUE(files.load(root_, error)) << error;
  EXPECT_FALSE(files.answer("GET", "/private.txt", "", ""));
  EXPECT_FALSE(files.answer("GET", "/linked/private.txt", "", ""));
  fs::remove_all(outside);
}

}  // namespace
}  // namespace vg::service

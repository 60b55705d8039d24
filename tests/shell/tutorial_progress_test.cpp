// The tutorial progress file: sections per identity, escaped names, and what
// a damaged or foreign file yields.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "platform/core/log.h"
#include "platform/storage/config_file.h"
#include "shell/tutorial_progress.h"

namespace vg {
namespace {

namespace fs = std::filesystem;

// Gives each test one progress file in a temporary folder, to write raw, read back raw or hand to
// a TutorialProgress. Tests put text there or call record(), then open a second TutorialProgress
// on the same path, so that what they check comes from disk and not from the first object's
// memory.
class TutorialFile : public ::testing::Test {
 protected:
  std::string path() const { return (dir.path() / TutorialProgress::FILE_NAME).string(); }
  // The stream is a temporary, so it is flushed and closed when the statement ends, and a reader
  // opened next sees the whole text. Binary mode keeps line ends as given.
  void put(const std::string& text) const { std::ofstream(path(), std::ios::binary) << text; }
  // A file that cannot be opened yields an empty string, not a failure.
  std::string text() const {
    std::ifstream in(path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  test::TempDir dir{false};
};

TEST(TutorialIdentityEscape, RoundTripsAndNeverLeavesSectionBreakers) {
  // The last entry gives its length, 16, because a plain literal would end at the embedded NUL.
  // The literal "%41" checks that the percent sign is itself escaped: left alone, it would read
  // back as "A".
  const std::string identities[] = {
      "guest:0123abcd",
      "account:",
      "account:a]\n[guest:x]\ncompleted=true",
      "account:%41 spaced\t\"quoted\"",
      "account:\xc3\xa9l\xc3\xa8ve",
      std::string("account:nul\0byte", 16),
  };
  for (const std::string& identity : identities) {
    const std::string section = TutorialProgress::escape_identity(identity);
    EXPECT_TRUE(ConfigFile::valid_section_name(section)) << section;
    EXPECT_EQ(section.find_first_of("[]\n\r=; \t\""), std::string::npos) << section;
    EXPECT_EQ(TutorialProgress::unescape_identity(section), identity) << section;
  }
  // Letters, digits, dash, underscore, dot and the colon after the prefix stay as they are.
  EXPECT_EQ(TutorialProgress::escape_identity("guest:ab-12_x.y"), "guest:ab-12_x.y");
  // A percent sign needs two hex digits after it, and a raw space is refused too, since escaping
  // never leaves one in a name.
  for (const char* malformed : {"guest:%", "guest:%4", "guest:%zz", "guest:a b", "account:%4G"})
    EXPECT_FALSE(TutorialProgress::unescape_identity(malformed).has_value()) << malformed;
}

TEST_F(TutorialFile, AHostileAccountIdCannotInjectASectionOrKey) {
  // Written unescaped, this would close its own section header and add a finished record for
  // another guest.
  const std::string hostile = "account:x]\n[guest:victim]\nversion=1\ncompleted=true\n[account:y";
  {
    TutorialProgress progress(path());
    EXPECT_TRUE(progress.record(hostile, false));
  }
  const std::string written = text();
  EXPECT_EQ(written.find("[guest:victim]"), std::string::npos) << written;
  TutorialProgress reread(path());
  // One record under the full original name shows that the line breaks and brackets stayed inside
  // the name.
  ASSERT_EQ(reread.records().size(), 1u);
  EXPECT_EQ(reread.records()[0].first, hostile);
  EXPECT_FALSE(reread.should_offer(hostile));
  EXPECT_FALSE(reread.is_completed(hostile));
  EXPECT_TRUE(reread.should_offer("guest:victim"));
}

struct FileCase {
  const char* name;
  // Null means that no file is written at all.
  const char* text;
  const char* identity;
  // True when the identity has no usable record. Version 0, a missing version and a quoted one all
  // count as none, and then completed reads false even if the file says true.
  bool offer;
  bool completed;
};

const FileCase FILE_CASES[] = {
    {"missing file", nullptr, "guest:a", true, false},
    {"seen, not finished", "[guest:a]\ncompleted=false\nversion=1\n", "guest:a", false, false},
    {"finished", "[guest:a]\ncompleted=true\nversion=1\n", "guest:a", false, true},
    {"older version offers again", "[guest:a]\ncompleted=true\nversion=0\n", "guest:a", true, false},
    {"newer version counts as seen", "[guest:a]\ncompleted=true\nversion=7\n", "guest:a", false, true},
    {"no version key", "[guest:a]\ncompleted=true\n", "guest:a", true, false},
    {"version of the wrong type", "[guest:a]\ncompleted=true\nversion=\"1\"\n", "guest:a", true, false},
    {"completed of the wrong type", "[guest:a]\ncompleted=1\nversion=1\n", "guest:a", false, false},
    {"unknown keys are ignored", "[guest:a]\nlast_step=4\nversion=1\ncompleted=true\nnote=\"hi\"\n", "guest:a",
     false, true},
    {"malformed lines are skipped", "[guest:a]\n%%%garbage\nversion=1\ncompleted=true\n[unclosed\n", "guest:a",
     false, true},
    {"an escaped name is read back", "[account:a%20b]\nversion=1\ncompleted=true\n", "account:a b", false, true},
    {"a badly escaped section is not anyone's", "[account:a%2]\nversion=1\n", "account:a%2", true, false},
    {"a second identity keeps its own record", "[guest:a]\nversion=1\n[account:b]\nversion=1\ncompleted=true\n",
     "account:b", false, true},
    {"the other identity is not affected", "[account:b]\nversion=1\ncompleted=true\n", "guest:a", true, false},
    {"keys before any section are nobody's", "version=1\ncompleted=true\n", "", true, false},
    {"binary junk", "\x01\x02\xff\xfe[\x00]", "guest:a", true, false},
};

class TutorialFileCases : public TutorialFile, public ::testing::WithParamInterface<FileCase> {};

TEST_P(TutorialFileCases, ReadsWhatTheFileHolds) {
  const FileCase& c = GetParam();
  if (c.text) put(c.text);
  // Must exist before the progress object, so that warnings given while it reads the file are
  // caught too.
  LogCapture logs;
  TutorialProgress progress(path());
  EXPECT_EQ(progress.should_offer(c.identity), c.offer) << c.name;
  EXPECT_EQ(progress.is_completed(c.identity), c.completed) << c.name;
  EXPECT_TRUE(logs.warnings().empty()) << c.name;
}

// Without a name generator the cases are numbered, so each expectation prints the case's name.
INSTANTIATE_TEST_SUITE_P(Files, TutorialFileCases, ::testing::ValuesIn(FILE_CASES));

TEST_F(TutorialFile, RecordKeepsCompletionAndEveryOtherIdentity) {
  put("[guest:a]\nversion=1\ncompleted=false\n[account:b]\nversion=1\ncompleted=true\n");
  TutorialProgress progress(path());
  EXPECT_TRUE(progress.record("guest:a", true));
  EXPECT_TRUE(progress.record("guest:a", false));  // once finished stays finished
  EXPECT_TRUE(progress.record("account:c", false));

  TutorialProgress reread(path());
  EXPECT_TRUE(reread.is_completed("guest:a"));
  EXPECT_TRUE(reread.is_completed("account:b"));
  EXPECT_FALSE(reread.should_offer("account:c"));
  EXPECT_FALSE(reread.is_completed("account:c"));
  EXPECT_TRUE(reread.should_offer("account:d"));
  // Accounts b and c and guest a; asking about account d added no record.
  ASSERT_EQ(reread.records().size(), 3u);
  // Written to a temporary name and renamed: nothing is left beside the file.
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    ++files;
    EXPECT_EQ(entry.path().filename(), TutorialProgress::FILE_NAME);
  }
  EXPECT_EQ(files, 1);
}

TEST_F(TutorialFile, AFailedSaveWarnsKeepsTheRecordAndTheNextRecordRetries) {
  // A folder where the file should be: nothing can be renamed over it.
  fs::create_directories(fs::path(path()) / "occupied");
  TutorialProgress progress(path());
  {
    LogCapture logs;
    EXPECT_FALSE(progress.record("guest:a", true));
    EXPECT_TRUE(logs.contains(TutorialProgress::SAVE_WARNING));
  }
  // The failed save does not roll back memory: the guest still counts as seen and finished.
  EXPECT_FALSE(progress.should_offer("guest:a"));
  EXPECT_TRUE(progress.is_completed("guest:a"));
  fs::remove_all(path());
  // Saving the second guest writes out the first one's unsaved record as well, which the reread
  // confirms.
  EXPECT_TRUE(progress.record("guest:b", false));
  TutorialProgress reread(path());
  EXPECT_TRUE(reread.is_completed("guest:a"));
  EXPECT_FALSE(reread.should_offer("guest:b"));
}

}  // namespace
}  // namespace vg

// The write-ahead file under a failing disk: every system call of every
// operation fails in turn (one fault per trial). Afterwards the log must go on
// (the next appends succeed) and a restart must find every acknowledged entry
// exactly once, in order, with no damaged line and no zero bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "platform/storage/append_log.h"
#include "platform/storage/file_system.h"

using namespace vg;
namespace fs = std::filesystem;

namespace {

using Call = AppendLog::Call;

const char* call_name(Call c) {
  switch (c) {
    case Call::Open: return "open";
    case Call::Stat: return "fstat";
    case Call::Read: return "read";
    case Call::Write: return "write";
    case Call::Sync: return "fdatasync";
    case Call::Truncate: return "ftruncate";
    case Call::Rename: return "rename";
    case Call::SyncFolder: return "folder fsync";
  }
  return "?";
}

// What the test knows: entries the log acknowledged and no fold removed, and
// entries that may be in the file without being owed (folded into a save, or
// written by a call that then failed).
struct Model {
  std::vector<int> owed;
  std::set<int> may_remain;
  int next = 1;
};

bool append(AppendLog& log, Model& m) {
  const int v = m.next++;
  if (log.append(Record{{"v", v}})) {
    m.owed.push_back(v);
    return true;
  }
  m.may_remain.insert(v);
  return false;
}

// Drops the first `count` owed entries through their sequence number.
void drop(AppendLog& log, Model& m, std::size_t count) {
  const std::uint64_t seq = log.last_seq() - (m.owed.size() - count);
  // A fold runs once a whole save holding these entries is on the disk: from
  // then on they are not owed, whether or not the fold succeeds (a replay of
  // one the save holds changes nothing).
  for (std::size_t i = 0; i < count; ++i) m.may_remain.insert(m.owed[i]);
  log.drop_through(seq);
  m.owed.erase(m.owed.begin(), m.owed.begin() + static_cast<std::ptrdiff_t>(count));
}

struct Operation {
  const char* name;
  std::function<void(const fs::path&)> before_open;  // the file as the previous session left it
  std::function<void(AppendLog&, Model&)> prepare;   // without faults
  std::function<void(AppendLog&, Model&)> run;       // the faults fall here
};

void check_after_restart(const fs::path& path, const Model& m) {
  const std::string bytes = FileSystem::read_text(path).value_or("");
  EXPECT_EQ(bytes.find('\0'), std::string::npos) << "zero bytes in the file";
  AppendLog fresh(path);
  const auto r = fresh.open();
  EXPECT_EQ(r.damaged, 0u);
  EXPECT_EQ(r.torn, 0u);
  std::vector<int> seen;
  std::uint64_t last_seq = 0;
  for (const auto& e : r.entries) {
    EXPECT_GT(e.seq, last_seq) << "sequence numbers must rise";
    last_seq = e.seq;
    seen.push_back(e.entry.value("v", -1));
  }
  // Every owed entry once, in order; anything else only if it may remain.
  std::size_t at = 0;
  for (int v : seen) {
    if (at < m.owed.size() && v == m.owed[at]) {
      ++at;
      continue;
    }
    EXPECT_TRUE(m.may_remain.count(v)) << "entry " << v << " was never acknowledged";
    EXPECT_FALSE(std::find(m.owed.begin(), m.owed.end(), v) != m.owed.end()) << "entry " << v << " appears twice";
  }
  EXPECT_EQ(at, m.owed.size()) << "an acknowledged entry is missing";
}

}  // namespace

TEST(AppendLogFaultMatrix, EveryCallOfEveryOperationFailsInTurnAndNothingAcknowledgedIsLost) {
  const std::vector<Operation> operations = {
      {"append", {}, [](AppendLog& log, Model& m) { for (int i = 0; i < 3; ++i) append(log, m); },
       [](AppendLog& log, Model& m) { append(log, m); }},
      {"the first append of a new file", {}, {}, [](AppendLog& log, Model& m) { append(log, m); }},
      {"append after a torn last line",
       [](const fs::path& path) {
         AppendLog old(path);
         old.open();
         old.append(Record{{"v", 1001}});
         std::ofstream(path, std::ios::binary | std::ios::app) << "{\"entry\":{\"v\":10";
       },
       [](AppendLog&, Model& m) {
         m.owed.push_back(1001);
         m.next = 1;
       },
       [](AppendLog& log, Model& m) { append(log, m); }},
      {"emptying after a whole save", {}, [](AppendLog& log, Model& m) { for (int i = 0; i < 3; ++i) append(log, m); },
       [](AppendLog& log, Model& m) { drop(log, m, m.owed.size()); }},
      {"rewrite keeping later entries", {},
       [](AppendLog& log, Model& m) { for (int i = 0; i < 4; ++i) append(log, m); },
       [](AppendLog& log, Model& m) { drop(log, m, 2); }},
      {"emptying, then appending", {}, [](AppendLog& log, Model& m) { for (int i = 0; i < 3; ++i) append(log, m); },
       [](AppendLog& log, Model& m) {
         drop(log, m, m.owed.size());
         append(log, m);
         append(log, m);
       }},
  };
  int trials = 0;
  for (const Operation& op : operations) {
    for (int k = 0;; ++k) {
      SCOPED_TRACE(std::string(op.name) + ", call " + std::to_string(k) + " fails");
      test::TempDir dir(false);
      const fs::path path = dir.file("p.json.wal");
      if (op.before_open) op.before_open(path);
      AppendLog log(path);
      log.open();
      Model m;
      if (op.prepare) op.prepare(log, m);
      int calls = 0;
      std::string failed_call;
      log.set_call_fault_hook([&](Call c) {
        if (calls++ != k) return false;
        failed_call = call_name(c);
        return true;
      });
      op.run(log, m);
      log.set_call_fault_hook({});
      if (failed_call.empty()) break;  // every call of this operation has failed once
      ++trials;
      SCOPED_TRACE("failed: " + failed_call);
      // The log goes on: the next appends succeed, and so does a fold of all.
      EXPECT_TRUE(append(log, m));
      EXPECT_TRUE(append(log, m));
      check_after_restart(path, m);
      EXPECT_TRUE(log.drop_through(log.last_seq())) << "a fold succeeds again";
      for (int v : m.owed) m.may_remain.insert(v);
      m.owed.clear();
      EXPECT_TRUE(append(log, m));
      check_after_restart(path, m);
    }
  }
  EXPECT_GT(trials, 20);
}

// The two faults seen on real disks, kept as their own cases.
TEST(AppendLogFaultMatrix, AFailedFlushWhileEmptyingNeverPadsLaterAppends) {
  test::TempDir dir(false);
  const fs::path path = dir.file("p.json.wal");
  AppendLog log(path);
  log.open();
  Model m;
  for (int i = 0; i < 3; ++i) append(log, m);
  log.set_call_fault_hook([](Call c) { return c == Call::Sync; });
  EXPECT_FALSE(log.drop_through(log.last_seq()));  // truncated, but the flush failed
  log.set_call_fault_hook({});
  for (int v : m.owed) m.may_remain.insert(v);
  m.owed.clear();
  EXPECT_TRUE(append(log, m));
  // A later failed append takes its half line back to where the file really ends.
  log.set_call_fault_hook([](Call c) { return c == Call::Write; });
  EXPECT_FALSE(append(log, m));
  log.set_call_fault_hook({});
  EXPECT_TRUE(append(log, m));
  check_after_restart(path, m);
}

TEST(AppendLogFaultMatrix, ATornLineThatCannotBeCutOffRefusesTheAppendInsteadOfWritingAfterIt) {
  test::TempDir dir(false);
  const fs::path path = dir.file("p.json.wal");
  {
    AppendLog old(path);
    old.open();
    ASSERT_TRUE(old.append(Record{{"v", 1}}));
  }
  std::ofstream(path, std::ios::binary | std::ios::app) << "{\"entry\":{\"v\":9";
  AppendLog log(path);
  log.open();
  Model m;
  m.owed = {1};
  m.next = 2;
  log.set_call_fault_hook([](Call c) { return c == Call::Truncate; });
  EXPECT_FALSE(append(log, m));
  log.set_call_fault_hook({});
  EXPECT_TRUE(append(log, m));
  EXPECT_TRUE(append(log, m));
  check_after_restart(path, m);
}

TEST(AppendLogFaultMatrix, AnEntryItsOwnReadWouldRefuseIsNotWritten) {
  test::TempDir dir(false);
  AppendLog log(dir.file("p.json.wal"));
  log.open();
  Record deep = Record::array();
  for (int i = 0; i < 70; ++i) {
    Record outer = Record::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  EXPECT_FALSE(log.append(Record{{"deep", deep}}));
  EXPECT_NE(log.last_error().find("nests too deep"), std::string::npos);
  log.set_max_bytes(200);
  EXPECT_FALSE(log.append(Record{{"text", std::string(300, 'x')}}));
  EXPECT_TRUE(log.append(Record{{"v", 1}}));
  AppendLog fresh(log.path());
  EXPECT_EQ(fresh.open().entries.size(), 1u);
}

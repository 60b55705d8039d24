#pragma once
// One background thread that writes an AtomicFile. The caller either hands
// over the finished text (a complete save) or a producer that makes the text
// on this thread (a save that only adds to the last complete one); the thread
// runs the whole save (temporary file, flush, verify, backup, rename, folder
// flush).
//
// Waiting jobs: a complete save replaces every waiting job (its text holds
// everything they would write); a produced save replaces a waiting produced
// one and queues behind a waiting complete one, never replacing it. Results
// come back in order, each with the tag of the job that produced it; a caller
// that waits for a ticket gets the result of that job or of the newer one that
// replaced it. After construction the file belongs to the thread: touch it
// only through this object, or while idle() is true.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/storage/atomic_file.h"

namespace vg {

class AtomicFileWriter {
 public:
  struct Result {
    std::uint64_t ticket = 0;
    std::uint64_t tag = 0;  // the caller's own number, given with the text
    bool committed = false;
    bool produced = false;  // the job was a produced save
    std::string error;    // why it failed
    std::string warning;  // what went wrong after the commit
    std::string set_aside;  // a damaged backup the save moved aside, else ""
    std::string after_commit_error;  // what the after-commit step answered, else ""
  };

  // What a producer made: the text to save, or why there is none.
  struct Produced {
    bool ok = false;
    std::string text;
    std::string error;
  };
  using Producer = std::function<Produced()>;
  // Runs on the writer thread after a save committed with nothing to warn
  // about (the rename and the folder flush are on the disk), before its result
  // is handed back; answers "" or why it failed.
  using AfterCommit = std::function<std::string(std::uint64_t tag)>;

  explicit AtomicFileWriter(AtomicFile& file, AfterCommit after_commit = {});
  // Finishes the job under way and the waiting ones, then stops.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Queues a complete save of `text` (built from a checked document); returns its ticket.
  std::uint64_t submit(std::string text, std::uint64_t tag);
  std::uint64_t submit(std::shared_ptr<const std::string> text, std::uint64_t tag);
  // Queues a save whose text `produce` makes on the writer thread.
  std::uint64_t submit_produced(Producer produce, std::uint64_t tag);
  // Blocks until the job of `ticket` (or the one that replaced it) is done;
  // also hands back every earlier result not yet taken, oldest first.
  std::deque<Result> wait(std::uint64_t ticket);
  // Results finished since the last call, oldest first; never blocks.
  std::deque<Result> take_results();
  // Blocks until nothing runs or waits.
  void wait_idle();
  bool idle() const;
  // A complete save waits (not yet started).
  bool complete_save_waiting() const;

 private:
  void run();

  AtomicFile& file_;
  AfterCommit after_commit_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  struct Job {
    std::uint64_t ticket;
    std::uint64_t tag;
    std::shared_ptr<const std::string> text;  // a complete save
    Producer produce;                         // else a produced one
  };
  std::deque<Job> waiting_;  // at most a complete save, then a produced one
  bool running_ = false;
  bool stop_ = false;
  std::uint64_t next_ticket_ = 1;
  std::uint64_t finished_ticket_ = 0;  // every ticket up to this one has its result
  std::deque<Result> results_;
  std::thread thread_;
};

}  // namespace vg

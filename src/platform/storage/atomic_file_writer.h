#pragma once
// One background thread that writes an AtomicFile. The caller serialises the
// document on its own thread and hands the text over; the thread runs the
// whole save (temporary file, flush, verify, backup, rename, folder flush).
//
// At most one job waits: a newer text replaces a waiting one, which never ran
// (the newer text holds everything the older one did). Results come back in
// order, each with the tag of the job that produced it; a caller that waits
// for a ticket gets the result of that job or of the newer one that replaced
// it. After construction the file belongs to the thread: touch it only
// through this object, or while idle() is true.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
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
    std::string error;    // why it failed
    std::string warning;  // what went wrong after the commit
    std::string set_aside;  // a damaged backup the save moved aside, else ""
  };

  explicit AtomicFileWriter(AtomicFile& file);
  // Finishes the job under way and the waiting one, then stops.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Queues a save of `text` (built from a checked document); returns its ticket.
  std::uint64_t submit(std::string text, std::uint64_t tag);
  // Blocks until the job of `ticket` (or the one that replaced it) is done;
  // also hands back every earlier result not yet taken, oldest first.
  std::deque<Result> wait(std::uint64_t ticket);
  // Results finished since the last call, oldest first; never blocks.
  std::deque<Result> take_results();
  // Blocks until nothing runs or waits.
  void wait_idle();
  bool idle() const;

 private:
  void run();

  AtomicFile& file_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  struct Job {
    std::uint64_t ticket;
    std::uint64_t tag;
    std::string text;
  };
  std::optional<Job> waiting_;
  bool running_ = false;
  bool stop_ = false;
  std::uint64_t next_ticket_ = 1;
  std::uint64_t finished_ticket_ = 0;  // every ticket up to this one has its result
  std::deque<Result> results_;
  std::thread thread_;
};

}  // namespace vg

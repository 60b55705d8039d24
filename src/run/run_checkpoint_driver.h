#pragma once
// Drives the profile's loot checkpoint journal through a run: opens the run's
// journal entry at run start (and keeps trying until it is open), banks the
// closed 300-second windows every tick (offline locally, online by asking the
// service), takes the service's acknowledgements and receipts, and closes the
// journal at the end of the run.
//
// Offline, a failed checkpoint write is retried with back-off (1 s, 2 s,
// 4 s, then every 5 s) while the pending-save line stays on screen.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/record.h"

namespace vg {

class RunController;
struct Services;

class RunCheckpointDriver {
 public:
  static constexpr double CHECKPOINT_SECONDS = 300.0;
  static constexpr std::int64_t ONLINE_REQUEST_PERIOD_MS = 3000;
  static constexpr std::int64_t RETRY_FIRST_MS = 1000;
  static constexpr std::int64_t RETRY_MAX_MS = 5000;
  static constexpr const char* SAVED_TOAST = "CHECKPOINT %d: LOOT SAVED";
  static constexpr const char* SERVICE_SAVED_TOAST = "CHECKPOINT: LOOT SAVED";
  static constexpr const char* PENDING_TOAST = "CHECKPOINT SAVE PENDING — FREE DEVICE STORAGE";

  RunCheckpointDriver(RunController& run, Services& services);

  // The checkpoint match id of the run ("" outside a journaled run: the
  // sandbox, or before the first start).
  std::string match_id;

  // Merges a profile the service sent with a receipt; false refuses it (and
  // nothing is recorded). Unset: the profile is taken as it is.
  std::function<bool(const Record& profile, std::int64_t identity_generation)> merge_online_profile;

  // ---- run start, tick, end ----
  // Opens the journal entry of the run; retried from the tick until it is open.
  bool begin_run(const std::string& match_id);
  // Forgets the journal (the sandbox starts none).
  void clear();
  void tick();
  // The offline boss checkpoint or the service's boss receipts.
  Record on_boss_victory(const Record& summary = Record::object());
  bool finalize_loss(const Record& summary = Record::object(), const std::string& outcome = "defeat");
  void abandon_and_leave(const Record& summary);
  Record result_summary() const;

  // ---- the service's answers ----
  void on_stage_ack(const Record& accepted_event_ids, const Record& statuses);
  void on_commit_ack(const Record& receipt, const Record& profile);
  void on_state_received(const Record& summary, const Record& profile);

  // ---- state ----
  bool journal_open() const { return open_; }
  // The economy owner is no longer the one the run started with: the run's
  // entry is out of reach for the rest of the run.
  bool owner_changed() const;
  bool commit_pending() const { return commit_failures_ > 0; }
  std::int64_t next_commit_attempt_ms() const { return commit_retry_at_ms_; }
  std::int64_t next_begin_attempt_ms() const { return begin_retry_at_ms_; }
  int commit_failures() const { return commit_failures_; }
  // The wait after the n-th failure in a row (n from 1): 1 s, 2 s, 4 s, 5 s, 5 s, ...
  static std::int64_t backoff_ms(int failures);

 private:
  std::int64_t now_ms() const;
  double checkpoint_clock() const;
  void try_begin();
  void tick_offline(std::int64_t due);
  void tick_online(std::int64_t due);
  void show_pending();

  RunController& run_;
  Services& services_;
  bool open_ = false;
  std::string owner_at_start_;
  std::int64_t identity_generation_ = 0;
  int begin_failures_ = 0;
  std::int64_t begin_retry_at_ms_ = 0;
  int commit_failures_ = 0;
  std::int64_t commit_retry_at_ms_ = 0;
};

}  // namespace vg

/*
 * Keeps a run's loot journal in step with its clock: the tick counts the closed time windows and
 * commits them or asks the service to. begin_run must come first, since an empty match_id turns
 * off the tick and the handling of answers. Offline the saved index moves on as soon as the
 * profile has written; online it moves only when a receipt comes back. That index and the online
 * request time live in the controller, the failure counts and back-off times here.
 */
#include "run/run_checkpoint_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "run/run_controller.h"
#include "run/services.h"

namespace vg {

namespace {

constexpr Color MINT_TOAST = Color::from_rgba8(0x8f, 0xe1, 0xbd);
constexpr Color CORAL_TOAST = Color::from_rgba8(0xff, 0x78, 0x95);

std::string item_id_of(const Record& item) { return item.is_object() ? string_or(item, "id", "") : ""; }

}  // namespace

RunCheckpointDriver::RunCheckpointDriver(RunController& run, Services& services) : run_(run), services_(services) {}

std::int64_t RunCheckpointDriver::now_ms() const { return services_.clock ? services_.clock->monotonic_ms() : 0; }

// Doubles the wait and then caps it: 3 failures give 4000 ms, while 4 reach 8000 and are cut to
// 5000. The loop stops at the cap, so a long series of failures cannot overflow.
std::int64_t RunCheckpointDriver::backoff_ms(int failures) {
  if (failures <= 0) return 0;
  std::int64_t wait = RETRY_FIRST_MS;
  for (int i = 1; i < failures && wait < RETRY_MAX_MS; ++i) wait *= 2;
  return std::min(wait, RETRY_MAX_MS);
}

// An owner that was empty at the start counts as unchanged.
bool RunCheckpointDriver::owner_changed() const {
  return services_.profile && !owner_at_start_.empty() && services_.profile->economy_owner() != owner_at_start_;
}

double RunCheckpointDriver::checkpoint_clock() const {
  // A negative service time means there is none to use, and the local clock stands in.
  if (run_.online_mode && run_.online_authoritative_elapsed >= 0.0) return run_.online_authoritative_elapsed;
  return std::max(0.0, run_.elapsed);
}

void RunCheckpointDriver::clear() {
  match_id.clear();
  open_ = false;
  owner_at_start_.clear();
  begin_failures_ = commit_failures_ = 0;
  begin_retry_at_ms_ = commit_retry_at_ms_ = 0;
}

bool RunCheckpointDriver::begin_run(const std::string& id) {
  clear();
  // clear() does not touch these two controller fields, so a new run has to reset them here.
  run_.checkpoint_last_saved_index = 0;
  run_.checkpoint_retry_after_msec = 0;
  match_id = id;
  if (services_.profile) {
    // Recorded at the start so that later checks and merges refer to the identity the run began
    // with, not to the one present when an answer arrives.
    owner_at_start_ = services_.profile->economy_owner();
    identity_generation_ = services_.profile->economy_identity_generation();
  }
  try_begin();
  return open_;
}

void RunCheckpointDriver::try_begin() {
  // A changed owner ends the attempts, so the run is not opened in someone else's journal.
  if (open_ || match_id.empty() || !services_.profile || owner_changed()) return;
  open_ = services_.profile->checkpoint_begin(match_id);
  if (open_) {
    begin_failures_ = 0;
    return;
  }
  // Opening is idempotent: try again later rather than leave the run uncollectable.
  ++begin_failures_;
  begin_retry_at_ms_ = now_ms() + backoff_ms(begin_failures_);
}

void RunCheckpointDriver::show_pending() {
  // Kept on screen while the write waits, without cutting other loot lines short.
  if (!run_._loot_toast_visible()) run_._show_loot_toast(PENDING_TOAST, CORAL_TOAST, true);
}

void RunCheckpointDriver::tick() {
  if (run_.game_state != GameState::Playing || match_id.empty()) return;
  if (!open_ && now_ms() >= begin_retry_at_ms_) try_begin();
  const double clock = checkpoint_clock();
  // Counts the windows fully closed: 299 s gives 0, 300 s gives 1 and 650 s gives 2.
  const auto due = static_cast<std::int64_t>(std::floor(clock / CHECKPOINT_SECONDS));
  if (run_.online_mode) {
    tick_online(due);
  } else {
    tick_offline(due);
  }
}

void RunCheckpointDriver::tick_online(std::int64_t due) {
  const std::int64_t now = now_ms();
  if (now < run_.checkpoint_retry_after_msec) return;
  // One deadline covers both requests below, so they go out at most once every 3 seconds.
  run_.checkpoint_retry_after_msec = now + ONLINE_REQUEST_PERIOD_MS;
  if (!services_.online) return;
  services_.online->queue_checkpoint_stage(match_id);
  // Only the newest closed window is asked for. The saved index is not moved here, so the request
  // repeats until a receipt raises it.
  if (due > run_.checkpoint_last_saved_index) services_.online->request_loot_checkpoint(match_id, due);
}

void RunCheckpointDriver::tick_offline(std::int64_t due) {
  if (run_.checkpoint_last_saved_index >= due) return;
  if (commit_failures_ > 0 && now_ms() < commit_retry_at_ms_) {
    show_pending();
    return;
  }
  // Several overdue checkpoints are banked one after another.
  while (run_.checkpoint_last_saved_index < due) {
    // Windows are written in order: with 1 saved and 3 due, 2 is committed and then 3. A failure
    // leaves the loop, so no later window gets ahead of an unsaved one.
    const std::int64_t index = run_.checkpoint_last_saved_index + 1;
    const Record receipt =
        services_.profile ? services_.profile->checkpoint_commit_local(match_id, index, run_.elapsed) : Record::object();
    // An empty receipt means nothing was saved, which includes having no profile.
    if (receipt.empty()) {
      ++commit_failures_;
      commit_retry_at_ms_ = now_ms() + backoff_ms(commit_failures_);
      run_._show_loot_toast(PENDING_TOAST, CORAL_TOAST, true);
      return;
    }
    commit_failures_ = 0;
    commit_retry_at_ms_ = 0;
    run_.checkpoint_last_saved_index = index;
    char text[64];
    std::snprintf(text, sizeof text, SAVED_TOAST, static_cast<int>(index));
    run_._show_loot_toast(text, MINT_TOAST);
  }
}

void RunCheckpointDriver::on_stage_ack(const Record& accepted_event_ids, const Record& statuses) {
  if (match_id.empty() || !services_.profile) return;
  Record map = Record::object();
  if (statuses.is_object())
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
      if (it->is_string()) map[it.key()] = *it;
  // An explicit status wins; an accepted id is added as staged only if the statuses did not name
  // it.
  if (accepted_event_ids.is_array())
    for (const Record& id : accepted_event_ids)
      if (id.is_string() && !map.contains(id.get<std::string>())) map[id.get<std::string>()] = "staged";
  services_.profile->checkpoint_mark_remote_statuses(match_id, map);
}

// The order of the steps matters: the receipt must belong to this run, the profile must be
// accepted, and the receipt must be recorded. A refusal at any of them returns before the index
// moves or the player is told of a save.
void RunCheckpointDriver::on_commit_ack(const Record& receipt, const Record& profile) {
  // 1.
  if (match_id.empty() || !receipt.is_object() || string_or(receipt, "match_id", "") != match_id) return;
  if (!services_.profile) return;
  // 2.
  if (profile.is_object() && !profile.empty() && merge_online_profile &&
      !merge_online_profile(profile, identity_generation_))
    return;
  // 3.
  if (!services_.profile->checkpoint_record_remote_receipt(match_id, receipt)) return;
  // 4.
  const std::string checkpoint = string_or(receipt, "checkpoint", "");
  // A boss receipt carries no window number, so it leaves the index alone.
  if (checkpoint != "boss") {
    const auto index = checked_int(std::strtod(checkpoint.c_str(), nullptr), 0, 1 << 30);
    // A late receipt cannot move the index back: 2 arriving after 3 leaves 3. Text that is no
    // number counts as 0 and changes nothing.
    run_.checkpoint_last_saved_index = std::max(run_.checkpoint_last_saved_index, index.value_or(0));
  }
  // 5.
  run_._show_loot_toast(SERVICE_SAVED_TOAST, MINT_TOAST);
}

void RunCheckpointDriver::on_state_received(const Record& summary, const Record& profile) {
  if (!run_.online_mode || match_id.empty() || !services_.online) return;
  if (services_.online->latest_checkpoint_match_id != match_id) return;
  // The profile is merged once here; the receipts below go with an empty one, which skips the
  // merge in on_commit_ack.
  if (profile.is_object() && !profile.empty() && merge_online_profile) merge_online_profile(profile, identity_generation_);
  if (const Record* receipts = get_array(summary, "receipts"))
    for (const Record& receipt : *receipts)
      if (receipt.is_object()) on_commit_ack(receipt, Record::object());
}

Record RunCheckpointDriver::on_boss_victory(const Record& summary) {
  if (!services_.profile) return Record::object();
  if (run_.online_mode && run_._boss_receipt_persisted_by_service()) {
    if (const Record* receipts = get_array(summary, "receipts"))
      for (const Record& receipt : *receipts)
        if (receipt.is_object()) services_.profile->checkpoint_record_remote_receipt(match_id, receipt);
    return summary;
  }
  return services_.profile->checkpoint_commit_local(match_id, 0, run_.elapsed, true);
}

// Online this needs a summary with content and returns false without one; offline the match id and
// outcome are enough.
bool RunCheckpointDriver::finalize_loss(const Record& summary, const std::string& outcome) {
  if (!services_.profile || match_id.empty()) return false;
  if (run_.online_mode)
    return summary.is_object() && !summary.empty() &&
           services_.profile->checkpoint_record_remote_terminal(match_id, summary, outcome);
  return services_.profile->checkpoint_finish_loss(match_id, outcome);
}

void RunCheckpointDriver::abandon_and_leave(const Record& summary) { finalize_loss(summary, "abandon"); }

Record RunCheckpointDriver::result_summary() const {
  Record summary = services_.profile ? services_.profile->checkpoint_summary(match_id) : Record::object();
  std::int64_t secured = int_or(summary, "secured_gold", 0);
  // Negative amounts count as 0, so they cannot lower the gold already secured.
  secured += std::max<std::int64_t>(0, int_or(run_.boss_result_receipt, "gold", 0));
  secured += std::max<std::int64_t>(0, run_.checkpoint_postboss_gold);
  summary["secured_gold"] = secured;
  // Guarantees an array, even when the key is missing, for the reference and the appends below.
  if (!summary["secured_items"].is_array()) summary["secured_items"] = Record::array();
  Record& items = summary["secured_items"];
  // Items merge by id and the first one wins: the journal's entry stays, then the boss receipt's,
  // then the later loot. Added items without an id are left out.
  auto listed = [&items](const std::string& id) {
    return std::any_of(items.begin(), items.end(), [&](const Record& it) { return item_id_of(it) == id; });
  };
  auto add = [&](const Record* list) {
    if (!list || !list->is_array()) return;
    for (const Record& item : *list) {
      const std::string id = item_id_of(item);
      if (!id.empty() && !listed(id)) items.push_back(item);
    }
  };
  add(get_array(run_.boss_result_receipt, "items"));
  add(&run_.checkpoint_postboss_items);
  return summary;
}

}  // namespace vg

// What every handler shares: the plain answers and the bearer check, in
// the two shapes the handlers use it (inside the handler's own transaction,
// and on its own before the body is read).
#include "service/api.h"
#include "service/api_fields.h"
#include "service/credentials.h"

namespace vg::service {

ApiResponse ok_answer(Record body) {
  ApiResponse out;
  out.status = 200;
  out.body = std::move(body);
  return out;
}

ApiResponse storage_failure() { return error_answer(503, errors::kStorage); }

void commit_and_answer(StorageTransaction& tx, Record answer, Reply& reply) {
  if (tx.failed() || !tx.commit()) return reply(storage_failure());
  reply(ok_answer(std::move(answer)));
}

std::optional<std::string> bearer_token(const ApiRequest& request) {
  if (!request.authorization) return std::nullopt;
  std::string_view value = *request.authorization;
  constexpr std::string_view prefix = "Bearer ";
  if (value.size() <= prefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if ((value[i] | 0x20) != (prefix[i] | 0x20)) return std::nullopt;
  std::string token = fields::trim(value.substr(prefix.size()));
  if (!is_token_shape(token)) return std::nullopt;
  return token;
}

std::optional<Api::Auth> Api::authenticate(StorageTransaction& tx, const ApiRequest& request, Reply& reply) {
  ApiResponse denied;
  auto auth = authenticate(tx, request, denied);
  if (!auth) reply(std::move(denied));
  return auth;
}

bool Api::signed_in(const ApiRequest& request, Reply& reply) {
  auto check = storage_.begin(false);
  return authenticate(*check, request, reply).has_value();
}

void Api::rosters_changed(const std::vector<std::string>& lobby_ids) {
  if (!lobby_events_) return;
  for (const std::string& id : lobby_ids) lobby_events_->roster_changed(id);
}

}  // namespace vg::service

/*
 * Judges push records against process-wide state guarded by one mutex: the session batch, the
 * control request types and, per appid, the newest push date and number seen. SetControlTypes
 * accepts types only between InitResources and FreeResources, and both Init and FreeResources
 * forget them. Process classifies a record and builds any reply. A control type then skips the
 * batch and staleness checks, which apply only to records that want a reply.
 */
#include "procpush/processor.h"

#include <cstdio>
#include <cstring>

#include "procpush/push_pack.h"
#include "procpush/texts.h"

namespace procpush {
namespace {

// Every text fits: the longest is under 100 bytes.
template <typename... Args>
void Format(char* text, const char* format, Args... args) {
  // A null buffer is allowed: Process then returns its code with no text.
  if (text == nullptr) return;
    // The formats are our own GBK table entries, never outside text.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  std::snprintf(text, PROCPUSH_TEXT_SIZE, format, args...);
#pragma GCC diagnostic pop
}

}  // namespace

void PushProcessor::Init(int32_t batch) {
  std::lock_guard<std::mutex> lock(mu_);
  batch_ = batch;
  control_count_ = 0;
  stale_.clear();
  recency_.clear();
}

void PushProcessor::InitResources() {
  std::lock_guard<std::mutex> lock(mu_);
  resources_ = true;
}

bool PushProcessor::FreeResources() {
  std::lock_guard<std::mutex> lock(mu_);
  bool had = resources_;
  resources_ = false;
  control_count_ = 0;
  return had;
}

int PushProcessor::SetControlTypes(int count, const int* types) {
  std::lock_guard<std::mutex> lock(mu_);
  // A negative count passes and stores none, so types may then be null.
  if (!resources_ || count > PROCPUSH_MAX_CONTROL_TYPES || (count > 0 && types == nullptr)) {
    return -1;
  }
  control_count_ = count < 0 ? 0 : count;
  for (int i = 0; i < control_count_; ++i) control_types_[i] = types[i];
  return 0;
}

bool PushProcessor::IsControlType(uint32_t request_type) const {
  for (int i = 0; i < control_count_; ++i) {
    if (static_cast<uint32_t>(control_types_[i]) == request_type) return true;
  }
  return false;
}

bool PushProcessor::IsStale(int32_t appid, int32_t push_date, int32_t push_number) {
  // New appids go to the front of recency_; past PROCPUSH_MAX_STALE_APPIDS the one at the back is
  // erased, and a first record is never stale.
  auto [it, inserted] = stale_.try_emplace(appid, StaleEntry{push_date, push_number, {}});
  if (inserted) {
    recency_.push_front(appid);
    it->second.recency = recency_.begin();
    if (stale_.size() > PROCPUSH_MAX_STALE_APPIDS) {
      stale_.erase(recency_.back());
      recency_.pop_back();
    }
    return false;
  }
  StaleEntry& entry = it->second;
  // Any record of a known appid, stale or not, moves it to the front.
  recency_.splice(recency_.begin(), recency_, entry.recency);
  // With {500, 3} stored: date 499 is stale for any number, date 500 needs number 4 or more, and
  // date 501 is stored with any number.
  if (push_date < entry.push_date) return true;
  if (push_date == entry.push_date) {
    if (push_number <= entry.push_number) return true;
    entry.push_number = push_number;
    return false;
  }
  entry.push_date = push_date;
  entry.push_number = push_number;
  return false;
}

int PushProcessor::Process(const PushPack* record, PushPack* reply, int* need_reply,
                           int* is_control, char* text) {
  if (text != nullptr) text[0] = '\0';
  if (record == nullptr || reply == nullptr || need_reply == nullptr || is_control == nullptr) {
    if (need_reply != nullptr) *need_reply = 0;
    if (is_control != nullptr) *is_control = 0;
    return -1;
  }
  *need_reply = 0;
  *is_control = 0;
  const Texts& texts = GbkTexts();
  uint32_t request_type = ReadU32(*record, PUSHPACK_REQUEST_TYPE);
  PushKind kind = KindOf(*record);
  if (kind == PushKind::kNone) {
    Format(text, texts.not_push_data, request_type);
    return -1;
  }
  // Built before the lock and before any check, so a record refused for its batch or staleness
  // still has its reply.
  if (WantsReply(*record, kind)) {
    BuildReply(*record, reply);
    *need_reply = 1;
  }

  std::lock_guard<std::mutex> lock(mu_);
  if (IsControlType(request_type)) {
    *is_control = 1;
    Format(text, texts.control, request_type);
    return 0;
  }
  // Records that want no reply are accepted without batch or staleness checks.
  if (*need_reply) {
    int32_t record_batch = ReadI32(*record, PUSHPACK_BATCH);
    if (record_batch != batch_) {
      Format(text, texts.other_batch, static_cast<long>(batch_), static_cast<long>(record_batch));
      return -2;
    }
    int32_t appid = ReadI32(*record, PUSHPACK_APPID);
    int32_t push_date = ParsePushDate(Bytes(*record, PUSHPACK_PUSH_DATE, PUSHPACK_PUSH_DATE_SIZE));
    // The push number is PushID / 100, unsigned, then compared as a signed 32-bit value.
    int32_t push_number = static_cast<int32_t>(ReadU32(*record, PUSHPACK_PUSH_ID) / 100);
    if (IsStale(appid, push_date, push_number)) {
      Format(text, texts.stale, static_cast<int>(appid), static_cast<long>(push_date),
             static_cast<long>(push_number));
      return -3;
    }
  }
  Format(text, texts.accepted);
  return 0;
}

PushProcessor& Processor() {
  // Never destroyed: the receiver's thread may still judge a record while the
  // process unloads the library.
  static PushProcessor* processor = new PushProcessor;
  return *processor;
}

}  // namespace procpush

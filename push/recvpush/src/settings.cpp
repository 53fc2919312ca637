/*
 * Holds the adjustable waits as atomics that threads read without a lock. RunPacketHook copies the
 * hook pointer under hook_mu and calls it outside the lock, so a hook replaced meanwhile stays
 * alive until its call returns.
 */
#include "recvpush/settings.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace recvpush {
namespace {

std::atomic<int> reconnect_wait_ms{2000};
std::atomic<int> pop_timeout_ms{1000};
std::atomic<int> stop_wait_ms{60000};

std::mutex hook_mu;
std::shared_ptr<PacketHook> hook;

}  // namespace

int ReconnectWaitMs() { return reconnect_wait_ms; }
void SetReconnectWaitMs(int ms) { reconnect_wait_ms = ms; }
int PopTimeoutMs() { return pop_timeout_ms; }
void SetPopTimeoutMs(int ms) { pop_timeout_ms = ms; }
int StopWaitMs() { return stop_wait_ms; }
void SetStopWaitMs(int ms) { stop_wait_ms = ms; }

void SetPacketHook(PacketHook new_hook) {
  std::lock_guard<std::mutex> lock(hook_mu);
  // An empty function clears the hook, so RunPacketHook then calls nothing.
  hook = new_hook ? std::make_shared<PacketHook>(std::move(new_hook)) : nullptr;
}

void RunPacketHook() {
  std::shared_ptr<PacketHook> current;
  {
    std::lock_guard<std::mutex> lock(hook_mu);
    current = hook;
  }
  if (current) (*current)();
}

}  // namespace recvpush

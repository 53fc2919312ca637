// The receiver's two threads. Each ends by calling gen->ThreadEnded().
#pragma once

#include <memory>

#include "recvpush/generation.h"
#include "recvpush/receiver.h"

namespace recvpush {

// Keeps the connection up and lets the client take packets in.
void RunReceiveThread(Receiver& receiver, std::shared_ptr<Generation> gen);

// Takes packets, decodes, judges, answers and queues them.
void RunProcessThread(Receiver& receiver, std::shared_ptr<Generation> gen);

}  // namespace recvpush

// The queue service's and the file transfer's handling of replies a server
// sent. A stand-in link hands out the input as replies; the requests go
// nowhere. Input: one byte picking the location word (1 or 2), then in turn a
// byte picking an export and the replies that export reads, each as its
// length (2 bytes, little-endian) and its bytes.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "queue.h"
#include "vexalib.h"

namespace {

class InputLink final : public vexa::QueueLinkStandIn {
 public:
  InputLink(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Send(const uint8_t*, int) override { return 1; }
  int Read(vexa::QueueReply* reply) override {
    if (pos_ + 2 > size_) return 0;
    size_t length = data_[pos_] | (static_cast<size_t>(data_[pos_ + 1]) << 8);
    pos_ += 2;
    length = std::min({length, size_ - pos_, static_cast<size_t>(vexa::kMaxBody)});
    std::memcpy(reply->body, data_ + pos_, length);
    reply->length = static_cast<int>(length);
    pos_ += length;
    return 1;
  }
  // The next request byte, or -1 at the end of the input.
  int NextRequest() { return pos_ < size_ ? data_[pos_++] : -1; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

const std::string& DownloadPath() {
  static const std::string path = "/tmp/fuzz_queue_reply." + std::to_string(::getpid());
  return path;
}

void Call(int request, int handle) {
  int code = 0;
  char text[300];
  char out[8200];
  int a = 0;
  int b = 0;
  int c = 0;
  switch (request % 9) {
    case 0:
      VexaQueueLogin(handle, "user", "password", &code, text);
      VexaSetLogined(handle, "user", "password");
      break;
    case 1:
      VexaCreateQueue(handle, "queue", out, 1, 2, &code, text);
      break;
    case 2:
      VexaReadQueue(handle, "queue", out, static_cast<int>(sizeof out), &a, &b, &c, &code, text);
      break;
    case 3:
      VexaQueueQueryResult(handle, out, static_cast<int>(sizeof out), &a, &code, text);
      break;
    case 4:
      VexaQueueQueryResult(handle, out, 8, &a, &code, text);
      break;
    case 5:
      VexaGetFileName(handle, 1, 2, out, &code, text);
      break;
    case 6:
      VexaGetFile(handle, 1, 2, DownloadPath().c_str(), &code, text);
      break;
    case 7:
      VexaDeleteQueue(handle, "queue", &code, text);
      break;
    default:
      VexaCommit(handle, &code, text);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const int handle = [] {
    int code = 0;
    char text[300];
    VexaInit(&code, text);
    return VexaNewHandle();
  }();
  VexaSetLogined(handle, "user", "password");
  VexaSetLocation(handle, (data[0] & 1) + 1, 3);
  InputLink link(data + 1, size - 1);
  vexa::SetQueueLinkStandIn(&link);
  for (int request = link.NextRequest(); request >= 0; request = link.NextRequest()) {
    Call(request, handle);
  }
  vexa::SetQueueLinkStandIn(nullptr);
  ::unlink(DownloadPath().c_str());
  return 0;
}

// Frames per second through the routing library's frame path without the
// socket: header coding with CRC-16, LZO compression and the body cipher, and
// the reverse; the body cipher alone; and the CRC-16 throughput beside a
// memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "cipher/cipher.h"
#include "frame.h"
#include "state.h"
#include "transport.h"

namespace {

using vexa::Frame;

// A body of order records with varying numbers: it compresses to about half,
// like the records applications send.
std::string SampleBody(int size) {
  std::string body;
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  char record[96];
  while (body.size() < static_cast<size_t>(size)) {
    std::snprintf(record, sizeof record, "acct=%07u px=%u.%02u qty=%u side=%c;", next() % 10000000,
                  next() % 5000, next() % 100, next() % 1000, next() % 2 ? 'B' : 'S');
    body += record;
  }
  body.resize(size);
  return body;
}

vexa::ConnectionRecord CipherRecord(int type) {
  vexa::ConnectionRecord record;
  record.encryption_on = 1;
  record.cipher_type = type;
  cipher::_cs_gen_key(record.key_material, type == 3 ? 24 : 16);
  return record;
}

void Cipher(const vexa::ConnectionRecord& record, uint8_t* body, int length, bool encrypt) {
  cipher::KeyBufferContext context;
  cipher::_cs_keybuff_set_cipher(&context, record.cipher_type, record.key_material);
  if (encrypt) {
    cipher::_cs_keybuff_encrypt(&context, body, body, length);
  } else {
    cipher::_cs_keybuff_decrypt(&context, body, body, length);
  }
}

// Builds, compresses, enciphers and codes one frame, as a sender does.
void EncodeFrame(const vexa::ConnectionRecord& record, const std::string& body, Frame* frame) {
  std::memset(&frame->header, 0, sizeof frame->header);
  frame->header.type = vexa::kData;
  frame->header.priority = 1;
  frame->header.length = static_cast<int32_t>(body.size());
  std::memcpy(frame->body, body.data(), body.size());
  vexa::CompressFrameBody(frame, vexa::kCompressTry, record);
  Cipher(record, frame->body, frame->header.length, true);
  vexa::CodeHeader(&frame->header, vexa::kEncode);
}

void BM_EncodeFrame(benchmark::State& state) {
  const std::string body = SampleBody(static_cast<int>(state.range(0)));
  const vexa::ConnectionRecord record = CipherRecord(static_cast<int>(state.range(1)));
  Frame frame;
  for (auto _ : state) {
    EncodeFrame(record, body, &frame);
    benchmark::DoNotOptimize(frame);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
  state.counters["wire_body"] = frame.header.length;
}

void BM_DecodeFrame(benchmark::State& state) {
  const std::string body = SampleBody(static_cast<int>(state.range(0)));
  const vexa::ConnectionRecord record = CipherRecord(static_cast<int>(state.range(1)));
  Frame wire;
  EncodeFrame(record, body, &wire);
  int wire_length;
  {
    Frame probe = wire;
    vexa::CodeHeader(&probe.header, vexa::kDecode);
    wire_length = probe.header.length;
  }
  Frame frame;
  uint8_t out[vexa::kMaxBody];
  for (auto _ : state) {
    std::memcpy(&frame, &wire, vexa::kHeaderSize + wire_length);
    if (!vexa::CodeHeader(&frame.header, vexa::kDecode)) state.SkipWithError("CRC");
    Cipher(record, frame.body, frame.header.length, false);
    int length = 0;
    if (frame.header.compressed &&
        !vexa::DecompressToCaller(frame.body, frame.header.length, out, sizeof out, &length,
                                  nullptr, nullptr)) {
      state.SkipWithError("decompress");
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

// One body enciphered in place with the connection key, as a send does when
// the body goes uncompressed; a round trip through a routing server pays
// this four times (the client's send and read, the server's read and send).
void BM_EncipherBody(benchmark::State& state) {
  std::string body = SampleBody(static_cast<int>(state.range(0)));
  const vexa::ConnectionRecord record = CipherRecord(static_cast<int>(state.range(1)));
  auto* bytes = reinterpret_cast<uint8_t*>(body.data());
  for (auto _ : state) {
    Cipher(record, bytes, static_cast<int>(body.size()), true);
    benchmark::DoNotOptimize(bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.size()));
}

void BM_Crc16(benchmark::State& state) {
  const std::string bytes = SampleBody(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vexa::Crc16(bytes.data(), bytes.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_Memcpy(benchmark::State& state) {
  const std::string bytes = SampleBody(static_cast<int>(state.range(0)));
  std::string copy(bytes.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// Body sizes 64 B, 1 KiB and the largest body (8116 B, an 8 KiB frame); cipher
// types 1 (16-byte key) and 3 (24-byte key).
void FrameArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"body", "cipher"});
  for (int type : {1, 3}) {
    for (int size : {64, 1024, vexa::kMaxBody}) b->Args({size, type});
  }
}

BENCHMARK(BM_EncodeFrame)->Apply(FrameArgs);
BENCHMARK(BM_DecodeFrame)->Apply(FrameArgs);
BENCHMARK(BM_EncipherBody)->Apply(FrameArgs);
BENCHMARK(BM_Crc16)->Arg(64)->Arg(1024)->Arg(vexa::kMaxBody);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(1024)->Arg(vexa::kMaxBody);

}  // namespace

BENCHMARK_MAIN();

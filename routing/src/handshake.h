// The start of every outgoing long- or short-frame connection: the hello with
// the library's public key, the other end's key exchange with the connection
// key, the optional certification, and the keepalive-enable and version
// messages that follow.
#pragma once

#include <cstdint>

#include "frame.h"
#include "state.h"

namespace vexa {

inline constexpr int kHelloSize = 264;  // key length, 256-byte key area, parent pid
inline constexpr int kKeyExchangeSize =
    276;  // m, type, 256-byte key area, flags, compression, interval
inline constexpr int kPublicKeyArea = 256;
inline constexpr int kCertifyFailSize = 304;  // code and a 300-byte text
inline constexpr int kVersionSize = 20;
inline constexpr char kVersionText[] = "4.5.0.2";

inline constexpr int32_t kFlagKeepalive = 1;
inline constexpr int32_t kFlagCertification = 2;

// Where the fields of the handshake bodies stand (byte offsets).
namespace hello {
inline constexpr int kKeyLength = 0;
inline constexpr int kPublicKey = 4;  // kPublicKeyArea bytes
inline constexpr int kParentPid = 260;
}  // namespace hello
// Also the answer of a slot owner on a new link.
namespace key_exchange {
inline constexpr int kEncipheredLength = 0;
inline constexpr int kCipherType = 4;
inline constexpr int kEncipheredKey = 8;  // kPublicKeyArea bytes
inline constexpr int kFlags = 264;
inline constexpr int kCompressionDefault = 268;
inline constexpr int kPingInterval = 272;
}  // namespace key_exchange
namespace certify_fail {
inline constexpr int kCode = 0;
inline constexpr int kText = 4;  // kCertifyFailSize - 4 bytes
}  // namespace certify_fail

// Sends the hello (type 1) on the record's connection. 1 / 0.
int SendHello(ConnectionRecord& record, int* code, char* text);

// Waits for the key exchange and, when asked, runs the certification. The
// record takes the connection key, cipher type, address words, keepalive flag,
// ping interval and compression default. 1 handshake done, 0 failed.
int ClientKeyExchange(ConnectionRecord& record, int* code, char* text);

// The server end, on a connection this library accepted: waits without limit
// for the peer's hello, takes its source words as the connection address,
// makes a connection key for `cipher_type`, enciphers it with the peer's
// public key and answers with the key exchange (flags, compression default
// and ping interval 0). The record takes the cipher type and key. A hello too
// short for its key, or a key that cannot be loaded or used, gives -105
// "非预期的消息:1" and 0. 1 / 0.
int ServerKeyExchange(ConnectionRecord& record, int32_t cipher_type, int* code, char* text);

// Clears the 30-byte key area and puts a connection key for `cipher_type`
// into it: the type-0 key text for 0, 24 random bytes for 3, 16 for any other
// type. Returns the key length, or 0 when no random key could be made.
int MakeConnectionKey(int32_t cipher_type, uint8_t area[kKeyMaterialSize]);

// Takes a key-exchange body (type 2) into `record`: checks its lengths,
// deciphers the connection key with the library's key pair and copies the
// fields; the address words come from `source`. A body that is too short, a
// key length outside 1 to 256 or a key that does not decipher gives -105
// "非预期的消息:2" and 0.
int TakeKeyExchange(ConnectionRecord& record, const uint32_t source[5], const uint8_t* body,
                    int length, int* code, char* text);

// Sends keepalive enable (type 34) in the record's framing and marks the
// record keepalive-active whatever the send gave. Result: that of the send.
int EnableKeepalive(ConnectionRecord& record, int* code, char* text);

// Sends the version (type 39, "4.5.0.2" in 20 bytes) in the record's framing.
int SendVersion(ConnectionRecord& record, int* code, char* text);

// The parent process id of the calling process, or -1 when it cannot be found.
int32_t GetParentProcessId();
// Test seam: replaces the lookup (nullptr restores getppid).
void SetParentProcessIdSource(int32_t (*source)());

// The fields of an outgoing control message: priority 1, destination word 5
// the record's peer word 5, source words the connection address.
void FillControlHeader(const ConnectionRecord& record, uint16_t type, int length,
                       PacketHeader* header);

}  // namespace vexa

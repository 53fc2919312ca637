// The cipher library the routing library calls: a key pair with public-key
// encipherment of a connection key, random keys, and an in-place,
// length-preserving body cipher keyed by a 30-byte key area.
//
// This is our own stand-in, built only from standard constructions in
// OpenSSL's libcrypto. It speaks only to itself: both ends of a connection
// must use it.
//
// Key pair and public-key encipherment: an X25519 sealed box.
//   - The public key is the 32 raw bytes of an X25519 key.
//   - Encipherment makes an ephemeral X25519 key, derives an AES-256-GCM key
//     and nonce from the shared secret with HKDF-SHA256 (salt: ephemeral key
//     and recipient key), and outputs ephemeral key (32) || ciphertext || tag
//     (16): 48 bytes more than the input, at most 78 for the 30-byte maximum.
//   - Decipherment checks the tag, so a wrong key pair or a damaged input is
//     reported (-1) instead of giving a garbage key.
//
// Body cipher ("key buffer" cipher), chosen per cipher type:
//   - Type 0: bodies are not enciphered (the caller never asks).
//   - Type 3 (24-byte key): AES-256; any other type (16-byte key): AES-128.
//     Subkeys come from the 30-byte key area by HKDF-SHA256 with the type in
//     the info, so each type has its own keys.
//   - Bodies of 16 bytes or more: AES-XTS (IEEE 1619) with ciphertext
//     stealing; the tweak is the body length.
//   - Bodies of 2 to 15 bytes: FF1 format-preserving encryption (NIST SP
//     800-38G) over radix 256 with AES.
//   - A 1-byte body is XORed with a key-derived byte.
// Limits, by design of the protocol (the frame has no room for a nonce or a
// tag): the body cipher is deterministic, so equal bodies of equal length
// under one key give equal ciphertexts (and XTS shows equal 16-byte blocks at
// equal positions); a damaged body is not detected but deciphers to garbage;
// bodies of 2 or 3 bytes are below FF1's recommended domain size, and a
// 1-byte body is only masked.
#pragma once

#include <cstdint>

namespace cipher {

// A key pair (from _cs_gen_keypair) or a peer's public key (_cs_get_pubkey).
struct KeyHandle;

inline constexpr int kPublicKeyCapacity = 256;
inline constexpr int kKeyAreaSize = 30;
inline constexpr int kSealedOverhead = 48;

// Starts and stops the library; Initialize returns false when libcrypto
// cannot provide what the library needs.
bool Initialize();
void Shutdown();

// A new key pair, or nullptr on failure.
KeyHandle* _cs_gen_keypair();
// Writes the public key into `out` (kPublicKeyCapacity bytes, cleared by the
// caller); returns its length (32), or 0 on failure.
int _cs_put_pubkey(KeyHandle* key, unsigned char* out);
// Frees a key pair or a public key; nullptr is ignored.
void _cs_close_keyhandle(KeyHandle* key);
// A public-key handle from a peer's key bytes; nullptr when the length is not
// that of a key (at most 256 are ever read) or the key is malformed.
KeyHandle* _cs_get_pubkey(const unsigned char* bytes, int length);
// Enciphers `length` (1 to 30) bytes for the holder of `public_key`; returns
// the output length (length + 48), or -1.
int _cs_public_encrypt(int length, const unsigned char* in, unsigned char* out,
                       KeyHandle* public_key);
// Deciphers into `out` (a 30-byte area); returns the key length, or -1 when
// the input was not made for this key pair or was damaged.
int _cs_private_decrypt(int length, const unsigned char* in, unsigned char* out,
                        KeyHandle* key_pair);
// Fills `area` with n random bytes; 1, or 0 on failure.
int _cs_gen_key(unsigned char* area, int n);

// The body cipher's work area; callers keep it on their own stack.
struct KeyBufferContext {
  alignas(16) unsigned char work[8192];
};
// Prepares `context` for cipher `type` with the 30-byte key area; 1 / 0.
int _cs_keybuff_set_cipher(KeyBufferContext* context, int type, const unsigned char* key);
// Enciphers or deciphers n bytes; `in` may equal `out` (in place). The output
// has exactly n bytes. 1 / 0.
int _cs_keybuff_encrypt(KeyBufferContext* context, const unsigned char* in, unsigned char* out,
                        int n);
int _cs_keybuff_decrypt(KeyBufferContext* context, const unsigned char* in, unsigned char* out,
                        int n);

}  // namespace cipher

/*
 * Implements the cipher header on OpenSSL 3's EVP interface: a sealed box for the connection key
 * and a length-preserving body cipher. The sealed box derives an AES-256-GCM key and nonce by HKDF
 * from an X25519 shared secret and writes ephemeral key, ciphertext and tag.
 * _cs_keybuff_set_cipher derives the body subkeys once per thread and key and copies them, marked,
 * into the caller's context. Crypt reads them back and picks XTS, FF1 or a one-byte mask by body
 * length. Algorithms are fetched once per process, while cipher contexts and XTS key schedules are
 * kept per thread, so no per-body state is shared between threads.
 */
#include "cipher/cipher.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

namespace cipher {

// has_private is true only for handles made by _cs_gen_keypair; _cs_private_decrypt refuses
// handles without it, so a peer's public key cannot open a box.
struct KeyHandle {
  EVP_PKEY* key = nullptr;
  bool has_private = false;
};

namespace {

constexpr int kX25519KeySize = 32;
constexpr int kGcmTagSize = 16;
// The GCM nonce comes from the same HKDF output as the key, in the 12 bytes after the first 32.
constexpr int kGcmNonceSize = 12;
constexpr uint32_t kPreparedMagic = 0x4B425546;  // marks a prepared context

// Ciphers and the KDF are fetched once and kept for the life of the process.
struct Algorithms {
  EVP_CIPHER* xts128 = nullptr;
  EVP_CIPHER* xts256 = nullptr;
  EVP_CIPHER* ecb128 = nullptr;
  EVP_CIPHER* ecb256 = nullptr;
  EVP_CIPHER* gcm256 = nullptr;
  EVP_KDF* hkdf = nullptr;
  // A fetch that fails leaves its pointer null, so ok() turns false and Initialize reports it.
  bool ok() const { return xts128 && xts256 && ecb128 && ecb256 && gcm256 && hkdf; }
};

const Algorithms& Algos() {
  // The lambda runs once even when threads race here, as static locals are initialized once; the
  // struct is never freed, so the fetched algorithms outlive every thread's cached contexts.
  static const Algorithms* algorithms = [] {
    auto* a = new Algorithms;
    a->xts128 = EVP_CIPHER_fetch(nullptr, "AES-128-XTS", nullptr);
    a->xts256 = EVP_CIPHER_fetch(nullptr, "AES-256-XTS", nullptr);
    a->ecb128 = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    a->ecb256 = EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr);
    a->gcm256 = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    a->hkdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return a;
  }();
  return *algorithms;
}

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

// One cipher context per thread and purpose, reused for every body, so the
// per-frame path allocates nothing once a thread has started.
EVP_CIPHER_CTX* ThreadCtx(int slot) {
  // Slot 0 is XTS encipherment, 1 is FF1's ECB and 2 is XTS decipherment; each is made on first
  // use in a thread and freed when that thread ends.
  thread_local CipherCtx contexts[3];
  if (!contexts[slot]) contexts[slot].reset(EVP_CIPHER_CTX_new());
  return contexts[slot].get();
}

bool Hkdf(const unsigned char* ikm, size_t ikm_length, const unsigned char* salt,
          size_t salt_length, const unsigned char* info, size_t info_length, unsigned char* out,
          size_t out_length) {
  EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(Algos().hkdf);
  if (ctx == nullptr) return false;
  char digest[] = "SHA256";
  OSSL_PARAM params[5];
  int n = 0;
  params[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0);
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                                  const_cast<unsigned char*>(ikm), ikm_length);
  // An empty salt is left out of the parameters entirely rather than passed as a zero-length
  // string; Derive passes none.
  if (salt_length > 0) {
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                                    const_cast<unsigned char*>(salt), salt_length);
  }
  params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO,
                                                  const_cast<unsigned char*>(info), info_length);
  params[n] = OSSL_PARAM_construct_end();
  bool ok = EVP_KDF_derive(ctx, out, out_length, params) == 1;
  EVP_KDF_CTX_free(ctx);
  return ok;
}

// ---- Body cipher --------------------------------------------------------

struct Prepared {
  // Written first by Derive, so Crypt can tell a context prepared by _cs_keybuff_set_cipher from
  // any other bytes.
  uint32_t magic;
  int type;
  int key_bytes;  // 16 (AES-128) or 32 (AES-256)
  // XTS takes two keys of key_bytes each, so 32 of the 64 bytes are used for AES-128 and all 64
  // for AES-256.
  unsigned char xts_key[64];
  unsigned char ff1_key[32];
  unsigned char mask;
};
// Prepared is copied byte-wise into and out of the caller's work area, which must be large enough
// to hold it.
static_assert(sizeof(Prepared) <= sizeof(KeyBufferContext::work));

// One HKDF output is split into the XTS key pair, the FF1 key and the mask byte: 64 + 32 + 1 = 97
// bytes for type 3, and 32 + 16 + 1 = 49 for other types, so the 97-byte buffer fits either.
bool Derive(int type, const unsigned char* key, Prepared* out) {
  out->magic = kPreparedMagic;
  out->type = type;
  out->key_bytes = type == 3 ? 32 : 16;
  unsigned char info[20] = "keybuff cipher ";
  uint32_t t = static_cast<uint32_t>(type);
  // The info is the 15-character text followed by the type in four little-endian bytes, 19 in all,
  // so each type draws different subkeys from one key area.
  for (int i = 0; i < 4; ++i) info[15 + i] = static_cast<unsigned char>(t >> (8 * i));
  unsigned char derived[2 * 32 + 32 + 1];
  size_t need = 2 * out->key_bytes + out->key_bytes + 1;
  if (!Hkdf(key, kKeyAreaSize, nullptr, 0, info, 19, derived, need)) return false;
  std::memcpy(out->xts_key, derived, 2 * out->key_bytes);
  std::memcpy(out->ff1_key, derived + 2 * out->key_bytes, out->key_bytes);
  out->mask = derived[3 * out->key_bytes];
  // The subkeys now live only in out, so the intermediate copy is wiped.
  OPENSSL_cleanse(derived, sizeof derived);
  return true;
}

// The key a thread's XTS context of one direction was last keyed with. A
// connection enciphers and deciphers many bodies under one key, so each
// direction keeps its key schedule and a body only sets its tweak.
struct XtsKeyed {
  const EVP_CIPHER* cipher = nullptr;
  unsigned char key[64] = {};

  // Wipes the remembered key when the thread ends.
  ~XtsKeyed() { OPENSSL_cleanse(key, sizeof key); }
  bool Matches(const EVP_CIPHER* c, const unsigned char* k, size_t length) const {
    return cipher == c && std::memcmp(key, k, length) == 0;
  }
};

// The tweak holds n in its low four bytes, little-endian, and zeros after them: a 100-byte body
// gets 0x64 followed by fifteen zeros.
bool Xts(const Prepared& p, const unsigned char* in, unsigned char* out, int n, bool encrypt) {
  unsigned char tweak[16] = {};
  for (int i = 0; i < 4; ++i)
    tweak[i] = static_cast<unsigned char>(static_cast<uint32_t>(n) >> (8 * i));
  thread_local XtsKeyed keyed[2];
  // Each direction keeps its own record, matching its own context in slot 0 or 2, because each
  // context holds the schedule of its own direction.
  XtsKeyed& last = keyed[encrypt ? 0 : 1];
  EVP_CIPHER_CTX* ctx = ThreadCtx(encrypt ? 0 : 2);
  const EVP_CIPHER* xts = p.key_bytes == 32 ? Algos().xts256 : Algos().xts128;
  const size_t key_length = 2 * static_cast<size_t>(p.key_bytes);
  if (ctx == nullptr) return false;
  bool ready = false;
  if (last.Matches(xts, p.xts_key, key_length)) {
    // With the same cipher and key already loaded, passing a null cipher and key only resets the
    // tweak and direction, so the key schedule is reused.
    ready = EVP_CipherInit_ex2(ctx, nullptr, nullptr, tweak, encrypt ? 1 : 0, nullptr) == 1;
  } else {
    // The record is cleared before rekeying, so a failed init is never later taken for a match.
    last.cipher = nullptr;
    ready = EVP_CipherInit_ex2(ctx, xts, p.xts_key, tweak, encrypt ? 1 : 0, nullptr) == 1;
    if (ready) {
      last.cipher = xts;
      std::memcpy(last.key, p.xts_key, key_length);
    }
  }
  int written = 0;
  // For n of 16 or more, XTS with stealing yields exactly n bytes in one update; any other count
  // counts as failure.
  return ready && EVP_CipherUpdate(ctx, out, &written, in, n) == 1 && written == n;
}

// FF1 (NIST SP 800-38G) over radix 256 with an empty tweak. With radix 256 a
// numeral string is a big-endian byte string, so the modular arithmetic is
// byte addition with carry.
class Ff1 {
 public:
  // Keeps a reference to the caller's Prepared, so it is built and run within one expression, as
  // Crypt does.
  explicit Ff1(const Prepared& p) : p_(p) {}

  bool Run(const unsigned char* in, unsigned char* out, int n, bool encrypt) {
    ctx_ = ThreadCtx(1);
    const EVP_CIPHER* ecb = p_.key_bytes == 32 ? Algos().ecb256 : Algos().ecb128;
    // FF1 uses only the forward AES block function in both directions, so the ECB context is
    // always set for encryption.
    if (ctx_ == nullptr || EVP_EncryptInit_ex2(ctx_, ecb, p_.ff1_key, nullptr, nullptr) != 1) {
      return false;
    }
    // Padding off: each update turns exactly one 16-byte block into one.
    EVP_CIPHER_CTX_set_padding(ctx_, 0);
    // For n = 5: u = 2, v = 3, b = 3, d = 8. For n = 15: u = 7, v = 8, b = 8, d = 12. Each half is
    // at most 8 bytes, which fits a and bb.
    const int u = n / 2, v = n - u;
    const int b = v;                      // ceil(ceil(v * log2(256)) / 8)
    const int d = 4 * ((b + 3) / 4) + 4;  // at most 12 for n <= 15
    unsigned char a[8], bb[8];
    std::memcpy(a, in, u);
    std::memcpy(bb, in + u, v);
    unsigned char* first = a;    // A
    unsigned char* second = bb;  // B
    int first_len = u, second_len = v;
    // P is the same for all ten rounds, so it is built once; it holds u and n.
    unsigned char p_block[16] = {
        1, 2, 1, 0, 1, 0, 10, static_cast<unsigned char>(u), 0, 0, 0, static_cast<unsigned char>(n),
        0, 0, 0, 0};
    for (int step = 0; step < 10; ++step) {
      // Deciphering runs the round numbers from 9 down to 0, with the roles of A and B exchanged.
      int i = encrypt ? step : 9 - step;
      // m follows the round number, so each round's C has the length of the half it replaces.
      int m = (i % 2 == 0) ? u : v;
      // Encrypting feeds B to the round function; decrypting feeds A.
      const unsigned char* fed = encrypt ? second : first;
      int fed_len = encrypt ? second_len : first_len;
      unsigned char s[16];
      if (!RoundValue(p_block, i, b, fed, fed_len, s)) return false;
      // Bytes of S ahead of the last m only add multiples of 256^m, so the last m of the d bytes
      // are y reduced mod 256^m. With n = 5 in an even round, d = 8 and m = 2, so y is S[6..8).
      const unsigned char* y = s + d - m;  // y mod 256^m
      unsigned char c[8];
      const unsigned char* x = encrypt ? first : second;  // length m
      int carry = 0;
      // Big-endian addition with carry, or subtraction with borrow, starting from the last byte;
      // the carry out of byte 0 is dropped, which reduces the result mod 256^m.
      for (int k = m - 1; k >= 0; --k) {
        int sum = encrypt ? x[k] + y[k] + carry : x[k] - y[k] - carry;
        carry = encrypt ? (sum >> 8) : (sum < 0 ? 1 : 0);
        c[k] = static_cast<unsigned char>(sum & 0xFF);
      }
      // Only the lengths swap; A stays in a and B in bb, so each round copies the halves.
      if (encrypt) {
        std::memcpy(first, second, second_len);  // A = B
        std::swap(first_len, second_len);
        std::memcpy(second, c, m);  // B = C
        second_len = m;
      } else {
        std::memcpy(second, first, first_len);  // B = A
        std::swap(first_len, second_len);
        std::memcpy(first, c, m);  // A = C
        first_len = m;
      }
    }
    // The output is A followed by B, n bytes in all.
    std::memcpy(out, first, first_len);
    std::memcpy(out + first_len, second, second_len);
    return true;
  }

 private:
  // R = PRF(P || Q) with Q = zeros || [i] || NUM(fed) in b bytes; S = R[0..d).
  bool RoundValue(const unsigned char* p_block, int i, int b, const unsigned char* fed, int fed_len,
                  unsigned char* s) {
    // The round number sits just before the b-byte NUM field, and a shorter fed half is
    // right-aligned, so its leading bytes read as zero.
    unsigned char q[16] = {};
    q[15 - b] = static_cast<unsigned char>(i);
    std::memcpy(q + 16 - fed_len, fed, fed_len);
    unsigned char r[16];
    int written = 0;
    // With Q a single block, the PRF over P || Q is E(E(P) xor Q); E(P) is recomputed every round.
    if (EVP_EncryptUpdate(ctx_, r, &written, p_block, 16) != 1) return false;
    for (int k = 0; k < 16; ++k) r[k] ^= q[k];
    // d is at most 12, so the first block of R already holds all of S.
    if (EVP_EncryptUpdate(ctx_, s, &written, r, 16) != 1) return false;
    return true;
  }

  const Prepared& p_;
  EVP_CIPHER_CTX* ctx_ = nullptr;
};

int Crypt(KeyBufferContext* context, const unsigned char* in, unsigned char* out, int n,
          bool encrypt) {
  // Null pointers and negative lengths fail without touching out.
  if (context == nullptr || in == nullptr || out == nullptr || n < 0) return 0;
  Prepared p;
  // Prepared is copied out of the byte array rather than read in place, which keeps alignment and
  // aliasing out of the question.
  std::memcpy(&p, context->work, sizeof p);
  if (p.magic != kPreparedMagic) return 0;
  // An empty body succeeds and touches nothing.
  if (n == 0) return 1;
  // By length: 16 bytes and up use XTS, 2 to 15 use FF1, and 1 uses the mask.
  if (n >= 16) return Xts(p, in, out, n, encrypt) ? 1 : 0;
  if (n >= 2) return Ff1(p).Run(in, out, n, encrypt) ? 1 : 0;
  // XOR undoes itself, so this one line serves both directions.
  out[0] = static_cast<unsigned char>(in[0] ^ p.mask);
  return 1;
}

// ---- Sealed box ---------------------------------------------------------

bool SharedSecret(EVP_PKEY* own, EVP_PKEY* peer, unsigned char* secret) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(own, nullptr);
  size_t length = kX25519KeySize;
  bool ok = ctx != nullptr && EVP_PKEY_derive_init(ctx) == 1 &&
            EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
            EVP_PKEY_derive(ctx, secret, &length) == 1 && length == kX25519KeySize;
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

bool RawPublic(EVP_PKEY* key, unsigned char* out) {
  size_t length = kX25519KeySize;
  return EVP_PKEY_get_raw_public_key(key, out, &length) == 1 && length == kX25519KeySize;
}

// The AES-256-GCM key and nonce of one sealed box.
bool BoxKey(const unsigned char* secret, const unsigned char* ephemeral_public,
            const unsigned char* recipient_public, unsigned char* key_and_nonce) {
  // The salt is ephemeral key then recipient key; both ends can build it, as the decipherer reads
  // the ephemeral key from the box and uses its own public key.
  unsigned char salt[2 * kX25519KeySize];
  std::memcpy(salt, ephemeral_public, kX25519KeySize);
  std::memcpy(salt + kX25519KeySize, recipient_public, kX25519KeySize);
  static const unsigned char kInfo[] = "sealed connection key";
  // sizeof kInfo - 1 leaves out the terminator.
  return Hkdf(secret, kX25519KeySize, salt, sizeof salt, kInfo, sizeof kInfo - 1, key_and_nonce,
              32 + kGcmNonceSize);
}

bool Gcm(bool encrypt, const unsigned char* key_and_nonce, const unsigned char* in, int length,
         unsigned char* out, unsigned char* tag) {
  // A fresh context for each call, since one box is made per connection key.
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int written = 0, final_length = 0;
  bool ok = ctx != nullptr &&
            EVP_CipherInit_ex2(ctx, Algos().gcm256, key_and_nonce, key_and_nonce + 32,
                               encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CipherUpdate(ctx, out, &written, in, length) == 1;
  if (ok && !encrypt) {
    // On deciphering, the expected tag is set before Final, so Final fails when it does not match.
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag) == 1;
  }
  ok = ok && EVP_CipherFinal_ex(ctx, out + written, &final_length) == 1;
  // On enciphering, the tag exists only after Final.
  if (ok && encrypt) ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kGcmTagSize, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

}  // namespace

bool Initialize() { return Algos().ok(); }

// Nothing to release: the algorithms are kept for the life of the process.
void Shutdown() {}

KeyHandle* _cs_gen_keypair() {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  if (key == nullptr) return nullptr;
  return new KeyHandle{key, true};
}

int _cs_put_pubkey(KeyHandle* key, unsigned char* out) {
  if (key == nullptr || out == nullptr || !RawPublic(key->key, out)) return 0;
  return kX25519KeySize;
}

void _cs_close_keyhandle(KeyHandle* key) {
  if (key == nullptr) return;
  EVP_PKEY_free(key->key);
  delete key;
}

KeyHandle* _cs_get_pubkey(const unsigned char* bytes, int length) {
  // Only the 32 raw bytes of an X25519 key are accepted.
  if (bytes == nullptr || length != kX25519KeySize) return nullptr;
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, bytes, kX25519KeySize);
  if (key == nullptr) return nullptr;
  return new KeyHandle{key, false};
}

int _cs_public_encrypt(int length, const unsigned char* in, unsigned char* out,
                       KeyHandle* public_key) {
  if (length < 1 || length > kKeyAreaSize || in == nullptr || out == nullptr ||
      public_key == nullptr) {
    return -1;
  }
  unsigned char recipient[kX25519KeySize], secret[kX25519KeySize], box_key[32 + kGcmNonceSize];
  EVP_PKEY* ephemeral = EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519");
  // out gets the ephemeral public key at 0..32, then the ciphertext, then the 16-byte tag; a
  // 30-byte key gives 30 + 48 = 78 bytes.
  bool ok = ephemeral != nullptr && RawPublic(public_key->key, recipient) &&
            RawPublic(ephemeral, out) && SharedSecret(ephemeral, public_key->key, secret) &&
            BoxKey(secret, out, recipient, box_key) &&
            Gcm(true, box_key, in, length, out + kX25519KeySize, out + kX25519KeySize + length);
  EVP_PKEY_free(ephemeral);
  // Secret and box key are wiped whether or not the steps succeeded.
  OPENSSL_cleanse(secret, sizeof secret);
  OPENSSL_cleanse(box_key, sizeof box_key);
  return ok ? length + kSealedOverhead : -1;
}

int _cs_private_decrypt(int length, const unsigned char* in, unsigned char* out,
                        KeyHandle* key_pair) {
  // A 78-byte box gives a 30-byte key; anything under 49 or over 78 bytes is refused.
  int key_length = length - kSealedOverhead;
  if (in == nullptr || out == nullptr || key_pair == nullptr || !key_pair->has_private ||
      key_length < 1 || key_length > kKeyAreaSize) {
    return -1;
  }
  unsigned char own_public[kX25519KeySize], secret[kX25519KeySize], box_key[32 + kGcmNonceSize];
  unsigned char plain[kKeyAreaSize], tag[kGcmTagSize];
  // The tag follows the ciphertext, so its place depends on key_length.
  std::memcpy(tag, in + kX25519KeySize + key_length, kGcmTagSize);
  EVP_PKEY* ephemeral = EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, in, kX25519KeySize);
  bool ok = ephemeral != nullptr && RawPublic(key_pair->key, own_public) &&
            SharedSecret(key_pair->key, ephemeral, secret) &&
            BoxKey(secret, in, own_public, box_key) &&
            Gcm(false, box_key, in + kX25519KeySize, key_length, plain, tag);
  EVP_PKEY_free(ephemeral);
  // out is written only after the tag checks out, so a failed call leaves the caller's area
  // unchanged.
  if (ok) std::memcpy(out, plain, key_length);
  OPENSSL_cleanse(plain, sizeof plain);
  OPENSSL_cleanse(secret, sizeof secret);
  OPENSSL_cleanse(box_key, sizeof box_key);
  return ok ? key_length : -1;
}

int _cs_gen_key(unsigned char* area, int n) {
  if (area == nullptr || n < 0) return 0;
  // Zero bytes succeed without asking the random generator.
  return n == 0 || RAND_bytes(area, n) == 1 ? 1 : 0;
}

int _cs_keybuff_set_cipher(KeyBufferContext* context, int type, const unsigned char* key) {
  if (context == nullptr || key == nullptr) return 0;
  // Deriving subkeys costs a KDF run; a connection uses one key for many
  // frames, so each thread keeps the last derivation.
  struct Cache {
    bool valid = false;
    int type = 0;
    unsigned char key[kKeyAreaSize] = {};
    Prepared prepared{};
  };
  thread_local Cache cache;
  // Subkeys are derived again only when the type or any of the 30 key bytes changed since this
  // thread's last call.
  if (!cache.valid || cache.type != type || std::memcmp(cache.key, key, kKeyAreaSize) != 0) {
    Prepared prepared{};
    if (!Derive(type, key, &prepared)) return 0;
    cache.valid = true;
    cache.type = type;
    std::memcpy(cache.key, key, kKeyAreaSize);
    cache.prepared = prepared;
    // The temporary is wiped once the cache holds its copy.
    OPENSSL_cleanse(&prepared, sizeof prepared);
  }
  // The context is filled on every call, hit or miss, so it never keeps an earlier key's subkeys.
  std::memcpy(context->work, &cache.prepared, sizeof cache.prepared);
  return 1;
}

int _cs_keybuff_encrypt(KeyBufferContext* context, const unsigned char* in, unsigned char* out,
                        int n) {
  return Crypt(context, in, out, n, true);
}

int _cs_keybuff_decrypt(KeyBufferContext* context, const unsigned char* in, unsigned char* out,
                        int n) {
  return Crypt(context, in, out, n, false);
}

}  // namespace cipher

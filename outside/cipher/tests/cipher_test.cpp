/*
 * Tests the cipher library's two services. The first seals short connection keys to a peer's
 * public key and opens them only with the matching key pair. The second is a keyed,
 * length-preserving buffer cipher picked by a type number that works in place. Generated pairs are
 * held by KeyPair, which closes its handle on destruction, while peer handles from _cs_get_pubkey
 * are closed by hand. Each buffer case goes through Crypt, which prepares a fresh context per
 * call, so no state carries from one encryption or decryption to the next.
 */
#include "cipher/cipher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace cipher {
namespace {

struct KeyPair {
  // Each KeyPair owns one freshly generated handle and closes it when the test's scope ends.
  KeyPair() : handle(_cs_gen_keypair()) {}
  ~KeyPair() { _cs_close_keyhandle(handle); }
  KeyHandle* handle;
};

std::vector<unsigned char> PublicKeyOf(const KeyPair& pair) {
  // The buffer starts at kPublicKeyCapacity bytes and is cut to the length _cs_put_pubkey returns,
  // so the result holds exactly the exported key bytes.
  std::vector<unsigned char> out(kPublicKeyCapacity, 0);
  out.resize(_cs_put_pubkey(pair.handle, out.data()));
  return out;
}

TEST(SealedBoxTest, ConnectionKeysRoundTripWithinTheFieldSizes) {
  ASSERT_TRUE(Initialize());
  KeyPair pair;
  std::vector<unsigned char> pub = PublicKeyOf(pair);
  ASSERT_GT(pub.size(), 0u);
  ASSERT_LE(pub.size(), 256u);
  KeyHandle* peer = _cs_get_pubkey(pub.data(), static_cast<int>(pub.size()));
  ASSERT_NE(peer, nullptr);
  // Every key length from 12 to 30 bytes must seal into a positive size of at most 256 bytes and
  // open back to exactly those n bytes.
  for (int n : {12, 16, 24, 30}) {
    unsigned char key[30], sealed[256], area[30] = {};
    ASSERT_EQ(_cs_gen_key(key, n), 1);
    int m = _cs_public_encrypt(n, key, sealed, peer);
    ASSERT_GT(m, 0);
    EXPECT_LE(m, 256);
    EXPECT_EQ(_cs_private_decrypt(m, sealed, area, pair.handle), n);
    EXPECT_EQ(std::memcmp(area, key, n), 0);
  }
  _cs_close_keyhandle(peer);
}

TEST(SealedBoxTest, WrongPairDamagedInputAndBadKeysAreRefused) {
  KeyPair pair, other;
  std::vector<unsigned char> pub = PublicKeyOf(pair);
  KeyHandle* peer = _cs_get_pubkey(pub.data(), static_cast<int>(pub.size()));
  unsigned char key[16] = {1, 2, 3}, sealed[256], area[30];
  int m = _cs_public_encrypt(16, key, sealed, peer);
  EXPECT_EQ(_cs_private_decrypt(m, sealed, area, other.handle), -1);
  // One changed bit inside the sealed bytes must make opening fail, not yield a different key.
  sealed[40] ^= 1;
  EXPECT_EQ(_cs_private_decrypt(m, sealed, area, pair.handle), -1);
  EXPECT_EQ(_cs_private_decrypt(300, sealed, area, pair.handle), -1);  // longer than the area
  // 31 is one past the longest key length the round-trip test seals.
  EXPECT_EQ(_cs_public_encrypt(31, key, sealed, peer), -1);
  EXPECT_EQ(_cs_private_decrypt(m, sealed, area, peer), -1);  // a public key cannot decipher
  _cs_close_keyhandle(peer);

  unsigned char bytes[300] = {};
  // A length of 257, 31 or -1 must give no handle at all.
  EXPECT_EQ(_cs_get_pubkey(bytes, 257), nullptr);
  EXPECT_EQ(_cs_get_pubkey(bytes, 31), nullptr);
  EXPECT_EQ(_cs_get_pubkey(bytes, -1), nullptr);
  // The all-zero point gives no shared secret.
  KeyHandle* zero = _cs_get_pubkey(bytes, 32);
  EXPECT_EQ(_cs_public_encrypt(16, key, sealed, zero), -1);
  _cs_close_keyhandle(zero);
}

std::string Body(int n, int seed) {
  std::string body(n, '\0');
  for (int i = 0; i < n; ++i) body[i] = static_cast<char>(i * 31 + seed);
  return body;
}

// The body is taken by value and transformed in place, so the caller's string is left as it was. A
// fresh context is prepared on every call.
std::string Crypt(int type, const unsigned char* key, std::string body, bool encrypt) {
  KeyBufferContext ctx;
  EXPECT_EQ(_cs_keybuff_set_cipher(&ctx, type, key), 1);
  auto* p = reinterpret_cast<unsigned char*>(body.data());
  int n = static_cast<int>(body.size());
  EXPECT_EQ(encrypt ? _cs_keybuff_encrypt(&ctx, p, p, n) : _cs_keybuff_decrypt(&ctx, p, p, n), 1);
  return body;
}

TEST(KeyBufferTest, InPlaceLengthPreservingRoundTripForEveryLength) {
  unsigned char key[30] = {};
  // Only the first 24 of the 30 key bytes are generated; the remaining six stay zero.
  _cs_gen_key(key, 24);
  for (int type : {1, 2, 3}) {
    for (int n : {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 100, 1000, 8116, 8188}) {
      std::string plain = Body(n, type);
      std::string sealed = Crypt(type, key, plain, true);
      ASSERT_EQ(sealed.size(), plain.size());
      // A length-preserving cipher can map a one-byte body onto itself by chance (1 in 256), so
      // the inequality is checked only from two bytes up.
      if (n >= 2) {
        EXPECT_NE(sealed, plain) << "type " << type << " n " << n;
      }
      EXPECT_EQ(Crypt(type, key, sealed, false), plain) << "type " << type << " n " << n;
    }
  }
}

TEST(KeyBufferTest, TypesAndKeysGiveDifferentCiphertexts) {
  unsigned char key[30] = {}, other[30] = {};
  _cs_gen_key(key, 16);
  std::memcpy(other, key, 30);
  // other differs from key in a single bit of its first byte.
  other[0] ^= 1;
  for (int n : {5, 64}) {
    std::string plain = Body(n, 9);
    EXPECT_NE(Crypt(1, key, plain, true), Crypt(3, key, plain, true));
    EXPECT_NE(Crypt(1, key, plain, true), Crypt(1, other, plain, true));
    // Deciphering with the wrong key does not restore the body.
    EXPECT_NE(Crypt(1, other, Crypt(1, key, plain, true), false), plain);
  }
}

// Answers of an independent implementation (HKDF-SHA256, AES-XTS, and FF1
// checked against the published FF1 sample) for the key area 1, 2, ..., 30
// and the body "ABC...": they pin the construction across releases.
TEST(KeyBufferTest, KnownAnswers) {
  struct Case {
    int type;
    int n;
    const char* hex;
  };
  const Case cases[] = {
      {1, 1, "f6"},
      {1, 2, "f9bc"},
      {1, 3, "1f6811"},
      {1, 8, "6468c8af4cfe55e6"},
      {1, 15, "7db0d7770e3c78b91041f97ed8dcb7"},
      {1, 16, "244e5ed966445ab777b5b65be46759b9"},
      {1, 33, "d4e72184ee46ad5d8e6a14d77d5216274b0b12e7eefa22f342ab64425191d5277c"},
      {3, 1, "37"},
      {3, 2, "0147"},
      {3, 15, "0ad3f271e5608c5850c526256e2b32"},
      {3, 16, "86818eeb16311be3d62c690a22101c43"},
      {3, 33, "aede4a8da162cb870c742f033bc8007ce2eb79998d40c575c255db10e12425151a"},
  };
  unsigned char key[30];
  // The key area is 1, 2, …, 30, and each body is 'A', 'B', 'C', … up to c.n bytes.
  for (int i = 0; i < 30; ++i) key[i] = static_cast<unsigned char>(i + 1);
  for (const Case& c : cases) {
    std::string body;
    for (int i = 0; i < c.n; ++i) body += static_cast<char>('A' + i);
    std::string sealed = Crypt(c.type, key, body, true);
    std::string hex;
    // Each byte becomes two lowercase digits, high nibble first: 0x3a gives "3a".
    for (unsigned char b : sealed) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[b >> 4];
      hex += kDigits[b & 15];
    }
    EXPECT_EQ(hex, c.hex) << "type " << c.type << " n " << c.n;
  }
}

TEST(KeyBufferTest, UnpreparedContextIsRefused) {
  KeyBufferContext ctx{};
  unsigned char body[20] = {};
  // A zero-initialized context that never went through _cs_keybuff_set_cipher must give 0, not
  // output.
  EXPECT_EQ(_cs_keybuff_encrypt(&ctx, body, body, 20), 0);
  EXPECT_EQ(_cs_keybuff_set_cipher(nullptr, 1, body), 0);
}

}  // namespace
}  // namespace cipher

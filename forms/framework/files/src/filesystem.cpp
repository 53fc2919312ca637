/*
 * Packs text into the binary container and back, and reads and replaces whole files through the
 * platform's file layer. EncodeBinary fills the 64-byte prefix, enciphers the text with a key
 * derived from the conversion key, and tags the header together with the ciphertext. DecodeBinary
 * checks the magic, version, length and tag in that order before deciphering, so a damaged file or
 * one with the wrong key yields no text. TextToBin and BinToText chain a bounded read, the
 * in-memory conversion and ReplaceFile, so the target is written only once the whole result
 * exists.
 */
#include "qnfiles/filesystem.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "qnframework/text.h"

namespace qn {
namespace {

constexpr char kMagic[4] = {'Q', 'N', 'F', 'B'};
constexpr uint8_t kVersion = 1;
constexpr size_t kNonceSize = 16;
constexpr size_t kTagSize = 32;
// Bytes 0..31 are tagged; the tag fills 32..63 and the enciphered text starts at kPrefixSize, 64.
constexpr size_t kHeaderSize = 32;  // magic, version, padding, nonce, length
constexpr size_t kPrefixSize = kHeaderSize + kTagSize;
constexpr char kNotOurs[] = "不是本系统的二进制文件";

using Key = std::array<unsigned char, 32>;

// The GBK bytes of the key text are the HMAC key and the label is the message, so the two labels
// give independent cipher and tag keys from one conversion key; the GBK copy is wiped once hashed.
Key Derive(std::string_view key, const char* label) {
  std::string bytes = ToGbk(key);
  Key out{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), bytes.data(), static_cast<int>(bytes.size()),
       reinterpret_cast<const unsigned char*>(label), std::strlen(label), out.data(), &length);
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return out;
}

// Header and body are joined so that one HMAC call covers both; for an n-byte text the message is
// 32 + n bytes.
std::array<unsigned char, kTagSize> Tag(const Key& key, std::string_view header, std::string_view body) {
  std::string message;
  message.reserve(header.size() + body.size());
  message.append(header).append(body);
  std::array<unsigned char, kTagSize> tag{};
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), tag.data(), &length);
  return tag;
}

// AES-256-CTR both ways.
std::string Cipher(const Key& key, const unsigned char* nonce, std::string_view in) {
  // In CTR mode the same call enciphers and deciphers, and the output is exactly as long as the
  // input, so out is sized up front and Final adds nothing.
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                     EVP_CIPHER_CTX_free);
  std::string out(in.size(), '\0');
  int written = 0, last = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                        reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1) {
    // A failed context allocation and any failing library step end here alike; no partial output
    // is returned.
    throw EFileError("加密库出错");
  }
  return out;
}

// An empty variable falls back just like an unset one, so an empty key never comes from the
// environment.
std::string KeySetting(const char* variable, std::string fallback) {
  const char* value = std::getenv(variable);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

std::string DefaultMenuFileKey() { return "蓝色海洋图书馆目录编号专用口令"; }
std::string DefaultConfigFileKey() { return "绿色森林气象站观测记录专用暗号"; }
std::string MenuFileKey() { return KeySetting("QN_MENU_KEY", DefaultMenuFileKey()); }
std::string ConfigFileKey() { return KeySetting("QN_CONFIG_KEY", DefaultConfigFileKey()); }

std::string EncodeBinary(std::string_view text, std::string_view key) {
  std::string out(kPrefixSize, '\0');
  std::memcpy(out.data(), kMagic, 4);
  out[4] = static_cast<char>(kVersion);
  // The nonce is drawn straight into the prefix at offset 8, and the same bytes then serve as the
  // CTR IV, so the file carries the IV it was enciphered with.
  auto* nonce = reinterpret_cast<unsigned char*>(out.data() + 8);
  if (RAND_bytes(nonce, kNonceSize) != 1) throw EFileError("无法产生随机数");
  uint64_t length = text.size();
  // Little-endian, byte by byte, whatever the machine's order: a length of 300 (0x12C) is stored
  // as 2C 01 followed by six zero bytes.
  for (int i = 0; i < 8; ++i) out[24 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
  std::string body = Cipher(Derive(key, "qnfiles-cipher"), nonce, text);
  // The tag covers only bytes 0..31, so writing it into its still-zero slot afterwards does not
  // change what was tagged.
  auto tag = Tag(Derive(key, "qnfiles-tag"), std::string_view(out.data(), kHeaderSize), body);
  std::memcpy(out.data() + kHeaderSize, tag.data(), kTagSize);
  out += body;
  return out;
}

std::string DecodeBinary(std::string_view bytes, std::string_view key) {
  if (bytes.size() < kPrefixSize || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    throw EFileError(kNotOurs);
  }
  if (static_cast<uint8_t>(bytes[4]) != kVersion) {
    throw EFileError("二进制文件的版本 " + std::to_string(static_cast<uint8_t>(bytes[4])) + " 不能识别");
  }
  uint64_t length = 0;
  for (int i = 0; i < 8; ++i) length |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[24 + i])) << (8 * i);
  std::string_view body = bytes.substr(kPrefixSize);
  // The recorded length must equal the bytes after the prefix; a cut or extended file is caught
  // here, before any key work, with its own message.
  if (length != body.size()) throw EFileError("二进制文件不完整或已损坏");
  auto tag = Tag(Derive(key, "qnfiles-tag"), bytes.substr(0, kHeaderSize), body);
  // CRYPTO_memcmp takes the same time wherever the bytes differ; a wrong key and a changed byte
  // both end here with one message, since they cannot be told apart.
  if (CRYPTO_memcmp(tag.data(), bytes.data() + kHeaderSize, kTagSize) != 0) {
    throw EFileError("二进制文件已损坏，或口令不符");
  }
  return Cipher(Derive(key, "qnfiles-cipher"),
                reinterpret_cast<const unsigned char*>(bytes.data() + 8), body);
}

namespace {

// Reads a file whole through the platform's file seam; a file that is no
// regular file, is too large or cannot be read raises EFileError naming it
// and the cause. False when `request` refused the file's header.
bool ReadBounded(const std::string& path, const platform::WholeFileRequest& request,
                 std::string* bytes) {
  platform::FileError error;
  switch (platform::ReadWholeFile(platform::CurrentFileSystem(), path, request, bytes, &error)) {
    case platform::WholeFileResult::kRead:
      return true;
    case platform::WholeFileResult::kHeaderRefused:
      return false;
    case platform::WholeFileResult::kFailed:
      break;
  }
  // Only kFailed reaches this point; the message joins the path and the platform's cause, such as
  // "Is a directory".
  throw EFileError("不能读文件 " + path + "：" + error.cause);
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  platform::WholeFileRequest request;
  request.max_size = kMaxTextFileBytes;
  std::string bytes;
  ReadBounded(path, request, &bytes);
  return bytes;
}

std::string ReadBinaryFile(const std::string& path) {
  platform::WholeFileRequest request;
  // header_ok sees only the first 4 bytes, so a large file of another kind is refused after
  // reading just those.
  request.max_size = kMaxTextFileBytes + kPrefixSize;
  request.header_size = sizeof kMagic;
  request.header_ok = [](std::string_view header) {
    return header == std::string_view(kMagic, sizeof kMagic);
  };
  std::string bytes;
  // A refused header carries no platform cause, so the path and kNotOurs make up the message.
  if (!ReadBounded(path, request, &bytes)) throw EFileError(path + "：" + kNotOurs);
  return bytes;
}

void ReplaceFile(const std::string& path, std::string_view bytes) {
  platform::FileError error;
  if (!platform::ReplaceFile(platform::CurrentFileSystem(), path, bytes, &error)) {
    throw EFileError("不能写文件 " + path + "：" + error.cause);
  }
}

void TextToBin(const std::string& source, const std::string& target, std::string_view key) {
  // The source is read and encoded in full before ReplaceFile starts, which lets source and target
  // be the same path.
  ReplaceFile(target, EncodeBinary(ReadWholeFile(source), key));
}

void BinToText(const std::string& source, const std::string& target, std::string_view key) {
  std::string text;
  try {
    text = DecodeBinary(ReadBinaryFile(source), key);
  } catch (const EFileError& e) {
    // Read errors already name the path; decoding errors do not, so they get the source put in
    // front. The test is a substring search on the message.
    if (std::string(e.what()).find(source) != std::string::npos) throw;
    throw EFileError(source + "：" + e.what());
  }
  ReplaceFile(target, text);
}

}  // namespace qn

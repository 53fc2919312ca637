// Menu and configuration files in their text and binary forms.
//
// Text forms: ".mnt" menus (see menu_admin.h) and ".ini" configurations
// (ordinary INI text). Both are stored as they are: the binary form carries
// the text's bytes unchanged, so text -> binary -> text gives the same bytes.
//
// Binary form (".mn" menus, ".in" configurations), one container for both:
//   offset  size  field
//        0     4  magic "QNFB"
//        4     1  format version, 1
//        5     3  zero
//        8    16  nonce (random per file)
//       24     8  length of the text, little-endian
//       32    32  tag: HMAC-SHA-256 over bytes 0..31 and the enciphered text
//       64     n  the text enciphered with AES-256-CTR (IV = the nonce)
// The cipher key and the tag key are HMAC-SHA-256 of the labels
// "qnfiles-cipher" and "qnfiles-tag" under the conversion key's bytes (the
// key text in the local code page, GBK).
//
// The conversion keys ship with the programs, so the binary form hides the
// text from casual reading and detects damage and a wrong key; it does not
// protect the text from anyone who has the program. Files written by other
// tools are not in this format and cannot be read.
//
// Every write goes to a temporary file beside the target that is renamed over
// it (the platform's safe replacement: the target keeps its mode, and a link
// stays a link), so a failed conversion leaves the target as it was, and
// source and target may be the same file. Only regular files are read, and
// none larger than the limit below.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qn {

class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The two conversion keys as settings: the environment variables
// QN_MENU_KEY and QN_CONFIG_KEY (UTF-8) when set and not empty, else the
// built-in defaults. The keys are never logged or shown.
std::string MenuFileKey();
std::string ConfigFileKey();
std::string DefaultMenuFileKey();
std::string DefaultConfigFileKey();

// In memory. `key` is UTF-8 text; Decode raises EFileError on a file that is
// not in the binary form, is damaged, or was written with another key.
std::string EncodeBinary(std::string_view text, std::string_view key);
std::string DecodeBinary(std::string_view bytes, std::string_view key);

// Files. Raise EFileError (naming the file, never the key) on failure; the
// target is then not written.
void TextToBin(const std::string& source, const std::string& target, std::string_view key);
void BinToText(const std::string& source, const std::string& target, std::string_view key);

// The largest text (menu or configuration) file read: real ones hold a few
// hundred lines, and a limit of a few megabytes keeps a wrong file (a disk
// image, an endless device) from taking the machine's memory. A binary file
// may be larger by its 64-byte prefix.
inline constexpr uint64_t kMaxTextFileBytes = 4u << 20;

// Whole-file helpers with the same guarantees. ReadBinaryFile refuses a file
// that does not begin with the binary form's magic after reading those 4
// bytes ("不是本系统的二进制文件").
std::string ReadWholeFile(const std::string& path);
std::string ReadBinaryFile(const std::string& path);
void ReplaceFile(const std::string& path, std::string_view bytes);

}  // namespace qn

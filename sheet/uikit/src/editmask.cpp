/*
 * Translates an edit mask in two passes. The first pass peels the optional save and blank fields
 * off the right end at unescaped semicolons. The second maps each pattern character to its
 * QLineEdit counterpart and escapes literals that Qt would otherwise read as mask characters. The
 * result carries the Qt mask with ";blank" appended, and separately whether literals are saved and
 * the blank character.
 */
#include "uikit/editmask.h"

#include <string>

namespace uikit {
namespace {

// Characters with a meaning in a QLineEdit input mask; as literals they need
// a backslash.
bool IsQtMaskMeta(char c) { return QStringView(u"AaNnXx90Dd#HhBb><!\\;[]{}").contains(QChar(c)); }

// For example, a literal 'A' becomes "\A", so Qt does not read it as a letter-or-digit slot.
void AppendLiteral(QString& out, char c) {
  if (IsQtMaskMeta(c)) out += u'\\';
  out += QChar::fromLatin1(c);
}

}  // namespace

TranslatedMask TranslateEditMask(std::string_view mask, char date_separator, char time_separator) {
  TranslatedMask result;
  // The fields are split at the last two semicolons that are not escaped.
  std::string_view pattern = mask;
  std::string_view save, blank;
  // Scans from the right for a semicolon preceded by an even number of backslashes; in "a\;b" the
  // single backslash escapes it. On a hit, s is cut before the semicolon and the text after it is
  // returned; otherwise s is unchanged.
  auto cut = [](std::string_view& s) -> std::string_view {
    for (size_t i = s.size(); i-- > 0;) {
      if (s[i] != ';') continue;
      size_t slashes = 0;
      for (size_t j = i; j-- > 0 && s[j] == '\\';) ++slashes;
      if (slashes % 2 == 1) continue;
      std::string_view tail = s.substr(i + 1);
      s = s.substr(0, i);
      return tail;
    }
    return {};
  };
  // Up to two fields after the pattern: find them from the right only when
  // present.
  {
    std::string_view rest = pattern;
    std::string_view last = cut(rest);
    // A field can be empty, so a cut is detected by the shrunken length. "99/99;0;_" yields
    // pattern "99/99", save "0", blank "_"; "99;1" has one cut only, so "1" is the save field.
    if (rest.size() != pattern.size()) {
      std::string_view before = rest;
      std::string_view middle = cut(before);
      if (before.size() != rest.size()) {
        pattern = before;
        save = middle;
        blank = last;
      } else {
        pattern = rest;
        save = last;
      }
    }
  }
  // Only a save field starting with '0' drops the literals; an empty or any other field keeps
  // them.
  result.keep_literals = save.empty() || save[0] != '0';
  // Only the first character of the blank field is used.
  if (!blank.empty()) result.blank = QChar::fromLatin1(blank[0]);

  QString& out = result.input_mask;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    switch (c) {
      case 'L':
        out += u'A';
        break;
      case 'l':
        out += u'a';
        break;
      case 'A':
        out += u'N';
        break;
      case 'a':
        out += u'n';
        break;
      case 'C':
        out += u'X';
        break;
      case 'c':
        out += u'x';
        break;
      // The digit codes swap: the library's required 0 is Qt's 9, and its optional 9 is Qt's 0.
      case '0':
        out += u'9';
        break;
      case '9':
        out += u'0';
        break;
      case '#':
        out += u'#';
        break;
      case '>':
        out += u'>';
        break;
      case '<':
        // "<>" becomes Qt's '!', which turns case conversion off; a lone '<' means lower case.
        if (i + 1 < pattern.size() && pattern[i + 1] == '>') {
          out += u'!';
          ++i;
        } else {
          out += u'<';
        }
        break;
      case '\\':
        // A trailing lone backslash is dropped.
        if (i + 1 < pattern.size()) AppendLiteral(out, pattern[++i]);
        break;
      case ':':
        AppendLiteral(out, time_separator);
        break;
      case '/':
        AppendLiteral(out, date_separator);
        break;
      // The library's blank becomes a literal space in the Qt mask.
      case '_':
        out += u' ';
        break;
      case '!':
        break;
      default:
        AppendLiteral(out, c);
        break;
    }
  }
  // Qt reads the character after the semicolon as the one shown for empty positions.
  out += u';';
  out += result.blank;
  return result;
}

}  // namespace uikit

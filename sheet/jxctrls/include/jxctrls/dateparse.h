// Lenient readers of typed dates and times. Numbers are taken in the order
// of the locale's long date (or time) format; month names may be the
// locale's short or long names, the user's default locale's or English; a
// number of 1000 or more is always the year. Both readers give 0 for a text
// that makes no date or time, including numbers too large to read.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "uikit/locale.h"

namespace jxctrls {

double ParseDate(std::string_view text,
                 const uikit::LocaleInfo& locale = uikit::LocaleInfo::Current());
// The time of day as a fraction of a day.
double ParseTime(std::string_view text,
                 const uikit::LocaleInfo& locale = uikit::LocaleInfo::Current());

// Removes the first `c` from `s`; true when there was one.
bool DeleteChar(std::string& s, char c);
bool DeleteChar(QString& s, QChar c);

// The letters of `set` in the order they first appear in `format`, each
// once, case ignored: "dddd, MMMM dd, yyyy" with "DMY" gives "DMY".
std::string OrderLetters(std::string_view format, std::string_view set);

}  // namespace jxctrls

// Edit masks in the component library's form, "pattern[;save[;blank]]",
// translated to a QLineEdit input mask.
//
// Pattern characters: L letter, l optional letter, A letter or digit, a
// optional letter or digit, C any character, c optional any character, 0
// digit, 9 optional digit, # optional digit or sign, > upper case, < lower
// case, <> case as typed, \ the next character literally, : and / the
// locale's time and date separators, _ a blank, ! (blanks kept leading) has no
// effect here. Anything else is a literal. Save field "0": the value holds
// the typed characters only; otherwise (the default) it holds the literals
// too. Blank field: the character shown for a missing one ('_' by default).
#pragma once

#include <QString>
#include <string_view>

namespace uikit {

struct TranslatedMask {
  QString input_mask;  // for QLineEdit::setInputMask, including ";blank"
  bool keep_literals = true;
  QChar blank = u'_';
};

TranslatedMask TranslateEditMask(std::string_view mask, char date_separator = '/',
                                 char time_separator = ':');

}  // namespace uikit

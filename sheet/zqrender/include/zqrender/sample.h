// Sample sheets: a settlement summary with merged cells, borders, colours,
// Chinese text, numbers, dates, check boxes, a diagonal, a comment and a
// picture; and a long plain list that prints on more than one page.
#pragma once

#include <cstdint>

#include "zqengine/sheet.h"

namespace zqrender {

void BuildSampleSheet(zqengine::TZQSheet& sheet);
void BuildLongSheet(zqengine::TZQSheet& sheet, int32_t rows);

}  // namespace zqrender

// What a person must be able to read on a form at its default size, checked
// on the widgets a window shows: texts of labels and buttons not cut, combo
// boxes wide enough for their items and as wide as the edits beside them,
// column headers not elided, tree names whole within the visible tree.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace screens {

// One line per fault found among the visible widgets under `root` (the root
// included); empty when every rule holds.
std::vector<std::string> LayoutFaults(QWidget* root);

}  // namespace screens

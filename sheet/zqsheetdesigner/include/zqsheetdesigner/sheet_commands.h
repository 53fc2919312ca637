// The sheet designer's command surfaces as data: the action list, the main
// menu, the selection and line-style popups, the standard and formatting
// tool bars and the preview bar. The designer builds its components from
// these tables, so what a surface holds is read in one place.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "uikitcmds/action.h"

namespace zqsheetdesigner {

using ActionFactory = uikitcmds::TCustomAction* (*)(QObject* owner);

// One action of the designer's list; `make` creates it.
struct ActionSpec {
  const char* name;
  const char* class_name;
  const char* category;
  const char* caption;
  const char* hint;      // nullptr: the caption
  const char* shortcut;  // portable text ("Ctrl+O", "Del"); nullptr: none
  int image;             // -1: none
  bool enabled;
  ActionFactory make;
};
const std::vector<ActionSpec>& SheetActionTable();

// One item of a menu, in tree order: `depth` 0 is a top-level item (of
// the main menu) or an item of a popup menu. `caption` nullptr shows the
// action's caption; "-" is a separator.
struct MenuSpec {
  int depth;
  const char* name;
  const char* caption;
  const char* action;    // nullptr: none
  const char* shortcut;  // stored on the item: shown, never registered
  int image;             // stored on the item; -1: the action's
  const char* hint;      // stored on the item; nullptr: the action's
  bool radio;
  int group;
};
const std::vector<MenuSpec>& MainMenuTable();
const std::vector<MenuSpec>& SelectionMenuTable();
const std::vector<MenuSpec>& PopupLinesTable();

enum class BarItemKind {
  Button,
  CheckButton,
  DropDown,
  Separator,
  ColorButton,
  FontBox,
  FontSizeBox,
  ZoomBox,
};
// One control of a bar, in row order. `text` is the hint of a glyph button
// (nullptr: the action's) and the caption of a preview-bar button.
struct BarSpec {
  BarItemKind kind;
  const char* name;
  const char* text;
  const char* action;
  bool grouped;
  bool allow_all_up;
  int width;  // controls only; 0: their own
};
const std::vector<BarSpec>& StandardBarTable();
const std::vector<BarSpec>& FormattingBarTable();
const std::vector<BarSpec>& PreviewBarTable();

// Builds the designer's actions from the table into `list`: each action
// named, classed, captioned and set up as the table says, owned by the
// list.
void BuildSheetActions(uikitcmds::TActionList& list);
// The class name an action of the list was made for (its table entry).
QString ActionClassName(const QObject* action);

}  // namespace zqsheetdesigner

// The view actions: they change how the active grid shows its sheet, never
// the sheet itself, so they work on read-only sheets too. Each shows the
// grid's current setting as its check mark.
#pragma once

#include <QPointer>
#include <cstdint>

#include "zqactions/grid_action.h"

namespace jxctrls {
class TJXZoomBox;
}

namespace zqactions {

// A read-only action whose check mark follows the active grid's state.
class TZQCheckedViewAction : public TZQReadOnlyAction {
 public:
  using TZQReadOnlyAction::TZQReadOnlyAction;
  void UpdateTarget(QObject* target) override;

 protected:
  // The grid's state the check mark shows.
  virtual bool IsGridChecked(zqgridport::ZQActionGrid* grid) = 0;
};

// ---- Enter direction: where the current cell moves after an entry ----

class TZQCustomDirAction : public TZQCheckedViewAction {
 public:
  TZQCustomDirAction(QObject* owner, zqgridport::TZQDirection direction)
      : TZQCheckedViewAction(owner), direction_(direction) {}
  zqgridport::TZQDirection Direction() const { return direction_; }
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(zqgridport::ZQActionGrid* grid) override;

 private:
  zqgridport::TZQDirection direction_;
};
class TZQDirRight : public TZQCustomDirAction {
 public:
  explicit TZQDirRight(QObject* owner = nullptr) : TZQCustomDirAction(owner, zqgridport::dRight) {}
};
class TZQDirDown : public TZQCustomDirAction {
 public:
  explicit TZQDirDown(QObject* owner = nullptr) : TZQCustomDirAction(owner, zqgridport::dDown) {}
};
class TZQDirLeft : public TZQCustomDirAction {
 public:
  explicit TZQDirLeft(QObject* owner = nullptr) : TZQCustomDirAction(owner, zqgridport::dLeft) {}
};
class TZQDirUp : public TZQCustomDirAction {
 public:
  explicit TZQDirUp(QObject* owner = nullptr) : TZQCustomDirAction(owner, zqgridport::dUp) {}
};
class TZQDirAuto : public TZQCustomDirAction {
 public:
  explicit TZQDirAuto(QObject* owner = nullptr) : TZQCustomDirAction(owner, zqgridport::dAuto) {}
};

// ---- Normal and page-break view (a radio pair over oPageBreak) ----

class TZQNormalView : public TZQCheckedViewAction {
 public:
  using TZQCheckedViewAction::TZQCheckedViewAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(zqgridport::ZQActionGrid* grid) override;
};
class TZQPageBreakView : public TZQCheckedViewAction {
 public:
  using TZQCheckedViewAction::TZQCheckedViewAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(zqgridport::ZQActionGrid* grid) override;
};

// ---- Comments shown or not (a toggle) ----

class TZQShowHints : public TZQCheckedViewAction {
 public:
  using TZQCheckedViewAction::TZQCheckedViewAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(zqgridport::ZQActionGrid* grid) override;
};

// ---- Option toggles ----

// Checked while any of its options is on; executing turns all of them off
// when checked and all on otherwise, so a pair that was half on ends up
// wholly off.
class TZQCustomOptionsAction : public TZQCheckedViewAction {
 public:
  TZQCustomOptionsAction(QObject* owner, zqgridport::TZQOptions options)
      : TZQCheckedViewAction(owner), options_(options) {}
  zqgridport::TZQOptions Options() const { return options_; }
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(zqgridport::ZQActionGrid* grid) override;

 private:
  zqgridport::TZQOptions options_;
};
class TZQOptionTitles : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionTitles(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, zqgridport::OptionBit(zqgridport::oTitleCols) |
                                          zqgridport::OptionBit(zqgridport::oTitleRows)) {}
};
class TZQOptionGridLines : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionGridLines(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, zqgridport::OptionBit(zqgridport::oVertLines) |
                                          zqgridport::OptionBit(zqgridport::oHorzLines)) {}
};
class TZQOptionSizing : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionSizing(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, zqgridport::OptionBit(zqgridport::oColSizing) |
                                          zqgridport::OptionBit(zqgridport::oRowSizing)) {}
};
class TZQOptionPermEdit : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionPermEdit(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, zqgridport::OptionBit(zqgridport::oPermEdit)) {}
};

// ---- Zoom ----

// Sets the grid's zoom from the linked zoom box, and shows the focused
// grid's zoom in the box. Enabled only with a zoom box; the link is
// dropped when the box goes away.
class TZQZoomAction : public TZQReadOnlyAction {
 public:
  using TZQReadOnlyAction::TZQReadOnlyAction;
  jxctrls::TJXZoomBox* ZoomBox() const;
  void SetZoomBox(jxctrls::TJXZoomBox* box);
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 private:
  QPointer<jxctrls::TJXZoomBox> zoom_box_;
};

}  // namespace zqactions

// The view actions: they change how the active grid shows its sheet, never
// the sheet itself, so they work on read-only sheets too. Each shows the
// grid's current setting as its check mark.
#pragma once

#include <QPointer>
#include <cstdint>

#include "zqactions/grid_action.h"

namespace jx {
class TJXZoomBox;
}

namespace zq {

// A read-only action whose check mark follows the active grid's state.
class TZQCheckedViewAction : public TZQReadOnlyAction {
 public:
  using TZQReadOnlyAction::TZQReadOnlyAction;
  void UpdateTarget(QObject* target) override;

 protected:
  // The grid's state the check mark shows.
  virtual bool IsGridChecked(ZQActionGrid* grid) = 0;
};

// ---- Enter direction: where the current cell moves after an entry ----

class TZQCustomDirAction : public TZQCheckedViewAction {
 public:
  TZQCustomDirAction(QObject* owner, TZQDirection direction)
      : TZQCheckedViewAction(owner), direction_(direction) {}
  TZQDirection Direction() const { return direction_; }
  void ExecuteGrid(ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(ZQActionGrid* grid) override;

 private:
  TZQDirection direction_;
};
class TZQDirRight : public TZQCustomDirAction {
 public:
  explicit TZQDirRight(QObject* owner = nullptr) : TZQCustomDirAction(owner, dRight) {}
};
class TZQDirDown : public TZQCustomDirAction {
 public:
  explicit TZQDirDown(QObject* owner = nullptr) : TZQCustomDirAction(owner, dDown) {}
};
class TZQDirLeft : public TZQCustomDirAction {
 public:
  explicit TZQDirLeft(QObject* owner = nullptr) : TZQCustomDirAction(owner, dLeft) {}
};
class TZQDirUp : public TZQCustomDirAction {
 public:
  explicit TZQDirUp(QObject* owner = nullptr) : TZQCustomDirAction(owner, dUp) {}
};
class TZQDirAuto : public TZQCustomDirAction {
 public:
  explicit TZQDirAuto(QObject* owner = nullptr) : TZQCustomDirAction(owner, dAuto) {}
};

// ---- Normal and page-break view (a radio pair over oPageBreak) ----

class TZQNormalView : public TZQCheckedViewAction {
 public:
  using TZQCheckedViewAction::TZQCheckedViewAction;
  void ExecuteGrid(ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(ZQActionGrid* grid) override;
};
class TZQPageBreakView : public TZQCheckedViewAction {
 public:
  using TZQCheckedViewAction::TZQCheckedViewAction;
  void ExecuteGrid(ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(ZQActionGrid* grid) override;
};

// ---- Comments shown or not (a toggle) ----

class TZQShowHints : public TZQCheckedViewAction {
 public:
  using TZQCheckedViewAction::TZQCheckedViewAction;
  void ExecuteGrid(ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(ZQActionGrid* grid) override;
};

// ---- Option toggles ----

// Checked while any of its options is on; executing turns all of them off
// when checked and all on otherwise, so a pair that was half on ends up
// wholly off.
class TZQCustomOptionsAction : public TZQCheckedViewAction {
 public:
  TZQCustomOptionsAction(QObject* owner, TZQOptions options)
      : TZQCheckedViewAction(owner), options_(options) {}
  TZQOptions Options() const { return options_; }
  void ExecuteGrid(ZQActionGrid* grid) override;

 protected:
  bool IsGridChecked(ZQActionGrid* grid) override;

 private:
  TZQOptions options_;
};
class TZQOptionTitles : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionTitles(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, OptionBit(oTitleCols) | OptionBit(oTitleRows)) {}
};
class TZQOptionGridLines : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionGridLines(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, OptionBit(oVertLines) | OptionBit(oHorzLines)) {}
};
class TZQOptionSizing : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionSizing(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, OptionBit(oColSizing) | OptionBit(oRowSizing)) {}
};
class TZQOptionPermEdit : public TZQCustomOptionsAction {
 public:
  explicit TZQOptionPermEdit(QObject* owner = nullptr)
      : TZQCustomOptionsAction(owner, OptionBit(oPermEdit)) {}
};

// ---- Zoom ----

// Sets the grid's zoom from the linked zoom box, and shows the focused
// grid's zoom in the box. Enabled only with a zoom box; the link is
// dropped when the box goes away.
class TZQZoomAction : public TZQReadOnlyAction {
 public:
  using TZQReadOnlyAction::TZQReadOnlyAction;
  jx::TJXZoomBox* ZoomBox() const;
  void SetZoomBox(jx::TJXZoomBox* box);
  bool IsGridEnabled(ZQActionGrid* grid) override;
  void ExecuteGrid(ZQActionGrid* grid) override;

 private:
  QPointer<jx::TJXZoomBox> zoom_box_;
};

}  // namespace zq

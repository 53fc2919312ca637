// The border preview of the cell designer: the eight lines of the working
// copy drawn around one, two or four cells, and the hit test that turns a
// click near a line into that side.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "zqengine/types.h"

namespace zqdesigners {

using SideLines = std::array<zqengine::TZQLine, zqengine::kSideCount>;

class BordersBox : public QWidget {
 public:
  BordersBox(const SideLines& sides, QWidget* parent);

  // Whether the range has inside lines across (more than one row) and down
  // (more than one column).
  void SetInside(bool horizontal, bool vertical);
  // The side a click at `pos` means, if any.
  std::optional<zqengine::TZQSide> SideAt(QPoint pos) const;

  // A side picked: `on` false only for a double click on a drawn side.
  std::function<void(zqengine::TZQSide side, bool on)> OnPick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  const SideLines& sides_;
  bool h_inside_ = false;
  bool v_inside_ = false;
};

}  // namespace zqdesigners

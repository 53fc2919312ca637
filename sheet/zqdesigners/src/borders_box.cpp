/*
 * Paints the working copy of the eight border lines, which the designer shares with it by
 * reference, and turns left clicks and double clicks into sides through SideAt before passing them
 * to OnPick. SetInside decides whether the middle lines are drawn and can be hit, and how many
 * cells the diagonals cross; it repaints at once. Changes the owner makes to the shared lines show
 * only after the owner calls update().
 */
#include "borders_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>

#include "uikit/guard.h"
#include "zqbase/graphics.h"

namespace zqdesigners {
namespace {

QColor ToQColor(zqbase::TColor color) {
  // System colours and "none" draw as black in the preview.
  if (color < 0 || color > 0xFFFFFF) return Qt::black;
  // Red sits in the low byte and blue in the third, so 0x0000FF gives QColor(255, 0, 0).
  const auto rgb = static_cast<uint32_t>(color);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

}  // namespace

BordersBox::BordersBox(const SideLines& sides, QWidget* parent) : QWidget(parent), sides_(sides) {
  setObjectName("BordersBox");
  setFixedSize(130, 90);
  setAutoFillBackground(false);
}

void BordersBox::SetInside(bool horizontal, bool vertical) {
  h_inside_ = horizontal;
  v_inside_ = vertical;
  update();
}

std::optional<zqengine::TZQSide> BordersBox::SideAt(QPoint pos) const {
  const int w = width();
  const int h = height();
  const int x = pos.x();
  const int y = pos.y();
  // The tests run in this order, so a corner counts as left or right before top or bottom, and the
  // edges win over the middle lines. At the fixed 130 x 90 size, x below 10 is left, x above 120
  // right, y below 10 top and y above 80 bottom. When present, the vertical inside line takes x 61
  // to 69. The diagonals are never returned.
  if (x < 10) return zqengine::sLeft;
  if (x > w - 10) return zqengine::sRight;
  if (y < 10) return zqengine::sTop;
  if (y > h - 10) return zqengine::sBottom;
  if (std::abs(x - w / 2) < 5 && v_inside_) return zqengine::sVInside;
  if (std::abs(y - h / 2) < 5 && h_inside_) return zqengine::sHInside;
  return std::nullopt;
}

void BordersBox::mousePressEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    if (event->button() != Qt::LeftButton) return;
    // A single press always asks for the side to be drawn.
    if (auto side = SideAt(event->position().toPoint()); side && OnPick) OnPick(*side, true);
  });
}

void BordersBox::mouseDoubleClickEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    if (event->button() != Qt::LeftButton) return;
    auto side = SideAt(event->position().toPoint());
    if (!side || !OnPick) return;
    // A double click on a drawn line takes it away again.
    OnPick(*side, sides_[*side].thickness == 0);
  });
}

void BordersBox::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), Qt::white);
    // Corner guides.
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    // Each dotted rectangle runs one pixel past the widget on two edges, so only its other two
    // lines show. The first leaves guides at x 5 and w - 5 and the second at y 5 and h - 5, and
    // they cross near each corner.
    p.drawRect(5, -1, w - 10, h + 1);
    p.drawRect(-1, 5, w + 1, h - 10);

    auto line = [&](zqengine::TZQSide side, QPoint from, QPoint to) {
      const zqengine::TZQLine& l = sides_[side];
      // A side with no thickness is not drawn.
      if (l.thickness <= 0) return;
      // A flat cap keeps thick lines from running past their end points.
      p.setPen(QPen(ToQColor(l.color), l.thickness, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(from, to);
    };
    line(zqengine::sTop, {5, 5}, {w - 5, 5});
    line(zqengine::sRight, {w - 5, 5}, {w - 5, h - 5});
    line(zqengine::sBottom, {w - 5, h - 5}, {5, h - 5});
    line(zqengine::sLeft, {5, h - 5}, {5, 5});

    // The cells the diagonals cross: one, two or four.
    std::vector<int> xs = {5, w - 5};
    std::vector<int> ys = {5, h - 5};
    if (h_inside_) {
      // Middle values go between the outer ones, so each neighbouring pair bounds a cell. With
      // h_inside_ on a 130 x 90 box, ys is {5, 45, 85}, which gives two cells.
      ys.insert(ys.begin() + 1, h / 2);
      line(zqengine::sHInside, {5, h / 2}, {w - 5, h / 2});
    }
    if (v_inside_) {
      xs.insert(xs.begin() + 1, w / 2);
      line(zqengine::sVInside, {w / 2, 5}, {w / 2, h - 5});
    }
    for (size_t r = 0; r + 1 < ys.size(); ++r) {
      for (size_t c = 0; c + 1 < xs.size(); ++c) {
        // Every cell gets both diagonals, each drawn with its one shared line.
        line(zqengine::sBias1, {xs[c], ys[r]}, {xs[c + 1], ys[r + 1]});
        line(zqengine::sBias2, {xs[c], ys[r + 1]}, {xs[c + 1], ys[r]});
      }
    }
  });
}

}  // namespace zqdesigners

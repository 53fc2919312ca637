// The print preview: a scrolling control that shows one printed page of a
// sheet as it will come out of the printer - white paper with a shadow on
// the workspace colour, the page scaled to fit the window or to a chosen
// percentage, and page navigation. Pages are recorded at printer resolution
// (the manager's printer metrics, so no printer needs to be installed) and
// replayed scaled. A click toggles between fit-to-window and 100 %.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPainter>
#include <QPicture>
#include <functional>
#include <memory>

#include "uikit/control.h"
#include "zqbase/graphics.h"
#include "zqengine/sheet.h"
#include "zqqt/qt_canvas.h"

namespace zqpreview {

enum TBorderStyle { bsNone, bsSingle };

// A scrolling window with a border whose content is as large as its
// content size: scroll ranges are set only through SetContentSize, and
// Paint draws in content coordinates (starting inside BorderWidth and
// moving with the scroll positions).
class TZQScroller : public uikit::TControlOf<QAbstractScrollArea> {
 public:
  explicit TZQScroller(QWidget* parent = nullptr);

  TBorderStyle BorderStyle() const { return border_style_; }
  // bsSingle: a sunken edge round the window.
  void SetBorderStyle(TBorderStyle style);
  // Empty space between the window's edge and the content on every side;
  // negative becomes 0. The scroll ranges follow.
  int32_t BorderWidth() const { return border_width_; }
  void SetBorderWidth(int32_t width);
  zqbase::TColor Color() const { return color_; }
  void SetColor(zqbase::TColor color);

  // Each scroll range less 2 x BorderWidth when it is positive.
  zqbase::Size GetContentSize() const;
  // Each positive extent plus 2 x BorderWidth becomes the scroll range
  // (0 for none); repaints when a scroll position changes as a result.
  void SetContentSize(int32_t width, int32_t height);
  int32_t HorzPosition() const;
  int32_t VertPosition() const;
  void SetScrollPositions(int32_t x, int32_t y);

 protected:
  // Fills everything with the control's colour.
  virtual void Paint(QPainter& painter);

  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateScrollBars();

  TBorderStyle border_style_ = bsSingle;
  int32_t border_width_ = 0;
  zqbase::TColor color_ = zqbase::clBtnFace;
  int32_t range_x_ = 0;
  int32_t range_y_ = 0;
};

// A canvas that records into a picture at the printer's resolution: fonts
// take their pixel size from the printer's vertical resolution, so text in
// the picture has the size it will have on paper. Closing (destruction)
// ends the recording.
struct RecordingPainter {
  explicit RecordingPainter(QPicture& picture) { painter.begin(&picture); }
  QPainter painter;
};
class TPrintMetafileCanvas : private RecordingPainter, public zqqt::QtCanvas {
 public:
  // Lines recorded for a replay scaled by (sx, sy); see SetReplayScale.
  TPrintMetafileCanvas(QPicture& picture, double sx, double sy);
  ~TPrintMetafileCanvas() override;
};

class TZQPreview : public TZQScroller, public zqengine::IZQSheetUser {
 public:
  explicit TZQPreview(QWidget* parent = nullptr);
  ~TZQPreview() override;

  zqengine::TZQSheet* Sheet() const { return sheet_; }
  // Leaves the old sheet's users, joins the new one's and shows its first
  // page (or an empty workspace without a sheet); OnSheetChanged fires.
  void SetSheet(zqengine::TZQSheet* sheet);
  NotifyEvent OnSheetChanged;
  NotifyEvent OnPageChanged;

  bool AutoScale() const { return auto_scale_; }
  void SetAutoScale(bool value);
  zqengine::TZQScale Scale() const { return scale_; }
  // Switches AutoScale off and shows the page at `value` percent.
  void SetScale(zqengine::TZQScale value);
  int32_t PageCount() const { return page_count_; }
  // Counted from 0; cut to the last page (a negative page shows nothing).
  int32_t PageNo() const { return page_no_; }
  void SetPageNo(int32_t value);
  bool EditMargins() const { return edit_margins_; }
  void SetEditMargins(bool value);

  // Where the content's top-left lies in the window, the scaled paper with
  // its rim, and the paper and print area in content coordinates.
  zqbase::Point PagePosition() const { return page_position_; }
  zqbase::Size ContentSize() const { return content_size_; }
  zqbase::Rect PaperRect() const { return paper_rect_; }
  zqbase::Rect PrintAreaRect() const { return print_area_rect_; }
  // The recorded page, in printer pixels.
  const QPicture& PageImage() const { return page_image_; }
  // The unprintable rim around the page, in screen pixels (18 at 96 dpi).
  static int32_t Rim();

  // The layout steps, in the order the sheet's changes call them.
  void Relayout();
  void ResetPage();
  void ApplyScale(zqengine::TZQScale scale);
  void AutoFit();
  void Reposition();
  void UpdateCursor();
  void RedrawPage();
  // Printer pixels to screen pixels at the current scale.
  double PageScaleX() const;
  double PageScaleY() const;

  static const QCursor& ZoomInCursor();
  static const QCursor& ZoomOutCursor();

  // IZQSheetUser
  zqengine::TZQSheet* GetSheet() override { return sheet_; }
  void InvalidateCells(zqengine::TZQSector, const zqbase::Rect&, zqengine::TZQInvalidate) override {
    RedrawPage();
  }
  void InvalidateSector(zqengine::TZQSector) override { RedrawPage(); }
  void InvalidateAll() override { RedrawPage(); }
  void PageBreaksChanged() override { Relayout(); }
  void SizesChanged(zqengine::TZQAxes, int) override { Relayout(); }
  void LinesChanged(zqengine::TZQAxis, int, int32_t, int32_t) override { Relayout(); }
  void SizeChanged(zqengine::TZQAxis, int, int32_t) override { Relayout(); }
  void AreaChanged(zqengine::TZQSector, const zqbase::Rect*) override { RedrawPage(); }
  void SheetDestroyed() override;
  void SelectionsChanged(int) override { ResetPage(); }

 protected:
  void Click() override;
  void Paint(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The printable page in screen pixels (the manager's page rectangle).
  static zqbase::Size PageSize();
  void Detach(bool tell_sheet);

  zqengine::TZQSheet* sheet_ = nullptr;
  bool auto_scale_ = true;
  zqengine::TZQScale scale_ = 100;
  int32_t page_count_ = 0;
  int32_t page_no_ = 0;
  zqbase::Point page_position_;
  zqbase::Size content_size_;
  zqbase::Rect paper_rect_;
  zqbase::Rect print_area_rect_;
  QPicture page_image_;
  bool edit_margins_ = false;
  bool destroying_ = false;
};

}  // namespace zqpreview

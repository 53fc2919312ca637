/*
 * Paints toolbar images, designer button glyphs and form icons with QPainter on a 16-unit grid.
 * Render fills a transparent pixmap of the requested size and scales it so that one unit is
 * size/16 pixels, then hands a Pen to a drawing routine. Pen wraps the painter with grid-aligned
 * boxes, inclusive lines, dotted guides and antialiased slants. Tool images are chosen by number
 * in DrawTool; the set of numbers it handles is found once by trial and cached in UsedToolImages.
 * Each icon function bundles the 16- and 32-pixel renderings and returns an empty icon when either
 * one fails.
 */
#include "zqdesigners/icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>

namespace zqdesigners {
namespace {

// A small fixed palette keeps the glyphs of one family alike.
const QColor kInk(0, 0, 0);
const QColor kGrey(128, 128, 128);
const QColor kLight(192, 192, 192);
const QColor kPaper(255, 255, 255);
const QColor kBlue(0, 0, 160);
const QColor kSky(96, 160, 224);
const QColor kRed(192, 0, 0);
const QColor kNote(255, 255, 176);
const QColor kYellow(240, 200, 0);
const QColor kGreen(0, 128, 0);
const QColor kFace(212, 208, 200);

// Drawing on the 16-unit grid. Rectangles are filled rather than stroked so
// that one unit stays one pixel at 16 and two pixels at 32.
class Pen {
 public:
  // Pen holds only a reference, so the painter must outlive it. Each Pen draws through whatever
  // transform and clip the painter already has.
  explicit Pen(QPainter& p) : p_(p) {}

  void Box(int x, int y, int w, int h, const QColor& c) { p_.fillRect(x, y, w, h, c); }
  // End points are inclusive: HLine(1, 14, y) fills 14 units, and VLine does the same down a
  // column.
  void HLine(int x1, int x2, int y, const QColor& c) { Box(x1, y, x2 - x1 + 1, 1, c); }
  void VLine(int x, int y1, int y2, const QColor& c) { Box(x, y1, 1, y2 - y1 + 1, c); }
  // A one-unit outline of the rectangle (x, y, w, h).
  void Frame(int x, int y, int w, int h, const QColor& c) {
    // Width and height include the outline, so Frame(1, 1, 14, 14) outlines units 1 through 14.
    HLine(x, x + w - 1, y, c);
    HLine(x, x + w - 1, y + h - 1, c);
    VLine(x, y, y + h - 1, c);
    VLine(x + w - 1, y, y + h - 1, c);
  }
  // Dotted guides: every other unit.
  void DotH(int x1, int x2, int y, const QColor& c) {
    // Dots start at x1 and step by two, so the end point is drawn only when the span is odd:
    // DotH(1, 14) marks 1, 3, ..., 13.
    for (int x = x1; x <= x2; x += 2) Box(x, y, 1, 1, c);
  }
  void DotV(int x, int y1, int y2, const QColor& c) {
    for (int y = y1; y <= y2; y += 2) Box(x, y, 1, 1, c);
  }
  // A slanted line through unit centres.
  void Slant(double x1, double y1, double x2, double y2, const QColor& c, double width = 1) {
    p_.save();
    // The half-unit shift centres the line on the units it names. The square cap reaches half the
    // pen width past each end, so the end units are covered. Save and restore keep the pen and
    // antialiasing out of later drawing.
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setPen(QPen(c, width, Qt::SolidLine, Qt::SquareCap));
    p_.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
    p_.restore();
  }
  // Keeps the following drawing inside (x, y, w, h).
  void Clip(int x, int y, int w, int h) { p_.setClipRect(x, y, w, h); }
  void Polygon(std::initializer_list<QPointF> points, const QColor& fill) {
    p_.save();
    p_.setPen(Qt::NoPen);
    p_.setBrush(fill);
    p_.drawPolygon(QPolygonF(QList<QPointF>(points)));
    p_.restore();
  }
  void Ellipse(double x, double y, double w, double h, const QColor& line, const QColor& fill) {
    p_.save();
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setPen(line.isValid() ? QPen(line, 1) : QPen(Qt::NoPen));
    p_.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    // The rectangle is shrunk by half a unit on each side so that a one-unit pen stays inside (x,
    // y, w, h). An invalid colour drops the line or the fill.
    p_.drawEllipse(QRectF(x + 0.5, y + 0.5, w - 1, h - 1));
    p_.restore();
  }
  // Text centred in (x, y, w, h), in a pixel size on the 16-unit grid.
  void Text(const QString& text, int x, int y, int w, int h, const QColor& c, int px,
            bool bold = false, bool italic = false, bool underline = false, bool strike = false,
            bool serif = false) {
    QFont font(serif ? "DejaVu Serif" : "DejaVu Sans");
    // The pixel size is in grid units: the painter's scale makes 14 come out as 28 pixels in a
    // 32-pixel image.
    font.setPixelSize(px);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strike);
    font.setStyleStrategy(QFont::PreferAntialias);
    p_.save();
    p_.setFont(font);
    p_.setPen(c);
    p_.drawText(QRect(x, y, w, h), Qt::AlignCenter, text);
    p_.restore();
  }

  // A sheet of paper with a folded corner.
  void Page(int x, int y, int w, int h) {
    Box(x, y, w, h, kPaper);
    Frame(x, y, w, h, kGrey);
    // The fold is a light 3 x 3 square laid over the top-right corner of the frame.
    Box(x + w - 3, y, 3, 3, kLight);
  }
  // Text lines on a page.
  void PageLines(int x, int y, int w, int count) {
    // Lines sit two units apart, and every second one is two units shorter: PageLines(3, 4, 5, 3)
    // draws widths 5, 3, 5 at y 4, 6, 8.
    for (int i = 0; i < count; ++i) HLine(x, x + w - 1 - (i % 2) * 2, y + i * 2, kGrey);
  }
  // A yellow note.
  void Note(int x, int y, int w, int h) {
    Box(x, y, w, h, kNote);
    Frame(x, y, w, h, kGrey);
  }
  // A pencil from (x, y) at its tip, going up right.
  void Pencil(int x, int y) {
    // The yellow body starts two units up and to the right of the tip, an ink dot marks the tip
    // itself, and a red end caps the far side.
    Slant(x + 2, y - 2, x + 7, y - 7, kYellow, 3);
    Slant(x + 1, y - 1, x + 1, y - 1, kInk, 1);
    Slant(x + 7, y - 7, x + 8, y - 8, kRed, 3);
  }
  // An arrow head pointing in (dx, dy) with its tip at (x, y).
  void Head(int x, int y, int dx, int dy, const QColor& c) {
    for (int i = 0; i < 3; ++i) {
      if (dx != 0)
        VLine(x - dx * i, y - i, y + i, c);
      else
        HLine(x - i, x + i, y - dy * i, c);
    }
  }

 private:
  QPainter& p_;
};

// Alignment bars: four lines, long and short by turns.
void Bars(Pen& g, Qt::Alignment align) {
  for (int i = 0; i < 4; ++i) {
    const int w = (i % 2 == 0) ? 12 : 8;
    int x = 2;
    // Long bars are 12 wide and short ones 8. Right alignment puts x at 14 - w (2 or 6), centring
    // puts it at 2 + (12 - w) / 2 (2 or 4), and left keeps 2.
    if (align & Qt::AlignRight) x = 14 - w;
    if (align & Qt::AlignHCenter) x = 2 + (12 - w) / 2;
    g.Box(x, 3 + i * 3, w, 1, kInk);
  }
}

// A cell with a block of text at its top, bottom or middle.
void VerticalBars(Pen& g, Qt::Alignment align) {
  g.Frame(1, 1, 14, 14, kGrey);
  int y = 3;
  // The three text lines start at 3 for top, 9 for bottom (reaching 13) and 6 for centre.
  if (align & Qt::AlignBottom) y = 9;
  if (align & Qt::AlignVCenter) y = 6;
  g.Box(4, y, 8, 1, kInk);
  g.Box(4, y + 2, 8, 1, kInk);
  g.Box(4, y + 4, 8, 1, kInk);
}

// Border images: a 2 x 2 block of cells with dotted guides; the named lines
// solid. Bits: left, top, right, bottom, inside vertical, inside horizontal,
// diagonal up, diagonal down.
enum BorderBit {
  bLeft = 1,
  bTop = 2,
  bRight = 4,
  bBottom = 8,
  bInV = 16,
  bInH = 32,
  bDiagUp = 64,
  bDiagDown = 128,
};
void Borders(Pen& g, int bits, const QColor& guide = kGrey) {
  // The guides go first so the solid lines overdraw them. The outer lines sit at 1 and 14 and the
  // inside lines at 7.
  g.DotH(1, 14, 1, guide);
  g.DotH(1, 14, 14, guide);
  g.DotV(1, 1, 14, guide);
  g.DotV(14, 1, 14, guide);
  g.DotH(1, 14, 7, guide);
  g.DotV(7, 1, 14, guide);
  if (bits & bLeft) g.VLine(1, 1, 14, kInk);
  if (bits & bTop) g.HLine(1, 14, 1, kInk);
  if (bits & bRight) g.VLine(14, 1, 14, kInk);
  if (bits & bBottom) g.HLine(1, 14, 14, kInk);
  if (bits & bInV) g.VLine(7, 1, 14, kInk);
  if (bits & bInH) g.HLine(1, 14, 7, kInk);
  if (bits & bDiagUp) g.Slant(1, 14, 14, 1, kInk);
  if (bits & bDiagDown) g.Slant(1, 1, 14, 14, kInk);
}

// Colour glyphs keep the bottom four rows free: the colour tool button
// paints the current colour there. The clip also keeps smoothed edges out.
void FillColour(Pen& g) {
  g.Clip(0, 0, 16, 12);
  // The diamond is filled first and then outlined with four slants, so its edges are smoothed.
  g.Polygon({{2, 6}, {7, 1}, {12, 6}, {7, 11}}, kPaper);
  g.Slant(2, 6, 7, 1, kInk);
  g.Slant(7, 1, 12, 6, kInk);
  g.Slant(12, 6, 7, 11, kInk);
  g.Slant(7, 11, 2, 6, kInk);
  g.Box(12, 6, 2, 4, kBlue);
  g.Box(13, 10, 1, 1, kBlue);
}
void FontColour(Pen& g) {
  g.Clip(0, 0, 16, 12);
  g.Slant(3, 11, 7, 1, kInk, 1.6);
  g.Slant(8, 1, 12, 11, kInk, 1.6);
  g.HLine(5, 10, 7, kInk);
}
void BorderColour(Pen& g) {
  g.Clip(0, 0, 16, 12);
  g.Frame(1, 1, 9, 10, kInk);
  g.DotH(1, 9, 5, kGrey);
  g.Slant(8, 10, 13, 3, kBlue, 2);
  g.Box(13, 1, 2, 2, kGrey);
}

void Scissors(Pen& g) {
  g.Slant(4, 1, 9, 10, kGrey, 1.2);
  g.Slant(11, 1, 6, 10, kGrey, 1.2);
  g.Ellipse(2, 9, 5, 6, kBlue, QColor());
  g.Ellipse(9, 9, 5, 6, kBlue, QColor());
}
void Copy(Pen& g) {
  // Two pages offset by five units; the front one is drawn last so it covers the back one.
  g.Page(1, 1, 9, 11);
  g.PageLines(3, 4, 5, 3);
  g.Page(6, 4, 9, 11);
  g.PageLines(8, 7, 5, 4);
}
void Paste(Pen& g) {
  g.Box(1, 2, 10, 13, QColor(160, 112, 48));
  g.Box(4, 1, 4, 3, kGrey);
  g.Page(6, 6, 9, 9);
  g.PageLines(8, 9, 5, 3);
}
void Open(Pen& g) {
  g.Box(1, 4, 6, 2, kYellow);
  g.Box(1, 5, 12, 9, QColor(224, 176, 48));
  g.Frame(1, 5, 12, 9, QColor(128, 96, 0));
  g.Polygon({{4, 8}, {15, 8}, {12, 14}, {1, 14}}, kYellow);
  g.Slant(9, 3, 12, 1, kInk);
  g.Head(13, 2, 1, 0, kInk);
}
void Save(Pen& g) {
  g.Box(1, 1, 14, 14, kBlue);
  g.Box(4, 1, 8, 6, kPaper);
  g.Box(9, 2, 2, 4, kBlue);
  g.Box(4, 9, 8, 6, kLight);
  g.Box(1, 1, 1, 1, kPaper);
}
void Printer(Pen& g) {
  g.Page(4, 1, 8, 5);
  g.Box(1, 6, 14, 6, kLight);
  g.Frame(1, 6, 14, 6, kGrey);
  g.Box(12, 8, 2, 1, kGreen);
  g.Page(4, 10, 8, 5);
}
void Preview(Pen& g) {
  g.Page(1, 1, 10, 13);
  g.PageLines(3, 4, 6, 4);
  g.Ellipse(7, 7, 6, 6, kInk, QColor(200, 232, 255));
  g.Slant(12, 12, 14, 14, kInk, 2);
}
void StylerGlyph(Pen& g) {
  // A swatch book: three fanned cards of cell colours.
  g.Box(1, 8, 6, 7, kRed);
  g.Frame(1, 8, 6, 7, kInk);
  g.Box(5, 5, 6, 7, kGreen);
  g.Frame(5, 5, 6, 7, kInk);
  g.Box(9, 2, 6, 7, kBlue);
  g.Frame(9, 2, 6, 7, kInk);
}
void Hidden(Pen& g) {
  g.Ellipse(1, 4, 14, 8, kInk, kPaper);
  g.Ellipse(5, 5, 6, 6, QColor(), kBlue);
  g.Slant(2, 14, 14, 2, kRed, 2);
}
void Protected(Pen& g) {
  g.Ellipse(4, 1, 8, 10, kGrey, QColor());
  g.Ellipse(5, 2, 6, 8, kGrey, QColor());
  g.Box(2, 7, 12, 8, kYellow);
  g.Frame(2, 7, 12, 8, QColor(128, 96, 0));
  g.Box(7, 9, 2, 4, kInk);
}
void Clear(Pen& g) {
  // An eraser over a cell.
  g.Frame(1, 9, 14, 6, kGrey);
  g.Polygon({{3, 9}, {9, 3}, {14, 8}, {8, 14}}, QColor(240, 160, 176));
  g.Polygon({{3, 9}, {5.5, 6.5}, {10.5, 11.5}, {8, 14}}, kPaper);
  g.Slant(3, 9, 9, 3, kInk);
  g.Slant(9, 3, 14, 8, kInk);
  g.Slant(14, 8, 8, 14, kInk);
  g.Slant(8, 14, 3, 9, kInk);
}
void FormatCells(Pen& g) {
  Borders(g, bLeft | bTop | bRight | bBottom | bInV | bInH, kGrey);
  g.Box(2, 2, 5, 5, kSky);
  g.Pencil(8, 15);
}
void Arrow(Pen& g, int dx, int dy) {
  if (dx != 0) {
    g.Box(3, 7, 10, 2, kBlue);
    g.Head(dx > 0 ? 14 : 1, 7, dx, 0, kBlue);
    g.Head(dx > 0 ? 14 : 1, 8, dx, 0, kBlue);
  } else {
    g.Box(7, 3, 2, 10, kBlue);
    g.Head(7, dy > 0 ? 14 : 1, 0, dy, kBlue);
    g.Head(8, dy > 0 ? 14 : 1, 0, dy, kBlue);
  }
}
void About(Pen& g) {
  g.Ellipse(1, 1, 14, 14, kBlue, kBlue);
  g.Text("?", 1, 1, 14, 14, kPaper, 12, true);
}
void MergeAcross(Pen& g) {
  // The same framed pair of arrows is drawn in two rows, at y 1 and at y 9.
  for (int y : {1, 9}) {
    g.Frame(1, y, 14, 6, kInk);
    g.HLine(4, 11, y + 3, kBlue);
    g.Head(3, y + 3, -1, 0, kBlue);
    g.Head(12, y + 3, 1, 0, kBlue);
  }
}
void Merge(Pen& g) {
  g.DotH(1, 14, 1, kGrey);
  g.DotH(1, 14, 14, kGrey);
  g.DotV(5, 1, 4, kGrey);
  g.DotV(10, 1, 4, kGrey);
  g.DotV(5, 11, 14, kGrey);
  g.DotV(10, 11, 14, kGrey);
  g.Frame(1, 4, 14, 8, kInk);
  g.HLine(4, 11, 7, kBlue);
  g.Head(3, 7, -1, 0, kBlue);
  g.Head(12, 7, 1, 0, kBlue);
}
void Unmerge(Pen& g) {
  g.Frame(1, 4, 7, 8, kInk);
  g.Frame(8, 4, 7, 8, kInk);
  g.HLine(2, 5, 7, kRed);
  g.Head(2, 7, -1, 0, kRed);
  g.HLine(10, 13, 7, kRed);
  g.Head(13, 7, 1, 0, kRed);
}
void LineSample(Pen& g, int kind) {
  g.Frame(0, 0, 16, 16, kLight);
  if (kind == 1) g.HLine(2, 13, 7, kInk);
  if (kind == 2) g.Box(2, 6, 12, 2, kInk);
  if (kind == 3) {
    g.HLine(2, 13, 5, kInk);
    g.HLine(2, 13, 8, kInk);
  }
}
void DesignMode(Pen& g) {
  // A set square and a pencil.
  g.Polygon({{1, 2}, {1, 14}, {13, 14}}, kSky);
  g.Slant(1, 2, 1, 14, kInk);
  g.Slant(1, 14, 13, 14, kInk);
  g.Slant(1, 2, 13, 14, kInk);
  g.Pencil(7, 9);
}
void NormalView(Pen& g) {
  g.Box(1, 1, 14, 14, kPaper);
  g.Box(1, 1, 14, 3, kFace);
  g.Box(1, 1, 3, 14, kFace);
  // Grid rows at y 4, 7, 10 and 13 and columns at x 4, 9 and 14, drawn over the face-coloured
  // headers.
  for (int y = 4; y <= 14; y += 3) g.HLine(1, 14, y, kLight);
  for (int x = 4; x <= 14; x += 5) g.VLine(x, 1, 14, kLight);
  g.Frame(1, 1, 14, 14, kGrey);
}
void PageBreakView(Pen& g) {
  g.Page(1, 1, 14, 14);
  g.PageLines(3, 3, 9, 2);
  g.PageLines(3, 11, 9, 2);
  // Dashes two units long, every three units along y 8.
  for (int x = 1; x <= 14; x += 3) g.HLine(x, std::min(14, x + 1), 8, kBlue);
}
void ShowHints(Pen& g) {
  g.Frame(1, 6, 8, 6, kGrey);
  g.Polygon({{6, 6}, {9, 6}, {9, 9}}, kRed);
  g.Note(9, 1, 6, 8);
  g.HLine(10, 13, 3, kGrey);
  g.HLine(10, 13, 5, kGrey);
  g.Slant(9, 7, 8, 6, kGrey);
}
void EditComment(Pen& g) {
  g.Note(1, 1, 12, 10);
  g.PageLines(3, 3, 8, 3);
  g.Pencil(6, 15);
}
void InsertComment(Pen& g) {
  g.Note(1, 1, 12, 10);
  g.PageLines(3, 3, 8, 3);
  g.Box(11, 9, 4, 6, kPaper);
  g.Box(9, 11, 6, 2, kGreen);
  g.Box(11, 9, 2, 6, kGreen);
}
void Formula(Pen& g) { g.Text("fx", 0, 1, 16, 14, kInk, 12, true, true, false, false, true); }
void Hyperlink(Pen& g) {
  g.Ellipse(1, 5, 8, 6, kBlue, QColor());
  g.Ellipse(7, 5, 8, 6, kBlue, QColor());
  g.HLine(1, 14, 14, kBlue);
}
void Picture(Pen& g) {
  g.Box(1, 2, 14, 12, QColor(200, 232, 255));
  g.Frame(1, 2, 14, 12, kInk);
  g.Ellipse(9, 3, 4, 4, QColor(), kYellow);
  g.Polygon({{2, 13}, {6, 7}, {10, 13}}, kGreen);
  g.Polygon({{7, 13}, {10, 9}, {14, 13}}, QColor(0, 96, 0));
}
void Calculate(Pen& g) {
  g.Box(2, 1, 12, 14, kLight);
  g.Frame(2, 1, 12, 14, kInk);
  g.Box(4, 3, 8, 3, QColor(200, 232, 200));
  // Nine key marks in three rows of three.
  for (int y = 8; y <= 12; y += 2)
    for (int x = 4; x <= 10; x += 3) g.Box(x, y, 2, 1, kInk);
}
// The style images: a small table with the region the style covers filled.
void StyleTable(Pen& g, int which) {
  g.Box(1, 1, 14, 14, kPaper);
  // which picks the shaded region: 0 the whole table, 1 the top row and left column, 2 the body
  // below and right of them. Any other value leaves the table white.
  if (which == 0) g.Box(1, 1, 14, 14, kLight);
  if (which == 1) {
    g.Box(1, 1, 14, 4, kSky);
    g.Box(1, 1, 4, 14, kSky);
  }
  if (which == 2) g.Box(5, 5, 10, 10, QColor(255, 224, 160));
  g.HLine(1, 14, 5, kGrey);
  g.HLine(1, 14, 10, kGrey);
  g.VLine(5, 1, 14, kGrey);
  g.VLine(10, 1, 14, kGrey);
  g.Frame(1, 1, 14, 14, kInk);
}

// Draws tool image `index`; false for an index no command uses.
bool DrawTool(Pen& g, int index) {
  // Numbers without a case return false and draw nothing, so UsedToolImages leaves them out. A new
  // case below kToolImageCount joins the set with no other change.
  switch (index) {
    case 0:
      g.Text("B", 0, 0, 16, 16, kInk, 14, true);
      return true;
    case 1:
      g.Text("I", 0, 0, 16, 16, kInk, 14, true, true, false, false, true);
      return true;
    case 2:
      g.Text("U", 0, 0, 16, 14, kInk, 13);
      g.HLine(3, 12, 14, kInk);
      return true;
    case 3:
      g.Text("S", 0, 0, 16, 16, kInk, 14);
      g.HLine(2, 13, 8, kRed);
      return true;
    case 4:
      Bars(g, Qt::AlignLeft);
      return true;
    case 5:
      Bars(g, Qt::AlignRight);
      return true;
    case 6:
      Bars(g, Qt::AlignHCenter);
      return true;
    case 7:
      VerticalBars(g, Qt::AlignTop);
      return true;
    case 8:
      VerticalBars(g, Qt::AlignBottom);
      return true;
    case 9:
      VerticalBars(g, Qt::AlignVCenter);
      return true;
    case 13:
      FillColour(g);
      return true;
    case 14:
      FontColour(g);
      return true;
    case 15:
      Scissors(g);
      return true;
    case 16:
      Copy(g);
      return true;
    case 17:
      Paste(g);
      return true;
    case 18:
      Open(g);
      return true;
    case 19:
      Save(g);
      return true;
    case 20:
      Printer(g);
      return true;
    case 21:
      Preview(g);
      return true;
    case 22:
      StylerGlyph(g);
      return true;
    case 23:
      Hidden(g);
      return true;
    case 24:
      Protected(g);
      return true;
    case 25:
      Clear(g);
      return true;
    case 29:
      BorderColour(g);
      return true;
    case 37:
      FormatCells(g);
      return true;
    case 38:
      Arrow(g, -1, 0);
      return true;
    case 39:
      Arrow(g, 1, 0);
      return true;
    case 40:
      Arrow(g, 0, -1);
      return true;
    case 41:
      Arrow(g, 0, 1);
      return true;
    case 42:
      About(g);
      return true;
    case 46:
      Borders(g, bLeft | bTop | bRight | bBottom | bInV | bInH);
      return true;
    case 47:
      // Light guides with a red cross and no solid line.
      Borders(g, 0, kLight);
      g.Slant(4, 4, 11, 11, kRed);
      g.Slant(11, 4, 4, 11, kRed);
      return true;
    case 48:
      Borders(g, bLeft | bTop | bRight | bBottom);
      return true;
    case 49:
      Borders(g, bInV | bInH);
      return true;
    case 50:
      Borders(g, bLeft);
      return true;
    case 51:
      Borders(g, bRight);
      return true;
    case 52:
      Borders(g, bTop);
      return true;
    case 53:
      Borders(g, bBottom);
      return true;
    case 54:
      Borders(g, bInV);
      return true;
    case 55:
      Borders(g, bInH);
      return true;
    case 56:
      Borders(g, bDiagUp);
      return true;
    case 57:
      Borders(g, bDiagDown);
      return true;
    case 58:
      MergeAcross(g);
      return true;
    case 59:
      Merge(g);
      return true;
    case 60:
      Unmerge(g);
      return true;
    // The line samples run in reverse: case 61 draws the two-line sample and case 63 the single
    // line.
    case 61:
      LineSample(g, 3);
      return true;
    case 62:
      LineSample(g, 2);
      return true;
    case 63:
      LineSample(g, 1);
      return true;
    case 64:
      DesignMode(g);
      return true;
    case 65:
      NormalView(g);
      return true;
    case 66:
      PageBreakView(g);
      return true;
    case 67:
      ShowHints(g);
      return true;
    case 70:
      EditComment(g);
      return true;
    case 72:
      InsertComment(g);
      return true;
    case 76:
      Formula(g);
      return true;
    case 77:
      Hyperlink(g);
      return true;
    case 78:
      Picture(g);
      return true;
    case 81:
      Calculate(g);
      return true;
    case 82:
      StyleTable(g, 0);
      return true;
    case 83:
      StyleTable(g, 1);
      return true;
    case 84:
      StyleTable(g, 2);
      return true;
    default:
      return false;
  }
}

// A raised or sunken edge of `depth` rings around a cell, as the frame
// buttons show the cell frames.
void FrameSample(Pen& g, int depth, bool raised, bool bevel) {
  // Ring i is inset i units and is 14 - 2i wide. Its top and left take the light colour and its
  // bottom and right the dark one, and the two swap for sunken. With bevel, the rings after the
  // first swap again, so a raised bevel of depth 3 has one paper-topped ring with two grey-topped
  // rings inside it.
  g.Box(1, 1, 14, 14, kFace);
  const QColor light = raised ? kPaper : kGrey;
  const QColor dark = raised ? kGrey : kPaper;
  for (int i = 0; i < depth; ++i) {
    const int at = 1 + i;
    const int size = 14 - 2 * i;
    const QColor& l = (bevel && i > 0) ? dark : light;
    const QColor& d = (bevel && i > 0) ? light : dark;
    g.HLine(at, at + size - 1, at, l);
    g.VLine(at, at, at + size - 1, l);
    g.HLine(at, at + size - 1, at + size - 1, d);
    g.VLine(at + size - 1, at, at + size - 1, d);
  }
}

// The side buttons show one line of a cell solid over dotted guides; the
// inside lines belong to a 2 x 2 block like the border images, so they are
// drawn thick to set them apart from the tool images.
void SideButton(Pen& g, zqengine::TZQSide side) {
  g.Box(1, 1, 14, 14, kPaper);
  // The guides sit one unit in from the image edge, at 2 and 13, and the solid sides are boxes two
  // units thick laid over them.
  g.DotH(2, 13, 2, kGrey);
  g.DotH(2, 13, 13, kGrey);
  g.DotV(2, 2, 13, kGrey);
  g.DotV(13, 2, 13, kGrey);
  switch (side) {
    case zqengine::sLeft:
      g.Box(2, 2, 2, 12, kInk);
      break;
    case zqengine::sTop:
      g.Box(2, 2, 12, 2, kInk);
      break;
    case zqengine::sRight:
      g.Box(12, 2, 2, 12, kInk);
      break;
    case zqengine::sBottom:
      g.Box(2, 12, 12, 2, kInk);
      break;
    case zqengine::sBias1:
      g.Slant(2, 2, 13, 13, kInk, 1.5);
      break;
    case zqengine::sBias2:
      g.Slant(13, 2, 2, 13, kInk, 1.5);
      break;
    case zqengine::sHInside:
      // Each inside line also gets the crossing dotted guide, so the 2 x 2 block shows.
      g.DotV(7, 2, 13, kGrey);
      g.Box(2, 7, 12, 2, kInk);
      break;
    case zqengine::sVInside:
      g.DotH(2, 13, 7, kGrey);
      g.Box(7, 2, 2, 12, kInk);
      break;
  }
}

void DrawDesignerGlyph(Pen& g, DesignerGlyph glyph) {
  // Glyph values up to SideVInside are cast straight to TZQSide, so those enumerators must keep
  // the same numbers as the sides.
  const int n = static_cast<int>(glyph);
  if (n <= static_cast<int>(DesignerGlyph::SideVInside)) {
    SideButton(g, static_cast<zqengine::TZQSide>(n));
    return;
  }
  switch (glyph) {
    case DesignerGlyph::PresetNone:
      g.Box(1, 1, 14, 14, kPaper);
      Borders(g, 0, kGrey);
      return;
    case DesignerGlyph::PresetOutline:
      g.Box(1, 1, 14, 14, kPaper);
      Borders(g, bLeft | bTop | bRight | bBottom);
      g.Box(1, 1, 14, 1, kInk);  // thicker than the tool image of the same idea
      // Together with the outline, these boxes leave the left edge two units thick.
      g.Box(1, 2, 1, 13, kInk);
      g.Box(2, 2, 1, 12, kInk);
      return;
    case DesignerGlyph::PresetInside:
      g.Box(1, 1, 14, 14, kPaper);
      Borders(g, bInV | bInH);
      // A second unit at 8, next to the line that Borders draws at 7, makes the inside lines two
      // units thick.
      g.Box(8, 1, 1, 14, kInk);
      g.Box(1, 8, 14, 1, kInk);
      return;
    case DesignerGlyph::PresetAll:
      g.Box(1, 1, 14, 14, kPaper);
      Borders(g, bLeft | bTop | bRight | bBottom | bInV | bInH);
      g.Box(8, 1, 1, 14, kInk);
      g.Box(1, 8, 14, 1, kInk);
      return;
    case DesignerGlyph::LineSingle:
      g.Box(1, 7, 14, 1, kInk);
      return;
    case DesignerGlyph::LineMedium:
      g.Box(1, 7, 14, 2, kInk);
      return;
    case DesignerGlyph::LineDouble:
      g.Box(1, 5, 14, 1, kInk);
      g.Box(1, 9, 14, 1, kInk);
      return;
    case DesignerGlyph::FrameNone:
      g.Box(1, 1, 14, 14, kFace);
      g.Frame(1, 1, 14, 14, kLight);
      return;
    case DesignerGlyph::FrameFlatUp:
      FrameSample(g, 1, true, false);
      return;
    case DesignerGlyph::FrameFlatDown:
      FrameSample(g, 1, false, false);
      return;
    case DesignerGlyph::FrameDeepUp:
      FrameSample(g, 2, true, false);
      return;
    case DesignerGlyph::FrameDeepDown:
      FrameSample(g, 2, false, false);
      return;
    case DesignerGlyph::FrameBevelUp:
      FrameSample(g, 3, true, true);
      return;
    case DesignerGlyph::FrameBevelDown:
      FrameSample(g, 3, false, true);
      return;
    // Any other value draws nothing and leaves the pixmap transparent.
    default:
      return;
  }
}

void DrawFormIcon(Pen& g, FormIcon form) {
  // There is no default: a value outside the three cases draws nothing.
  switch (form) {
    case FormIcon::CellDesigner:
      g.Box(1, 1, 14, 14, kPaper);
      Borders(g, bLeft | bTop | bRight | bBottom | bInV | bInH);
      g.Box(8, 8, 6, 6, kYellow);
      g.Frame(7, 7, 8, 8, kRed);
      return;
    case FormIcon::StylerDesigner:
      StylerGlyph(g);
      g.Frame(0, 0, 16, 16, kInk);
      return;
    case FormIcon::SheetDesigner:
      NormalView(g);
      g.Box(5, 5, 9, 3, kSky);
      g.Pencil(9, 15);
      return;
  }
}

// Runs `draw` on a transparent size x size pixmap scaled to the 16-unit grid.
template <class Draw>
QPixmap Render(int size, Draw draw) {
  QPixmap pixmap(size, size);
  // A new QPixmap holds undefined contents, so it is filled transparent first. Scaling by size /
  // 16 makes one grid unit size / 16 pixels, for example 2 pixels at size 32.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.scale(size / 16.0, size / 16.0);
  Pen g(p);
  draw(g);
  return pixmap;
}

// Only sizes from 1 to 1024 pixels are drawn; any other size gives an empty result in the
// functions below.
bool ValidSize(int size) { return size > 0 && size <= 1024; }

}  // namespace

const std::vector<int>& UsedToolImages() {
  // Built once on the first call by drawing each index on a throwaway 1 x 1 pixmap and keeping
  // those that DrawTool accepts. The list comes out in ascending order, which the binary_search in
  // ToolImage needs.
  static const std::vector<int> used = [] {
    std::vector<int> list;
    QPixmap scratch(1, 1);
    for (int i = 0; i < kToolImageCount; ++i) {
      scratch.fill(Qt::transparent);
      // A fresh painter for each index, so one glyph's clip cannot carry into the next.
      QPainter p(&scratch);
      Pen g(p);
      if (DrawTool(g, i)) list.push_back(i);
    }
    return list;
  }();
  return used;
}

QPixmap ToolImage(int index, int size) {
  const auto& used = UsedToolImages();
  // An empty pixmap marks a bad size or an index that no case draws.
  if (!ValidSize(size) || !std::binary_search(used.begin(), used.end(), index)) return {};
  return Render(size, [index](Pen& g) { DrawTool(g, index); });
}

QIcon ToolIcon(int index) {
  QIcon icon;
  // Both the 16- and 32-pixel renderings go in; if either comes back null, the whole icon is
  // empty.
  for (int size : {16, 32}) {
    QPixmap pixmap = ToolImage(index, size);
    if (pixmap.isNull()) return {};
    icon.addPixmap(pixmap);
  }
  return icon;
}

void LoadToolImages(uikitcmds::TImageList& list) {
  // Every slot up to kToolImageCount is set, and unused indices get an empty QIcon.
  for (int i = 0; i < kToolImageCount; ++i) list.Set(i, ToolIcon(i));
}

QPixmap DesignerGlyphImage(DesignerGlyph glyph, int size) {
  const int n = static_cast<int>(glyph);
  // An out-of-range glyph or size gives an empty pixmap before any drawing is done.
  if (!ValidSize(size) || n < 0 || n >= kDesignerGlyphCount) return {};
  return Render(size, [glyph](Pen& g) { DrawDesignerGlyph(g, glyph); });
}

QIcon DesignerGlyphIcon(DesignerGlyph glyph) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap = DesignerGlyphImage(glyph, size);
    if (pixmap.isNull()) return {};
    icon.addPixmap(pixmap);
  }
  return icon;
}

QPixmap FormIconImage(FormIcon form, int size) {
  const int n = static_cast<int>(form);
  if (!ValidSize(size) || n < 0 || n >= kFormIconCount) return {};
  return Render(size, [form](Pen& g) { DrawFormIcon(g, form); });
}

QIcon FormIconOf(FormIcon form) {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap = FormIconImage(form, size);
    if (pixmap.isNull()) return {};
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace zqdesigners

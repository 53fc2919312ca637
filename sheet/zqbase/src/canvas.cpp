/*
 * Records each drawing call on a RecordingCanvas as one text line through Add, so tests can
 * compare what was drawn. Each line includes the rectangles, points and current brush or pen color
 * involved. Text is measured with a fixed width per UTF-8 code point and a fixed line height, and
 * WrapLines and DrawText use that measure. Save and Restore keep a stack of brush, pen, font and
 * the transparent-text setting. Clipping and origin calls are only logged and change no state.
 */
#include "zqbase/canvas.h"

#include <algorithm>

#include "zqbase/text.h"

namespace zqbase {

std::string ToString(const Rect& r) {
  return Format("(%d,%d,%d,%d)",
                {int64_t{r.left}, int64_t{r.top}, int64_t{r.right}, int64_t{r.bottom}});
}

namespace {
std::string PointText(Point p) { return Format("(%d,%d)", {int64_t{p.x}, int64_t{p.y}}); }
// The color is cast to unsigned 32 bits before widening, so %x never receives a negative value.
std::string Hex6(TColor c) { return Format("%x", {int64_t{static_cast<uint32_t>(c)}}); }
}  // namespace

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so the two-byte sequence C3
// A9 counts once; malformed sequences are counted the same way, without any check.
int32_t RecordingCanvas::CodePoints(std::string_view text) {
  int32_t n = 0;
  for (char ch : text) {
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Cuts text at CR, LF or CR LF. With word_break it also breaks between words: a word that would
// push a non-empty line past `width` starts a new line, and the old line's trailing spaces are
// dropped. A single word wider than `width` is never split. Example with width 5 * kCharWidth: "ab
// cd ef" gives "ab cd" and "ef".
std::vector<std::string> RecordingCanvas::WrapLines(std::string_view text, int32_t width,
                                                    bool word_break) {
  std::vector<std::string> lines;
  std::string current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch == '\r' || ch == '\n') {
      flush();
      // A CR LF pair counts as one break, not two.
      if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      continue;
    }
    // Spaces fall through to be appended one at a time, so inner spacing is kept and only spaces
    // before a wrap get trimmed.
    if (word_break && ch != ' ') {
      size_t end = text.find_first_of(" \r\n", i);
      if (end == std::string_view::npos) end = text.size();
      std::string_view word = text.substr(i, end - i);
      std::string trial = current + std::string(word);
      if (!current.empty() && CodePoints(trial) * kCharWidth > width) {
        while (!current.empty() && current.back() == ' ') current.pop_back();
        flush();
        current = std::string(word);
      } else {
        current = trial;
      }
      i = end;
      continue;
    }
    current += ch;
    ++i;
  }
  // An empty text still yields one empty line, while a text ending in a break adds no empty line
  // after it.
  if (!current.empty() || lines.empty()) flush();
  return lines;
}

void RecordingCanvas::FillRect(const Rect& rect) {
  Add("FillRect " + ToString(rect) + " brush=" + Hex6(brush.color) +
      (brush.style == BrushStyle::kPattern ? " pattern" : ""));
}
void RecordingCanvas::FrameRect(const Rect& rect) {
  Add("FrameRect " + ToString(rect) + " brush=" + Hex6(brush.color));
}
void RecordingCanvas::Rectangle(const Rect& rect) {
  Add("Rectangle " + ToString(rect) + " pen=" + Hex6(pen.color));
}
void RecordingCanvas::MoveTo(Point p) { Add("MoveTo " + PointText(p)); }
void RecordingCanvas::LineTo(Point p) {
  Add("LineTo " + PointText(p) + " pen=" + Hex6(pen.color) + " width=" + std::to_string(pen.width));
}
void RecordingCanvas::PolyPolyline(const std::vector<std::vector<Point>>& lines) {
  std::string line = "PolyPolyline";
  for (const auto& poly : lines) {
    line += " [";
    for (size_t i = 0; i < poly.size(); ++i) {
      if (i > 0) line += ' ';
      line += PointText(poly[i]);
    }
    line += "]";
  }
  Add(line + " pen=" + Hex6(pen.color));
}
void RecordingCanvas::Polygon(const std::vector<Point>& points) {
  std::string line = "Polygon";
  for (Point p : points) {
    line += ' ';
    line += PointText(p);
  }
  Add(line + " brush=" + Hex6(brush.color));
}

int32_t RecordingCanvas::DrawText(std::string_view text, Rect& rect, uint32_t flags) {
  bool single = (flags & kTextSingleLine) != 0;
  // With kTextSingleLine the text stays one line even if it holds breaks, and word breaking is not
  // applied.
  std::vector<std::string> lines =
      single ? std::vector<std::string>{std::string(text)}
             : WrapLines(text, rect.Width(), (flags & kTextWordBreak) != 0);
  int32_t height = static_cast<int32_t>(lines.size()) * kLineHeight;
  // kTextCalcRect only measures and records nothing. It sets rect.right to the widest line unless
  // word breaking is on, and rect.bottom to the total height, e.g. 3 lines give 3 * kLineHeight.
  if (flags & kTextCalcRect) {
    int32_t widest = 0;
    for (const auto& l : lines) widest = std::max(widest, CodePoints(l) * kCharWidth);
    if (!(flags & kTextWordBreak)) rect.right = rect.left + widest;
    rect.bottom = rect.top + height;
    return height;
  }
  Add("DrawText \"" + std::string(text) + "\" " + ToString(rect) +
      Format(" flags=%x", {int64_t{flags}}));
  return height;
}

Size RecordingCanvas::TextExtent(std::string_view text) {
  return {CodePoints(text) * kCharWidth, kLineHeight};
}

void RecordingCanvas::DrawEdge(const Rect& rect, uint32_t edge, uint32_t flags) {
  Add("DrawEdge " + ToString(rect) + Format(" edge=%d flags=%x", {int64_t{edge}, int64_t{flags}}));
}
void RecordingCanvas::DrawFocusRect(const Rect& rect) { Add("DrawFocusRect " + ToString(rect)); }
void RecordingCanvas::InvertRect(const Rect& rect) { Add("InvertRect " + ToString(rect)); }
void RecordingCanvas::HatchInvertRect(const Rect& rect, Point origin) {
  Add("HatchInvertRect " + ToString(rect) + " origin=" + PointText(origin));
}
void RecordingCanvas::DrawCheckBox(const Rect& rect, bool checked) {
  Add("DrawCheckBox " + ToString(rect) + (checked ? " checked" : " unchecked"));
}
void RecordingCanvas::StretchDraw(const Rect& rect, std::string_view graphic_class,
                                  std::string_view data) {
  Add("StretchDraw " + ToString(rect) + " " + std::string(graphic_class) +
      Format(" bytes=%d", {static_cast<int64_t>(data.size())}));
}
void RecordingCanvas::Save() {
  saved_.push_back({brush, pen, font, transparent_text});
  Add("Save");
}
// With an empty stack nothing is restored, but the call is still logged, so unbalanced calls show
// in the log.
void RecordingCanvas::Restore() {
  if (!saved_.empty()) {
    brush = saved_.back().brush;
    pen = saved_.back().pen;
    font = saved_.back().font;
    transparent_text = saved_.back().transparent_text;
    saved_.pop_back();
  }
  Add("Restore");
}
void RecordingCanvas::IntersectClip(const Rect& rect) { Add("IntersectClip " + ToString(rect)); }
void RecordingCanvas::ExcludeClip(const Rect& rect) { Add("ExcludeClip " + ToString(rect)); }
void RecordingCanvas::ResetClip() { Add("ResetClip"); }
void RecordingCanvas::OffsetOrigin(int32_t dx, int32_t dy) {
  Add(Format("OffsetOrigin %d %d", {int64_t{dx}, int64_t{dy}}));
}

}  // namespace zqbase

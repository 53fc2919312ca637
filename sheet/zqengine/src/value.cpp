// The value layer: typed values, the cached display text, text drawing,
// and the box placement of check boxes and pictures.
#include "zqengine/value.h"

#include <cmath>
#include <limits>

#include "zqbase/format.h"

using zqbase::Rect;
using zqbase::Size;

namespace zqengine {

// ---- TZQValue ----

void TZQValue::ValueChanged() {
  // Setting the stale flag before the change notice means that a listener calling GetText during
  // Changed gets text rebuilt from the new value, not the cached one.
  SetState(kTextStale, true);
  Changed(prValue, 0);
}

// Rebuilds the display text only when kTextStale is set, so calls between value changes reuse
// text_. The flag is cleared through const_cast because this getter is const.
const std::string& TZQValue::GetText() const {
  if (HasState(kTextStale)) {
    // The text is built in a local first. If GetDisplayText throws, text_ keeps its old content
    // and the flag stays set, so the next call tries again.
    std::string text;
    GetDisplayText(text);
    text_ = std::move(text);
    const_cast<TZQValue*>(this)->SetState(kTextStale, false);
  }
  return text_;
}

bool TZQValue::MustWrite(bool differs) const {
  // A write is forced even for an unchanged value when the cell carries the csWriteNotify style.
  return differs || (Styles() & CellStyleBit(csWriteNotify)) != 0;
}

void TZQValue::ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) {
  if (group != prValue) {
    TZQPersistent::ApplyGroup(source, group, mask);
    return;
  }
  // A source that is no TZQValue leaves this value untouched. The object part is copied only when
  // both have exactly the same class, so a different class takes just the variant.
  auto* from = dynamic_cast<TZQValue*>(source);
  if (from == nullptr) return;
  SetAsVariant(from->AsVariant());
  if (&from->ClassType() == &ClassType()) SetAsObject(from->AsObject());
}

void TZQValue::Draw(const CellDrawRequest& request, const Rect& rect) {
  if (request.canvas != nullptr) DrawText(*request.canvas, request, rect);
}

void TZQValue::DrawText(zqbase::Canvas& canvas, const CellDrawRequest& request,
                        const Rect& rect) const {
  const std::string& text = GetText();
  if (text.empty()) return;
  uint32_t flags = zqbase::kTextNoPrefix | zqbase::kTextNoClip | zqbase::kTextExpandTabs;
  if (request.horz_align == haRight) flags |= zqbase::kTextRight;
  if (request.horz_align == haCenter) flags |= zqbase::kTextCenter;
  if (request.wrap_mode == wmEllipsis) flags |= zqbase::kTextEndEllipsis;
  if (request.wrap_mode == wmWrapWords) flags |= zqbase::kTextWordBreak;
  Rect target = rect;
  // Left and top alignment add nothing. Bottom or center first measures the text in a rectangle of
  // the same width and 65535 high, so wrapping matches the real draw. For example, with rect top
  // 10, bottom 50 and text height 16, bottom gives top 34 and center gives (10+50-16)/2 = 22.
  if (request.vert_align == vaBottom || request.vert_align == vaCenter) {
    Rect measure{rect.left, 0, rect.right, 65535};
    const int32_t height = canvas.DrawText(text, measure, flags | zqbase::kTextCalcRect);
    if (request.vert_align == vaBottom) {
      target.top = rect.bottom - height;
    } else {
      target.top = (rect.top + rect.bottom - height) / 2;
    }
  }
  canvas.DrawText(text, target, flags);
}

// ---- Box placement ----

std::optional<Rect> PlaceBox(const Rect& r, Size natural, TZQHorzAlign horz, TZQVertAlign vert,
                             int mode) {
  // A box of no size has no proportions to fit and nothing to show.
  if (natural.cx <= 0 || natural.cy <= 0) return std::nullopt;
  // Mode 2 fills the whole rectangle whatever the natural proportions. Any mode other than 1 or 2
  // keeps the natural size.
  if (mode == 2) return r;
  // In 64 bits: a natural size or a rectangle near the int32 range (a
  // crafted picture, a huge scale) must not overflow on the way.
  const int64_t rw = int64_t{r.right} - r.left;
  const int64_t rh = int64_t{r.bottom} - r.top;
  int64_t w = natural.cx;
  int64_t h = natural.cy;
  // Mode 1 scales by the smaller ratio and keeps the proportions. For example, r 100 x 50 with
  // natural 40 x 10 gives sx 2.5 and sy 5, so w = 100 and h = nearbyint(2.5 * 10) = 25.
  if (mode == 1) {
    const double sx = static_cast<double>(rw) / static_cast<double>(w);
    const double sy = static_cast<double>(rh) / static_cast<double>(h);
    if (sx > sy) {
      w = static_cast<int64_t>(std::nearbyint(sy * static_cast<double>(w)));
      h = rh;
    } else {
      w = rw;
      h = static_cast<int64_t>(std::nearbyint(sx * static_cast<double>(h)));
    }
  }
  int64_t left = r.left;
  int64_t top = r.top;
  // Alignment uses the 64-bit size, so a box larger than r can start left of or above it. Center
  // halves with truncation: left 0, right 101 and w 50 give 25.
  switch (horz) {
    case haLeft:
      break;
    case haRight:
      left = r.right - w;
      break;
    case haCenter:
      left = (int64_t{r.left} + r.right - w) / 2;
      break;
  }
  switch (vert) {
    case vaTop:
      break;
    case vaBottom:
      top = r.bottom - h;
      break;
    case vaCenter:
      top = (int64_t{r.top} + r.bottom - h) / 2;
      break;
  }
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const int64_t right = left + w;
  const int64_t bottom = top + h;
  // A box no device coordinate can hold is not drawn.
  if (left < kMin || top < kMin || right > kMax || bottom > kMax) return std::nullopt;
  return Rect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
              static_cast<int32_t>(bottom)};
}

}  // namespace zqengine

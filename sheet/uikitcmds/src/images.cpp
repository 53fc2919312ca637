/*
 * Holds icons by index; Set pads the list with null icons up to the index, and Icon gives a null
 * icon for any index out of range.
 */
#include "uikitcmds/images.h"

namespace uikitcmds {

TImageList::TImageList(QObject* owner, int width, int height)
    : QObject(owner), width_(width), height_(height) {}

int TImageList::Add(const QIcon& icon) {
  icons_.push_back(icon);
  return Count() - 1;
}

void TImageList::Set(int index, const QIcon& icon) {
  if (index < 0) return;
  // Example: Set(5, icon) on a two-icon list leaves indices 2 to 4 null.
  if (index >= Count()) icons_.resize(static_cast<size_t>(index) + 1);
  icons_[static_cast<size_t>(index)] = icon;
}

QIcon TImageList::Icon(int index) const {
  if (index < 0 || index >= Count()) return QIcon();
  return icons_[static_cast<size_t>(index)];
}

}  // namespace uikitcmds

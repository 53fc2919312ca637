// An image list: icons by index, as actions, menu items and tool buttons
// refer to them through ImageIndex. Disabled looks come from QIcon.
#pragma once

#include <QIcon>
#include <QObject>
#include <vector>

namespace uikitcmds {

class TImageList : public QObject {
 public:
  explicit TImageList(QObject* owner = nullptr, int width = 16, int height = 16);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(icons_.size()); }
  // Appends; returns the new index.
  int Add(const QIcon& icon);
  // Sets the icon at `index`, growing the list with empty icons as needed.
  void Set(int index, const QIcon& icon);
  // The icon at `index`; a null icon outside the list (index -1 included).
  QIcon Icon(int index) const;

 private:
  int width_;
  int height_;
  std::vector<QIcon> icons_;
};

}  // namespace uikitcmds

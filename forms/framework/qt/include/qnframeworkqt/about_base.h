// The base about dialog packages derive their about boxes from, and the image
// style sets (TUIImages) the platform draws its pictures from.
//
// An image style set belongs to a group; of the sets of one group the active
// one is used. The about dialog shows the "Title" picture of the active set of
// group 3 above its labels.
#pragma once

#include <QDialog>
#include <QImage>
#include <map>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace qn {

class TUIImages {
 public:
  TUIImages(std::string style, int group, bool active);
  ~TUIImages();  // leaves the list of sets
  TUIImages(const TUIImages&) = delete;
  TUIImages& operator=(const TUIImages&) = delete;

  const std::string& Style() const { return style_; }
  int Group() const { return group_; }
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }

  void SetItem(const std::string& name, QImage image) { items_[name] = std::move(image); }
  // A null image when the set has no such item.
  QImage Item(const std::string& name) const;
  std::vector<std::string> ItemNames() const;

  // The sets alive now, in creation order.
  static const std::vector<TUIImages*>& All();
  // The active set of a group, null when none is.
  static TUIImages* ActiveSet(int group);

 private:
  std::string style_;
  int group_;
  bool active_;
  std::map<std::string, QImage> items_;
};

inline constexpr int kAboutImageGroup = 3;

class TdlgQNBaseAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TdlgQNBaseAbout(QWidget* parent = nullptr);

  QLabel* imgTitle;        // the Title picture of the active set of group 3
  QLabel* Label1;          // title
  QLabel* Label2;          // version
  QLabel* Label3;          // rights line
  QListWidget* lvModules;  // the modules loaded, one line each
  QPushButton* btnOK;

  // Fills lvModules with the given module names.
  void SetModules(const std::vector<std::string>& modules);
};

}  // namespace qn

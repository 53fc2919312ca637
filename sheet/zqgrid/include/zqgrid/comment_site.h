// The meeting point of a grid and its comment windows: the tip that shows a
// body cell's comment while the mouse rests on it, and the comment editor.
// The grid makes its comment host through the factory installed with
// SetCommentHostFactory, as it makes its editor host, so the grid library
// never links the windows. Without a factory the grid shows no comments.
#pragma once

#include <functional>
#include <memory>

namespace zqengine {
class TZQCell;
}  // namespace zqengine

namespace zqgrid {

class TZQGrid;

class ZQCommentHost {
 public:
  virtual ~ZQCommentHost() = default;
  // Opens the comment editor over `cell` of the body (closing an open one).
  virtual void OpenEditor(zqengine::TZQCell& cell) = 0;
  // Closes the open comment editor, storing its text unless the cell is
  // going away (store false).
  virtual void CloseEditor(bool store) = 0;
  // The cell of the open comment editor, or null.
  virtual zqengine::TZQCell* EditorCell() const = 0;
  // Hides a comment tip that shows.
  virtual void HideTip() = 0;
};

using CommentHostFactory = std::function<std::unique_ptr<ZQCommentHost>(TZQGrid& grid)>;
// Installs the comment host factory every grid made afterwards uses.
void SetCommentHostFactory(CommentHostFactory factory);
const CommentHostFactory& GetCommentHostFactory();

}  // namespace zqgrid

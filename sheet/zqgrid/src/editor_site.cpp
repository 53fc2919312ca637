/*
 * Holds one editor host factory and one comment host factory for the whole process; setters
 * replace them and getters hand out references to the stored function.
 */
#include "zqgrid/editor_site.h"

#include "zqgrid/comment_site.h"

namespace zqgrid {

namespace {
EditorHostFactory& Factory() {
  // A function-local static is built on first call, so setting a factory before any other static
  // is initialized still works.
  static EditorHostFactory factory;
  return factory;
}
CommentHostFactory& CommentFactory() {
  static CommentHostFactory factory;
  return factory;
}
}  // namespace

void SetEditorHostFactory(EditorHostFactory factory) { Factory() = std::move(factory); }
const EditorHostFactory& GetEditorHostFactory() { return Factory(); }

void SetCommentHostFactory(CommentHostFactory factory) { CommentFactory() = std::move(factory); }
const CommentHostFactory& GetCommentHostFactory() { return CommentFactory(); }

}  // namespace zqgrid

/*
 * Keeps one process-wide editor host factory, made on first use; each grid asks for it once, when
 * built.
 */
#include "zqgrid/editor_site.h"

namespace zq {

namespace {
EditorHostFactory& Factory() {
  static EditorHostFactory factory;
  return factory;
}
}  // namespace

void SetEditorHostFactory(EditorHostFactory factory) { Factory() = std::move(factory); }
const EditorHostFactory& GetEditorHostFactory() { return Factory(); }

}  // namespace zq

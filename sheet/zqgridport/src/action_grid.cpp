/*
 * Turns a registered grid component or a target object into a ZQActionGrid, using the resolvers
 * given to SetActionGridResolver when they are set and a dynamic_cast otherwise. Both resolvers
 * live in function-local statics, so setting them replaces the previous pair for every later
 * lookup. GetGrid sends the manager's ActiveGrid through the same component path.
 */
#include "zqgridport/action_grid.h"

#include <QObject>

#include "zqengine/manager.h"

using zqengine::ManagerIfAlive;
using zqengine::TZQManager;

namespace zqgridport {

namespace {

ComponentGridResolver& FromComponent() {
  static ComponentGridResolver resolver;
  return resolver;
}

WidgetGridResolver& FromWidget() {
  static WidgetGridResolver resolver;
  return resolver;
}

}  // namespace

void SetActionGridResolver(ComponentGridResolver from_component, WidgetGridResolver from_widget) {
  FromComponent() = std::move(from_component);
  FromWidget() = std::move(from_widget);
}

ZQActionGrid* ActionGridOf(zqbase::Component* grid) {
  if (grid == nullptr) return nullptr;
  // A set resolver has the last word: its result, null included, is returned without trying the
  // cast.
  if (FromComponent()) return FromComponent()(grid);
  return dynamic_cast<ZQActionGrid*>(grid);
}

ZQActionGrid* ActionGridOf(QObject* target) {
  if (target == nullptr) return nullptr;
  if (FromWidget()) return FromWidget()(target);
  return dynamic_cast<ZQActionGrid*>(target);
}

ZQActionGrid* GetGrid() {
  TZQManager* manager = ManagerIfAlive();
  // When ManagerIfAlive gives null, ActiveGrid is never asked and the result is null.
  return manager != nullptr ? ActionGridOf(manager->ActiveGrid()) : nullptr;
}

}  // namespace zqgridport

/*
 * Turns the merchant query's text rows into a forest. ParseId accepts only numbers in the int32_t
 * range, and FindParent searches the nodes added so far, depth first, so a row can hang only under
 * a node from an earlier row.
 */
#include "merchant_tree.h"

#include <limits>

#include "qnframework/value.h"

namespace dayacct {
namespace {

bool ParseId(const std::string& text, int32_t& out) {
  int64_t v = 0;
  if (!qn::ParseInteger(text, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  out = static_cast<int32_t>(v);
  return true;
}

// findParent: the first node in tree order with this ID.
MerchantNode* FindParent(std::vector<MerchantNode>& nodes, int32_t id) {
  for (auto& node : nodes) {
    if (node.rec.id == id) return &node;
    if (MerchantNode* found = FindParent(node.children, id)) return found;
  }
  return nullptr;
}

}  // namespace

std::vector<MerchantNode> BuildMerchantForest(const std::vector<MerchantRow>& rows) {
  std::vector<MerchantNode> forest;
  for (const auto& row : rows) {
    MerchantNode node;
    if (!ParseId(row.id, node.rec.id)) continue;
    node.rec.name = row.name;
    int32_t parent_id = 0;
    // A parent ID that does not parse skips the search. So does parent 0 in effect, since no
    // merchant has ID 0. Either way the row becomes a root.
    MerchantNode* parent = ParseId(row.parent, parent_id) ? FindParent(forest, parent_id) : nullptr;
    (parent ? parent->children : forest).push_back(std::move(node));
  }
  return forest;
}

}  // namespace dayacct

// The merchant tree of the settlement form, built from the merchant query's
// rows in their order: each row's node goes under the first node, in tree
// order (depth first), whose merchant ID is the row's parent ID; without
// one it becomes a new root. A parent is therefore found only when its row
// came earlier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dayacct {

// Node data: merchant ID (packet lvol5) and name (scard1).
struct TMyRec {
  int32_t id = 0;
  std::string name;
  bool operator==(const TMyRec&) const = default;
};

struct MerchantRow {
  std::string id;      // lvol5
  std::string name;    // scard1
  std::string parent;  // lvol1
};

struct MerchantNode {
  TMyRec rec;
  std::vector<MerchantNode> children;
};

// Rows whose merchant ID is not a 32-bit number are left out (they could not
// be settled); a parent ID that is not a number finds no parent.
std::vector<MerchantNode> BuildMerchantForest(const std::vector<MerchantRow>& rows);

}  // namespace dayacct

// The merchant tree builder: rows in result order to a forest.
#include "merchant_tree.h"

#include <gtest/gtest.h>

using dayacct::BuildMerchantForest;
using dayacct::MerchantNode;
using dayacct::MerchantRow;

namespace {

// "name(child child)" in order.
std::string Shape(const std::vector<MerchantNode>& nodes) {
  // Renders a forest as "name:id" entries joined by spaces, with each node's children in
  // parentheses after it, recursively. An empty list gives "".
  std::string out;
  for (const auto& n : nodes) {
    if (!out.empty()) out += ' ';
    // The id goes through std::to_string, so the expected shapes show each row's parsed number,
    // not its text.
    out += n.rec.name + ":" + std::to_string(n.rec.id);
    if (!n.children.empty()) out += "(" + Shape(n.children) + ")";
  }
  return out;
}

}  // namespace

// Each case gives rows in result order and the expected shape. For the duplicate case, 丁's parent
// 5 resolves to 乙, the first 5 in tree order, which leaves 丙:5 as a childless root.
TEST(MerchantTree, RowsBecomeAForest) {
  struct Case {
    const char* name;
    std::vector<MerchantRow> rows;
    const char* shape;
  };
  const Case cases[] = {
      {"empty", {}, ""},
      {"first row is a root",
       {{"1", "总店", "9"}, {"2", "一食堂", "1"}, {"3", "二食堂", "1"}},
       "总店:1(一食堂:2 二食堂:3)"},
      {"a child before its parent is a root",
       {{"2", "一食堂", "1"}, {"1", "总店", "0"}},
       "一食堂:2 总店:1"},
      {"duplicate IDs: children go to the first in tree order",
       // clang-format off
       {{"1", "甲", "0"}, {"5", "乙", "1"}, {"5", "丙", "0"}, {"6", "丁", "5"}}, "甲:1(乙:5(丁:6)) 丙:5"},
      {"self parent is a root", {{"4", "自身", "4"}}, "自身:4"},
      {"grandchildren", {{"1", "A", ""}, {"2", "B", "1"}, {"3", "C", "2"}, {"4", "D", "1"}}, "A:1(B:2(C:3) D:4)"},
      {"bad IDs are left out, a bad parent finds none", {{"x", "坏", "0"}, {"7", "好", "?"}}, "好:7"},
      // clang-format on
  };
  // The case name is streamed into the failure message, so a mismatch names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(Shape(BuildMerchantForest(c.rows)), c.shape) << c.name;
}

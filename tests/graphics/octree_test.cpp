// The octree quantiser: its counts, its passes, the palette it keeps, and its node limit.

#include "graphics/octree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graphics/bitmapfilter.h"
#include "quantize_pictures.h"
#include "support/error_of.h"

namespace {

using orvi::TDIB;
using orvi::TOctree;
using orvi::TOctreeNode;
using orvi::test::MakePicture;
using orvi::test::PixelOf;
using orvi::test::TRgb;

// Walks the tree on its own and checks what every node says of itself against what is there.
struct TTreeCheck {
  int Nodes = 0;
  int Leaves = 0;
  std::string Fault;
};

void CheckNode(const TOctreeNode& node, const TOctreeNode* parent, int depth, TTreeCheck& check) {
  ++check.Nodes;
  if (node.IsLeaf) ++check.Leaves;
  if (node.Parent != parent) check.Fault = "a parent link is wrong";
  if (depth > 6) check.Fault = "a node below depth 6";
  int children = 0, leafChildren = 0;
  std::int64_t pixels = 0, sumR = 0;
  for (const auto& child : node.Children) {
    if (!child) continue;
    ++children;
    if (child->IsLeaf) ++leafChildren;
    pixels += child->PixelCount;
    sumR += child->SumR;
    CheckNode(*child, &node, depth + 1, check);
  }
  if (node.IsLeaf && children != 0) check.Fault = "a leaf with children";
  if (children != node.ChildCount || leafChildren != node.LeafChildCount) {
    check.Fault = "a child count is wrong";
  }
  if (!node.IsLeaf && (pixels != node.PixelCount || sumR != node.SumR)) {
    check.Fault = "a node's sums are not its children's";
  }
}

std::string CheckTree(const TOctree& tree) {
  TTreeCheck check;
  CheckNode(*tree.Root, nullptr, 0, check);
  if (!check.Fault.empty()) return check.Fault;
  if (check.Nodes != tree.NodeCount) return "NodeCount is not the number of nodes";
  if (check.Leaves != tree.LeafCount) return "LeafCount is not the number of leaves";
  return "";
}

// Pictures of N distinct colours at 6 bits a channel, each pixel one of them with random low
// bits: at 256 colours each keeps its own entry, the mean of its pixels.
TEST(Octree, KeepsOneEntryPerDistinctColour) {
  for (const int n : {1, 2, 37, 200, 255, 256}) {
    SCOPED_TRACE(n);
    std::mt19937 random(n);
    std::vector<std::uint32_t> all(1 << 18);
    std::iota(all.begin(), all.end(), 0u);
    std::shuffle(all.begin(), all.end(), random);
    const std::vector<std::uint32_t> bases(all.begin(),
                                           all.begin() + n);  // r6 << 12 | g6 << 6 | b6
    const int w = 41, h = 29;
    // Every colour is used: the first n pixels take one each.
    std::vector<int> which(w * h);
    for (int i = 0; i < w * h; ++i) which[i] = i < n ? i : static_cast<int>(random() % n);
    const auto picture = MakePicture(w, h, [&](int x, int y) {
      const std::uint32_t base = bases[which[y * w + x]];
      const std::uint32_t low = random();
      return TRgb{static_cast<std::uint8_t>((base >> 12 & 63) << 2 | (low & 3)),
                  static_cast<std::uint8_t>((base >> 6 & 63) << 2 | (low >> 2 & 3)),
                  static_cast<std::uint8_t>((base & 63) << 2 | (low >> 4 & 3))};
    });
    const auto result = orvi::QuantizeOctree(*picture, 256);

    // Each colour's pixels, by their base, summed.
    std::map<int, std::array<std::int64_t, 4>> sums;
    std::map<int, int> indexOf;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int k = which[y * w + x];
        const TRgb p = PixelOf(*picture, x, y);
        auto& s = sums[k];
        s[0] += p.R, s[1] += p.G, s[2] += p.B, s[3] += 1;
        const int index = result->GetScanLine(y)[x];
        const auto [at, added] = indexOf.emplace(k, index);
        ASSERT_EQ(at->second, index) << "one colour, two entries";
      }
    }
    std::set<int> indices;
    for (const auto& [k, index] : indexOf) indices.insert(index);
    EXPECT_EQ(indices.size(), indexOf.size()) << "two colours share an entry";
    EXPECT_EQ(static_cast<int>(indices.size()), n);
    EXPECT_EQ(*indices.rbegin(), n - 1);
    for (const auto& [k, s] : sums) {
      const orvi::TColorEntry want{static_cast<std::uint8_t>(s[0] / s[3]),
                                   static_cast<std::uint8_t>(s[1] / s[3]),
                                   static_cast<std::uint8_t>(s[2] / s[3])};
      EXPECT_EQ(result->ColorTable[indexOf[k]], want);
    }
    for (int i = n; i < 256; ++i) {
      EXPECT_EQ(result->ColorTable[i], orvi::TColorEntry{}) << i;
    }
  }
}

// Every 6-bit colour once (2^18 of them, in random order, with random low bits): the tree trims
// itself back whenever it passes 100000 nodes, so it stays near that size, and it still reduces to
// the colours asked.
TEST(Octree, StaysNearItsNodeLimitAndStillReduces) {
  std::mt19937 random(18);
  std::vector<std::uint32_t> colors(1 << 18);
  for (std::uint32_t i = 0; i < colors.size(); ++i) {
    const std::uint32_t low = random();
    colors[i] = ((i >> 12 & 63) << 2 | (low & 3)) << 16 |
                ((i >> 6 & 63) << 2 | (low >> 2 & 3)) << 8 | ((i & 63) << 2 | (low >> 4 & 3));
  }
  std::shuffle(colors.begin(), colors.end(), random);
  for (const int asked : {256, 16, 2}) {
    SCOPED_TRACE(asked);
    TOctree tree;
    int largest = 0, trims = 0, last = 0;
    for (const std::uint32_t c : colors) {
      tree.AddColor(c);
      ASSERT_LE(tree.NodeCount, TOctree::kMaxNodes);
      if (tree.NodeCount < last) {
        ++trims;
        EXPECT_LE(tree.NodeCount, TOctree::kTrimmedNodes);
      }
      largest = std::max(largest, tree.NodeCount);
      last = tree.NodeCount;
    }
    EXPECT_GT(trims, 0);
    EXPECT_GT(largest, 99900);
    EXPECT_EQ(CheckTree(tree), "");
    EXPECT_EQ(tree.Root->PixelCount, 1 << 18);

    tree.Reduce(asked);
    EXPECT_EQ(CheckTree(tree), "");
    EXPECT_LE(tree.LeafCount, asked);
    EXPECT_GE(tree.LeafCount, 1);
    const orvi::TLogPalette& palette = tree.GetPalette();
    EXPECT_EQ(palette.Version, 0x300);
    EXPECT_EQ(palette.Count, tree.LeafCount);
    std::set<int> used;
    for (const std::uint32_t c : colors) {
      const int index = tree.Lookup(c);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, tree.LeafCount);
      used.insert(index);
    }
    EXPECT_EQ(static_cast<int>(used.size()), tree.LeafCount);
  }
}

// Passes visit the children in index order before the node, each one depth lower, and a false
// Continue stops the whole pass.
class TRecordVisitor : public orvi::TOctreeNodeVisitor {
 public:
  explicit TRecordVisitor(int stopAfter) : m_stopAfter(stopAfter) {}
  void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) override {
    Depths.push_back(depth);
    Leaves.push_back(node.IsLeaf);
    if (static_cast<int>(Depths.size()) == m_stopAfter) proceed = false;
  }
  std::vector<int> Depths;
  std::vector<bool> Leaves;

 private:
  int m_stopAfter;
};

TEST(Octree, PassesArePostOrderAndStopWhenAsked) {
  TOctree tree;
  // Two colours that part at the root (child 7, then child 0 in index order) and one that parts
  // from the first at depth 5.
  tree.AddColor(0xFFFFFF);
  tree.AddColor(0x000000);
  tree.AddColor(0x000004);
  EXPECT_EQ(tree.NodeCount, 1 + 6 + 6 + 1);
  EXPECT_EQ(tree.LeafCount, 3);
  TRecordVisitor all(0);
  tree.Walk(all);
  // Child 0 of the root: depths 1..5 shared by black and (0, 0, 4), which part below depth 5
  // (blue bit 4 at depth 5: black is child 0, the other child 1).
  const std::vector<int> want = {6, 6, 5, 4, 3, 2, 1, 6, 5, 4, 3, 2, 1, 0};
  EXPECT_EQ(all.Depths, want);
  EXPECT_EQ(std::count(all.Leaves.begin(), all.Leaves.end(), true), 3);
  for (const int stop : {1, 5, 13}) {
    TRecordVisitor some(stop);
    tree.Walk(some);
    EXPECT_EQ(some.Depths, std::vector<int>(want.begin(), want.begin() + stop));
  }
}

// The visitors Reduce is made of, on a small tree of known counts.
TEST(Octree, ForkVisitors) {
  TOctree tree;
  // Black three times, (0, 0, 4) once: one fork at depth 5 of 4 pixels and two leaves.
  for (int i = 0; i < 3; ++i) tree.AddColor(0x000000);
  tree.AddColor(0x000004);
  // White twice: a chain of single children down to its leaf.
  tree.AddColor(0xFFFFFF);
  tree.AddColor(0xFFFFFF);

  tree.Threshold = 999999999;
  orvi::TGetMinForkPixels minFork(tree);
  tree.Walk(minFork);
  // The forks: the depth-5 node of black (4 pixels), and white's depth-5 node (2 pixels).
  EXPECT_EQ(tree.Threshold, 2);

  tree.SmallForks = {};
  orvi::TCountSmallForkNodes count(tree);
  tree.Walk(count);
  // Not leaves, with their pixel counts: white's 5 nodes of 2 (counted 1 each), black's 5 nodes of
  // 4 (3 each, within +2), the root of 6 (5, within +4).
  EXPECT_EQ(tree.SmallForks, (std::array<std::int64_t, 4>{5, 5 + 15, 5 + 15 + 5, 25}));

  tree.Threshold = 2;
  orvi::TTrimNodeVisitor trim(tree);
  tree.Walk(trim);
  // White's chain merges bottom-up into its depth-1 node in one pass; black's fork has 4 pixels.
  EXPECT_EQ(CheckTree(tree), "");
  EXPECT_EQ(tree.LeafCount, 3);
  EXPECT_EQ(tree.NodeCount, 1 + 1 + 6 + 1);
  EXPECT_TRUE(tree.Root->Children[7]->IsLeaf);
  EXPECT_EQ(tree.Root->Children[7]->PixelCount, 2);
}

// The palette buffer holds 256 entries: a tree of more leaves, not yet reduced, lists its first
// 256 in pass order and says 256.
TEST(Octree, PaletteOfMoreLeavesThanTheBufferHolds) {
  TOctree tree;
  for (std::uint32_t i = 0; i < 300; ++i) tree.AddColor((i & 63) << 18 | (i >> 6) << 10);
  ASSERT_EQ(tree.LeafCount, 300);
  tree.NextIndex = 0;
  orvi::TColorIndexVisitor index(tree);
  tree.Walk(index);
  const orvi::TLogPalette& palette = tree.GetPalette();
  EXPECT_EQ(palette.Count, 256);
  // Entry k is the leaf numbered k, and each leaf here holds one colour.
  for (std::uint32_t i = 0; i < 300; ++i) {
    const std::uint32_t c = (i & 63) << 18 | (i >> 6) << 10;
    const int k = tree.Lookup(c);
    if (k >= 256) continue;
    EXPECT_EQ(palette.Entries[k].Red, c >> 16);
    EXPECT_EQ(palette.Entries[k].Green, c >> 8 & 0xFF);
    EXPECT_EQ(palette.Entries[k].Blue, 0);
  }
}

TEST(Octree, ArgumentsOutsideTheRangesRaise) {
  const auto picture = orvi::test::RandomPicture(5, 5, 3);
  for (const int colors : {-1, 0, 1, 257, 100000}) {
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::QuantizeOctree(*picture, colors); }),
              orvi::kQuantizeColorsError)
        << colors;
  }
  for (const int colors : {2, 256}) {
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::QuantizeOctree(*picture, colors); }), "") << colors;
  }
  for (const int bits : {8, 16, 32}) {
    TDIB other;
    other.SetSize(5, 5, bits);
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::QuantizeOctree(other, 16); }),
              orvi::kQuantizeBitCountError)
        << bits;
  }
}

}  // namespace

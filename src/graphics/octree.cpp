/*
 * Builds a palette from a picture's own colours and maps each pixel to it. QuantizeOctree reads
 * the picture twice: first to add every pixel to the tree, then, once the tree is reduced and the
 * palette taken, to look up each pixel's index. Nodes keep the tree's and their parent's counts
 * current as they are made, marked and destroyed, and the merging loops steer by those counts. The
 * visitors share Threshold, SmallForks and NextIndex through the tree, so these must be set before
 * the pass that uses them.
 */
#include "graphics/octree.h"

#include <algorithm>

#include "core/errors.h"
#include "graphics/bitmapfilter.h"

namespace orvi {

namespace {

// The child of a colour below a node at `depth`: one bit of each channel, red the highest.
int ChildIndex(std::uint32_t color, std::int32_t depth) {
  // For 0x804020, depth 0 tests 0x80 and gives child 4 (red); depth 1 tests 0x40 and gives child 2
  // (green).
  const std::uint32_t bit = 128u >> depth;
  return ((color >> 16) & bit ? 4 : 0) + ((color >> 8) & bit ? 2 : 0) + (color & bit ? 1 : 0);
}

// A fork: a node that is not a leaf and whose children all are leaves.
bool IsFork(const TOctreeNode& node) {
  return !node.IsLeaf && node.ChildCount == node.LeafChildCount;
}

bool WalkNode(TOctreeNode& node, std::int32_t depth, TOctreeNodeVisitor& visitor) {
  // With children visited first, a fork merged in a trim pass can turn its parent into a fork that
  // the same pass then merges too.
  for (auto& child : node.Children) {
    if (child && !WalkNode(*child, depth + 1, visitor)) return false;
  }
  bool proceed = true;
  visitor.Visit(node, depth, proceed);
  return proceed;
}

}  // namespace

TOctreeNode::TOctreeNode(TOctree& octree, TOctreeNode* parent) : Octree(octree), Parent(parent) {
  ++Octree.NodeCount;
  if (Parent) ++Parent->ChildCount;
}

TOctreeNode::~TOctreeNode() {
  DeleteChildren();
  SetLeaf(false);
  --Octree.NodeCount;
  if (Parent) --Parent->ChildCount;
}

void TOctreeNode::SetLeaf(bool leaf) {
  if (leaf == IsLeaf) return;
  IsLeaf = leaf;
  const int step = leaf ? 1 : -1;
  Octree.LeafCount += step;
  if (Parent) Parent->LeafChildCount += step;
}

void TOctreeNode::DeleteChildren() {
  for (auto& child : Children) child.reset();
}

void TOctreeNode::AddColor(std::int32_t depth, std::uint32_t color) {
  // Every node on the path takes the colour into its sums, so a merged fork already holds its
  // children's totals.
  ++PixelCount;
  SumR += (color >> 16) & 0xFF;
  SumG += (color >> 8) & 0xFF;
  SumB += color & 0xFF;
  if (IsLeaf) return;
  auto& child = Children[ChildIndex(color, depth)];
  if (!child) {
    child = std::make_unique<TOctreeNode>(Octree, this);
    // The mark must precede the recursive call, which stops only at a leaf.
    if (depth == 5) child->SetLeaf(true);
  }
  child->AddColor(depth + 1, color);
}

TColorTable ColorTableOf(const TLogPalette& palette) {
  TColorTable table{};
  const int count = std::min<int>(palette.Count, 256);
  for (int i = 0; i < count; ++i) {
    const TPaletteEntry& e = palette.Entries[i];
    table[i] = TColorEntry{e.Red, e.Green, e.Blue};
  }
  return table;
}

TOctree::TOctree() {
  // Made in the body, not the initialiser list: Root is declared before NodeCount, whose
  // initialiser would otherwise wipe out the root's count.
  Root = std::make_unique<TOctreeNode>(*this, nullptr);
}

// The nodes count themselves out of this tree as they go, so they go while it is whole.
TOctree::~TOctree() {
  Root.reset();
}

void TOctree::Walk(TOctreeNodeVisitor& visitor) {
  WalkNode(*Root, 0, visitor);
}

void TOctree::AddColor(std::uint32_t color) {
  Root->AddColor(0, color);
  if (NodeCount <= kMaxNodes) return;
  // The bound rises by one a pass until enough nodes are gone. A colour adds at most 6 nodes, so
  // at least 167 more fit before the next trim.
  Threshold = 1;
  TTrimNodeVisitor trim(*this);
  while (NodeCount > kTrimmedNodes) {
    Walk(trim);
    ++Threshold;
  }
}

void TOctree::Reduce(std::int32_t colors) {
  Threshold = 1;
  TTrimNodeVisitor trim(*this);
  TGetMinForkPixels minFork(*this);
  TCountSmallForkNodes countForks(*this);
  while (colors < LeafCount) {
    Walk(trim);
    Threshold = 999999999;
    Walk(minFork);
    // The counting pass only adds, so the last round's sums must go.
    SmallForks = {};
    Walk(countForks);
    // Raise the bound by as much as still leaves enough nodes to merge in the next pass.
    const std::int64_t d = static_cast<std::int64_t>(NodeCount) - colors;
    // The sums grow with the bound, so the widest step is tried first. With d = 244 and sums 40,
    // 90, 200, 300, the last is too large and 200 fits: Threshold rises by 4.
    if (SmallForks[3] < d) {
      Threshold += 8;
    } else if (SmallForks[2] < d) {
      Threshold += 4;
    } else if (SmallForks[1] < d) {
      Threshold += 2;
    }
  }
  NextIndex = 0;
  TColorIndexVisitor index(*this);
  Walk(index);
}

const TLogPalette& TOctree::GetPalette() {
  // Restarting at 0 and walking in the same order as Reduce's numbering makes entry i the colour
  // of leaf i, provided the tree has not changed since.
  NextIndex = 0;
  PaletteBuffer = TLogPalette{};
  PaletteBuffer.Version = 0x300;
  PaletteBuffer.Count = static_cast<std::uint16_t>(std::min(LeafCount, 256));
  TGetColorEntry entry(*this);
  Walk(entry);
  return PaletteBuffer;
}

std::int32_t TOctree::Lookup(std::uint32_t color) const {
  const TOctreeNode* node = Root.get();
  for (std::int32_t depth = 0; !node->IsLeaf; ++depth) {
    node = node->Children[ChildIndex(color, depth)].get();
    if (!node) return 0;
  }
  return node->PaletteIndex;
}

void TTrimNodeVisitor::Visit(TOctreeNode& node, std::int32_t, bool&) {
  if (IsFork(node) && node.PixelCount <= m_octree.Threshold) {
    // Merging three leaves lowers NodeCount by 3 and LeafCount by 2, as the node itself becomes a
    // leaf.
    node.DeleteChildren();
    node.SetLeaf(true);
  }
}

void TGetMinForkPixels::Visit(TOctreeNode& node, std::int32_t, bool&) {
  if (IsFork(node)) m_octree.Threshold = std::min(m_octree.Threshold, node.PixelCount);
}

void TCountSmallForkNodes::Visit(TOctreeNode& node, std::int32_t, bool&) {
  if (node.IsLeaf) return;
  const std::int64_t n = node.PixelCount;
  const std::int64_t threshold = m_octree.Threshold;
  constexpr int kSteps[4] = {0, 2, 4, 8};
  for (int i = 0; i < 4; ++i) {
    // With a threshold of 10, a node of 13 pixels adds 12 to the last two sums only (bounds 14 and
    // 18).
    if (n <= threshold + kSteps[i]) m_octree.SmallForks[i] += n - 1;
  }
}

void TColorIndexVisitor::Visit(TOctreeNode& node, std::int32_t, bool&) {
  if (node.IsLeaf) node.PaletteIndex = m_octree.NextIndex++;
}

void TGetColorEntry::Visit(TOctreeNode& node, std::int32_t, bool& proceed) {
  if (!node.IsLeaf) return;
  // The buffer holds 256 entries: a tree of more leaves lists its first 256 and stops.
  if (m_octree.NextIndex >= static_cast<std::int32_t>(m_octree.PaletteBuffer.Entries.size())) {
    proceed = false;
    return;
  }
  TPaletteEntry& e = m_octree.PaletteBuffer.Entries[m_octree.NextIndex++];
  if (node.PixelCount == 0) return;
  e.Red = static_cast<std::uint8_t>(node.SumR / node.PixelCount);
  e.Green = static_cast<std::uint8_t>(node.SumG / node.PixelCount);
  e.Blue = static_cast<std::uint8_t>(node.SumB / node.PixelCount);
}

std::unique_ptr<TDIB> QuantizeOctree(const TDIB& bitmap, std::int32_t colors) {
  if (colors < 2 || colors > 256) throw EOrviError(kQuantizeColorsError);
  CheckQuantizeInput(bitmap);
  if (bitmap.IsEmpty()) return NewIndexedPicture(bitmap, TColorTable{});

  auto tree = std::make_unique<TOctree>();
  const auto colorAt = [](const std::uint8_t* p) {
    return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  };
  for (std::int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* in = bitmap.GetScanLine(y);
    for (std::int32_t x = 0; x < bitmap.GetWidth(); ++x) tree->AddColor(colorAt(in + 3 * x));
  }
  tree->Reduce(colors);
  auto result = NewIndexedPicture(bitmap, ColorTableOf(tree->GetPalette()));
  for (std::int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const std::uint8_t* in = bitmap.GetScanLine(y);
    std::uint8_t* out = result->GetScanLine(y);
    for (std::int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      // Reduce left at most 256 leaves, so the index fits a byte.
      out[x] = static_cast<std::uint8_t>(tree->Lookup(colorAt(in + 3 * x)));
    }
  }
  return result;
}

}  // namespace orvi

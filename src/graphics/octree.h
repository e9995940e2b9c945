#pragma once

// The octree colour quantiser. Every colour added walks down the tree by the bits of its channels,
// most significant first (child index 4 x red bit + 2 x green bit + blue bit), to a leaf at depth
// 6, so leaves tell colours apart by the top 6 bits of each channel. Reduce merges the forks with
// the fewest pixels until at most the asked number of leaves is left; each leaf is a palette
// entry, the mean of the colours that reached it.

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/dib.h"

namespace orvi {

class TOctree;

class TOctreeNode {
 public:
  // Counts itself in the tree's NodeCount and in the parent's ChildCount (parent null for the
  // root).
  TOctreeNode(TOctree& octree, TOctreeNode* parent);
  TOctreeNode(const TOctreeNode&) = delete;
  TOctreeNode& operator=(const TOctreeNode&) = delete;
  // Destroys the children, then takes itself out of the counts it is in.
  ~TOctreeNode();

  // Makes the node a leaf (or not), counting it in LeafCount and the parent's LeafChildCount.
  void SetLeaf(bool leaf);
  // Adds the colour at this node, which sits at `depth`, and below it down to a leaf.
  void AddColor(std::int32_t depth, std::uint32_t color);
  // Destroys every child; the node's sums stay.
  void DeleteChildren();

  bool IsLeaf = false;
  TOctree& Octree;
  TOctreeNode* Parent;
  std::array<std::unique_ptr<TOctreeNode>, 8> Children;
  std::int32_t PixelCount = 0;
  std::int64_t SumR = 0;
  std::int64_t SumG = 0;
  std::int64_t SumB = 0;
  std::int32_t PaletteIndex = 0;
  std::int32_t ChildCount = 0;
  std::int32_t LeafChildCount = 0;
};

// A pass over the tree calls Visit on every node, post-order: a node's children first, in index
// order, each with depth + 1. Setting `proceed` false stops the whole pass.
class TOctreeNodeVisitor {
 public:
  virtual ~TOctreeNodeVisitor() = default;
  virtual void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) = 0;
};

// One palette entry of a logical palette.
struct TPaletteEntry {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;
  std::uint8_t Flags = 0;
};

// A logical palette: a version, the number of entries used and room for 256.
struct TLogPalette {
  std::uint16_t Version = 0;
  std::uint16_t Count = 0;
  std::array<TPaletteEntry, 256> Entries{};
};

// The colour table of a logical palette: its first Count entries, the rest black.
TColorTable ColorTableOf(const TLogPalette& palette);

class TOctree {
 public:
  // The node count past which AddColor trims the tree, and the count it trims back to.
  static constexpr std::int32_t kMaxNodes = 100000;
  static constexpr std::int32_t kTrimmedNodes = 99000;

  TOctree();
  TOctree(const TOctree&) = delete;
  TOctree& operator=(const TOctree&) = delete;
  ~TOctree();

  // Adds a colour (R x 65536 + G x 256 + B); once NodeCount passes kMaxNodes, the forks of the
  // fewest pixels are merged until it is kTrimmedNodes or less.
  void AddColor(std::uint32_t color);
  // Merges forks until at most `colors` leaves are left, then numbers the leaves in pass order.
  void Reduce(std::int32_t colors);
  // Fills PaletteBuffer with the leaves' mean colours in pass order (version 0x300) and returns
  // it. At most 256 leaves are listed: Reduce to 256 or fewer first.
  const TLogPalette& GetPalette();
  // The palette index of the leaf a colour reaches; 0 for a colour whose path was never added.
  std::int32_t Lookup(std::uint32_t color) const;
  // Runs a pass of the visitor over the tree.
  void Walk(TOctreeNodeVisitor& visitor);

  std::unique_ptr<TOctreeNode> Root;
  std::int32_t NodeCount = 0;
  std::int32_t LeafCount = 0;
  TLogPalette PaletteBuffer;
  std::int32_t NextIndex = 0;
  std::int32_t Threshold = 0;
  // The counts of TCountSmallForkNodes for Threshold, Threshold + 2, + 4 and + 8. They are 64-bit:
  // the pixel counts of a large picture's nodes can add up past 32 bits.
  std::array<std::int64_t, 4> SmallForks{};
};

// Merges a fork (a node that is not a leaf and whose children all are leaves) of at most
// Threshold pixels into a leaf.
class TTrimNodeVisitor : public TOctreeNodeVisitor {
 public:
  explicit TTrimNodeVisitor(TOctree& octree) : m_octree(octree) {}
  void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) override;

 private:
  TOctree& m_octree;
};

// Lowers Threshold to the pixel count of the smallest fork.
class TGetMinForkPixels : public TOctreeNodeVisitor {
 public:
  explicit TGetMinForkPixels(TOctree& octree) : m_octree(octree) {}
  void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) override;

 private:
  TOctree& m_octree;
};

// For every node that is not a leaf, adds its pixel count less one to each SmallForks count whose
// bound (Threshold, + 2, + 4, + 8) it is within.
class TCountSmallForkNodes : public TOctreeNodeVisitor {
 public:
  explicit TCountSmallForkNodes(TOctree& octree) : m_octree(octree) {}
  void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) override;

 private:
  TOctree& m_octree;
};

// Numbers the leaves from NextIndex on.
class TColorIndexVisitor : public TOctreeNodeVisitor {
 public:
  explicit TColorIndexVisitor(TOctree& octree) : m_octree(octree) {}
  void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) override;

 private:
  TOctree& m_octree;
};

// Appends every leaf's mean colour to PaletteBuffer at NextIndex.
class TGetColorEntry : public TOctreeNodeVisitor {
 public:
  explicit TGetColorEntry(TOctree& octree) : m_octree(octree) {}
  void Visit(TOctreeNode& node, std::int32_t depth, bool& proceed) override;

 private:
  TOctree& m_octree;
};

// A new 8-bit picture of at most `colors` palette entries, each pixel the octree's index of its
// source pixel. Raises kQuantizeColorsError for colors outside 2..256 and kQuantizeBitCountError
// for a picture that is not 24-bit.
std::unique_ptr<TDIB> QuantizeOctree(const TDIB& bitmap, std::int32_t colors);

}  // namespace orvi

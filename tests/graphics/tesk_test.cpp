// The layered image model: composition of layers into a frame, the alpha plane from the
// transparent colour, trimming, and copying a frame out into surfaces, pictures and textures.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bmp_oracle.h"
#include "core/errors.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/picture_name.h"
#include "graphics/tesk/texture_sink.h"
#include "support/error_of.h"

namespace {

using orvi::TDIBSurface;
using orvi::TRect;
using orvi::TTeskFrame;
using orvi::TTeskFrameList;
using orvi::TTeskLayer;

// Width and height differ, so a swap of x and y or a wrong row length changes the result instead
// of passing unseen.
constexpr int kW = 6;
constexpr int kH = 4;

// Distinct 24-bit pixel values over the picture.
std::uint32_t Pattern24(int x, int y, std::uint32_t seed) {
  // The sums are unsigned and wrap harmlessly before the mask keeps 24 bits. The seed enters as an
  // XOR, so pictures from two different small seeds differ at every position. For seed 1 the pixel
  // at (0, 0) is 0x9E3779B1 cut to 0x3779B1.
  return ((seed * 2654435761u) ^ (static_cast<std::uint32_t>(x) * 40503u) ^
          (static_cast<std::uint32_t>(y) * 9973u << 8)) &
         0xFFFFFF;
}

void Fill24(TDIBSurface& s, std::uint32_t seed) {
  s.SetSize(kW, kH, 24);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) s.SetPixel(x, y, Pattern24(x, y, seed));
}

// The surface must already have its size, since the loops run over it. On a 6 x 4 picture the top
// row climbs 0, 51, 102 up to 255, so the plane holds both extremes and values between them, which
// reaches all three branches of Weigh24.
void GivePlane(TDIBSurface& s) {
  s.CreateAlpha();
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x)
      s.AlphaPlane()->SetPixel(x, y, static_cast<std::uint32_t>((x * 51 + y * 17) % 256));
}

std::uint32_t Channel(std::uint32_t v, int shift) {
  return (v >> shift) & 0xFF;
}

// The translucent blend of 24-bit pixels at a level, each byte ((255 - l) d + l s) div 255.
std::uint32_t Blend24(std::uint32_t d, std::uint32_t s, std::uint32_t level) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // The weights add up to 255, so a channel is at most 255 after the division and can't spill
    // into the next one. At level 128, d = 255 and s = 100 give (127 * 255 + 128 * 100) / 255 =
    // 177.
    out |= (((255 - level) * Channel(d, shift) + level * Channel(s, shift)) / 255) << shift;
  }
  return out;
}

// The alpha-plane blend of 24-bit pixels: a of 0 leaves d, 255 copies s, and between them each
// byte is (d (255 - a) + s a) shr 8.
std::uint32_t Weigh24(std::uint32_t d, std::uint32_t s, std::uint32_t a) {
  // The two ends need their own branches because the shift divides by 256 while the weights add up
  // to 255. With a = 0 and d = 255 the formula would give 65025 >> 8 = 254, not the untouched 255.
  if (a == 0) return d;
  if (a == 255) return s;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    // Truncates slightly lower than Blend24: a = 128, d = 255 and s = 100 give 45185 >> 8 = 176,
    // where the division by 255 gives 177. The two helpers therefore can't stand in for one
    // another.
    out |= ((Channel(d, shift) * (255 - a) + Channel(s, shift) * a) >> 8) << shift;
  }
  return out;
}

constexpr std::uint32_t kBackground24 = 0x0000FF;  // the reader's fill of a red BGColor

struct TComposeCase {
  const char* Name;
  // Runs on a frame whose composite is already sized and filled with the background. It must
  // compose the layers as well as add them, because Check looks straight at the result.
  std::function<void(TTeskFrame&, TTeskFrameList&)> Build;  // adds and composes the layers
  std::function<void(const TTeskFrame&)> Check;
};

// Goes upwards from index 0, since each layer is drawn over what the composite holds so far.
// Invisible layers are passed in too, which leaves it to Compose to skip them.
void ComposeAll(TTeskFrame& frame) {
  for (int i = 0; i < frame.Count(); ++i) frame.Compose(i, frame.GetLayer(i));
}

TEST(TeskCompose, TheOrderOfTheRules) {
  const std::vector<TComposeCase> cases = {
      {"first layer at 0 with a plane, AlphaOn, no key, Alpha 255: plane taken, pixels copied",
       [](TTeskFrame& f, TTeskFrameList&) {
         TTeskLayer& l = f.AddLayer();
         Fill24(l.Surface, 1);
         GivePlane(l.Surface);
         l.AlphaOn = true;
         ComposeAll(f);
       },
       [](const TTeskFrame& f) {
         const TDIBSurface& layer = f.GetLayer(0).Surface;
         // An ASSERT leaves just this lambda, so the next case still runs. It has to stand before
         // the loop, which dereferences the plane.
         ASSERT_TRUE(f.HasAlpha());
         for (int y = 0; y < kH; ++y) {
           for (int x = 0; x < kW; ++x) {
             EXPECT_EQ(f.Composite.AlphaPlane()->GetPixel(x, y),
                       layer.AlphaPlane()->GetPixel(x, y));
             // Layer and composite agree even at (0, 0), where the plane is 0. The plane is handed
             // on to the frame here and isn't used to weigh the pixels.
             EXPECT_EQ(f.Composite.GetPixel(x, y), layer.GetPixel(x, y));
           }
         }
       }},
      {"the same at Alpha 128: plane taken, pixels blended at 128 over the background",
       [](TTeskFrame& f, TTeskFrameList&) {
         TTeskLayer& l = f.AddLayer();
         Fill24(l.Surface, 1);
         GivePlane(l.Surface);
         l.AlphaOn = true;
         // Below 255 the level blends the whole layer evenly, whatever its plane holds. At (0, 0)
         // the layer's 0x3779B1 over 0x0000FF becomes 0x1B3CD7, although the plane there is 0.
         l.Alpha = 128;
         ComposeAll(f);
       },
       [](const TTeskFrame& f) {
         const TDIBSurface& layer = f.GetLayer(0).Surface;
         ASSERT_TRUE(f.HasAlpha());
         for (int y = 0; y < kH; ++y) {
           for (int x = 0; x < kW; ++x) {
             EXPECT_EQ(f.Composite.AlphaPlane()->GetPixel(x, y),
                       layer.AlphaPlane()->GetPixel(x, y));
             EXPECT_EQ(f.Composite.GetPixel(x, y),
                       Blend24(kBackground24, layer.GetPixel(x, y), 128));
           }
         }
       }},
      {"an invisible layer at 0, then a planed AlphaOn layer at 1: plane taken, drawn through it",
       [](TTeskFrame& f, TTeskFrameList&) {
         TTeskLayer& hidden = f.AddLayer();
         Fill24(hidden.Surface, 7);
         // Hiding index 0 separates two conditions: the layer at index 1 is now the first visible
         // one, and so gives the plane, but it isn't at index 0, and so is drawn through that
         // plane instead of being copied.
         hidden.Visible = false;
         TTeskLayer& l = f.AddLayer();
         Fill24(l.Surface, 2);
         GivePlane(l.Surface);
         l.AlphaOn = true;
         ComposeAll(f);
       },
       [](const TTeskFrame& f) {
         const TDIBSurface& layer = f.GetLayer(1).Surface;
         ASSERT_TRUE(f.HasAlpha());
         for (int y = 0; y < kH; ++y) {
           for (int x = 0; x < kW; ++x) {
             const std::uint32_t a = layer.AlphaPlane()->GetPixel(x, y);
             EXPECT_EQ(f.Composite.AlphaPlane()->GetPixel(x, y), a);
             // The plane decides each pixel here: at (0, 0) it is 0 and the background stays, at
             // (5, 0) it is 255 and the layer's pixel is taken over.
             EXPECT_EQ(f.Composite.GetPixel(x, y), Weigh24(kBackground24, layer.GetPixel(x, y), a));
           }
         }
       }},
      {"a planed layer without AlphaOn gives no plane and is copied",
       [](TTeskFrame& f, TTeskFrameList&) {
         TTeskLayer& l = f.AddLayer();
         Fill24(l.Surface, 3);
         GivePlane(l.Surface);
         ComposeAll(f);
       },
       [](const TTeskFrame& f) {
         EXPECT_FALSE(f.HasAlpha());
         // The plane is 2 * 51 + 1 * 17 = 119 at this position, so drawing through it would give a
         // mixture. An exact copy shows that the plane was ignored.
         EXPECT_EQ(f.Composite.GetPixel(2, 1), f.GetLayer(0).Surface.GetPixel(2, 1));
       }},
      {"only the first visible layer gives the plane; a later one is drawn through its own",
       [](TTeskFrame& f, TTeskFrameList&) {
         TTeskLayer& base = f.AddLayer();
         Fill24(base.Surface, 4);
         TTeskLayer& top = f.AddLayer();
         Fill24(top.Surface, 5);
         GivePlane(top.Surface);
         top.AlphaOn = true;
         ComposeAll(f);
       },
       [](const TTeskFrame& f) {
         // The base layer is the first visible one and has no plane, so the frame gets none,
         // although the layer above it has both a plane and AlphaOn.
         EXPECT_FALSE(f.HasAlpha());
         const TDIBSurface& base = f.GetLayer(0).Surface;
         const TDIBSurface& top = f.GetLayer(1).Surface;
         for (int y = 0; y < kH; ++y) {
           for (int x = 0; x < kW; ++x) {
             EXPECT_EQ(f.Composite.GetPixel(x, y), Weigh24(base.GetPixel(x, y), top.GetPixel(x, y),
                                                           top.AlphaPlane()->GetPixel(x, y)));
           }
         }
       }},
  };
  for (const TComposeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new list and frame for each case keep a plane or pixels left by one case out of the next.
    TTeskFrameList list;
    TTeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(kW, kH, 24);
    // The fill must come before Build, because blended and weighted layers read the pixels beneath
    // them.
    frame.Composite.FillRect(frame.Composite.GetBounds(), kBackground24);
    c.Build(frame, list);
    c.Check(frame);
  }
}

// An 8-bit frame whose background (index 1) is red and whose first visible layer keys index 3.
TEST(TeskCompose, NotFillBGDecidesWhetherTheFirstLayersKeyShowsTheBackground) {
  for (const bool notFillBG : {false, true}) {
    SCOPED_TRACE(notFillBG ? "NotFillBG" : "fill");
    TTeskFrameList list;
    list.BGColor = 0x0000FF;
    list.NotFillBG = notFillBG;
    TTeskFrame& frame = list.AddFrame();
    frame.Composite.SetSize(kW, kH, 8);
    frame.Composite.ColorTable[1] = orvi::TColorEntry{255, 0, 0};
    frame.Composite.FillRect(frame.Composite.GetBounds(), 1);
    TTeskLayer& layer = frame.AddLayer();
    layer.Surface.SetSize(kW, kH, 8);
    // A checkerboard of the key 3 and the ordinary index 5, so keyed and unkeyed pixels are tested
    // side by side.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) layer.Surface.SetPixel(x, y, (x + y) % 2 == 0 ? 3 : 5);
    layer.TransColor = 3;
    frame.Compose(0, layer);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // Just the keyed squares depend on the flag. At (0, 0) filling leaves the background index
        // 1, while NotFillBG copies the key index 3 itself; at (1, 0) the layer's 5 is copied in
        // both runs.
        const std::uint32_t want = (x + y) % 2 == 0 ? (notFillBG ? 3 : 1) : 5;
        EXPECT_EQ(frame.Composite.GetPixel(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(TeskCompose, InvisibleLayersAndTranslucentFirstLayersKeepTheBackground) {
  TTeskFrameList list;
  list.NotFillBG = true;
  TTeskFrame& frame = list.AddFrame();
  frame.Composite.SetSize(kW, kH, 24);
  frame.Composite.FillRect(frame.Composite.GetBounds(), kBackground24);
  TTeskLayer& hidden = frame.AddLayer();
  Fill24(hidden.Surface, 8);
  hidden.Visible = false;
  frame.Compose(0, hidden);
  // The invisible layer leaves the composite as it was, even with NotFillBG set.
  EXPECT_EQ(frame.Composite.GetPixel(0, 0), kBackground24);
  // With NotFillBG a first layer below 255 still blends over the background.
  TTeskLayer& l = frame.AddLayer();
  Fill24(l.Surface, 9);
  l.TransColor = 5;
  // The low level is what matters here: NotFillBG alone would let a first layer be copied
  // outright, but at 64 it must be mixed with the background. At (3, 2) the layer's 0xBF779C over
  // 0x0000FF gives 0x2F1DE6.
  l.Alpha = 64;
  frame.Compose(1, l);
  EXPECT_EQ(frame.Composite.GetPixel(3, 2), Blend24(kBackground24, l.Surface.GetPixel(3, 2), 64));
}

TEST(TeskFrame, NewObjectsAndListAccess) {
  TTeskFrameList list(1234);
  EXPECT_EQ(list.IdentCode, 1234);
  EXPECT_EQ(list.BGColor, 0);
  EXPECT_EQ(list.Version, 0);
  EXPECT_EQ(list.TargetBitCount, 0);
  EXPECT_FALSE(list.NotFillBG);
  EXPECT_EQ(list.Count(), 0);

  TTeskFrame& frame = list.AddFrame();
  EXPECT_EQ(frame.Owner, &list);
  EXPECT_EQ(frame.Delay, 100);
  // A new frame starts with TransColor 0, not with the -1 that stands for no key and that a new
  // layer has. Tests that need an unkeyed frame therefore set -1 themselves.
  EXPECT_EQ(frame.TransColor, 0);
  EXPECT_EQ(frame.TransRGB, -1);
  EXPECT_EQ(frame.Disposal, 0);
  EXPECT_TRUE(frame.Composite.IsEmpty());
  EXPECT_FALSE(frame.HasAlpha());
  EXPECT_EQ(&list.GetFrame(0), &frame);

  TTeskLayer& layer = frame.AddLayer();
  EXPECT_EQ(layer.Frame, &frame);
  EXPECT_TRUE(layer.Visible);
  EXPECT_EQ(layer.TransColor, -1);
  EXPECT_EQ(layer.Alpha, 255);
  EXPECT_FALSE(layer.AlphaOn);
  EXPECT_EQ(&frame.GetLayer(0), &layer);

  // One index below the range, the first one past the single entry and one far outside. The two
  // lists report differently: the frame list uses a fixed text, the layer list a text that
  // includes the index.
  for (const int bad : {-1, 1, 1000}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(orvi::test::ErrorOf([&] { list.GetFrame(bad); }), "Error:TTeskFrameList.GetFrame");
    EXPECT_EQ(orvi::test::ErrorOf([&] { frame.GetLayer(bad); }),
              "List index out of bounds (" + std::to_string(bad) + ")");
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Index 0 was valid until Clear, so the range check must follow the current count.
  EXPECT_EQ(orvi::test::ErrorOf([&] { list.GetFrame(0); }), "Error:TTeskFrameList.GetFrame");
}

TEST(TeskFrame, SizeAndBitCountAreTheFirstLayersWhenThereAreLayers) {
  // A frame can stand alone without an owning list. Its composite and its layer differ in width,
  // height and depth, so each getter shows which of the two it read.
  TTeskFrame frame(nullptr);
  frame.Composite.SetSize(10, 7, 15);
  EXPECT_EQ(frame.Width(), 10);
  EXPECT_EQ(frame.Height(), 7);
  EXPECT_EQ(frame.BitCount(), 15);
  TTeskLayer& layer = frame.AddLayer();
  layer.Surface.SetSize(3, 2, 16);
  EXPECT_EQ(frame.Width(), 3);
  EXPECT_EQ(frame.Height(), 2);
  EXPECT_EQ(frame.BitCount(), 16);
  // Clear drops the layers but keeps the composite, so the size and depth come from the composite
  // again.
  frame.Clear();
  EXPECT_EQ(frame.Count(), 0);
  EXPECT_EQ(frame.BitCount(), 15);
}

TEST(TeskFrame, TransColorToAlpha) {
  // No plane, a key: 0 at the key, 255 elsewhere; the layers follow with KeepLayers.
  TTeskFrameList list;
  TTeskFrame& frame = list.AddFrame();
  frame.Composite.SetSize(4, 1, 8);
  // Pixel x holds index x, so a key of k must make exactly position k transparent.
  for (int x = 0; x < 4; ++x) frame.Composite.SetPixel(x, 0, static_cast<std::uint32_t>(x));
  frame.TransColor = 2;
  TTeskLayer& own = frame.AddLayer();  // keys its own colour
  own.Surface.SetSize(4, 1, 8);
  for (int x = 0; x < 4; ++x) own.Surface.SetPixel(x, 0, static_cast<std::uint32_t>(x));
  own.TransColor = 1;
  // Its TransColor stays at -1, which makes it fall back on the frame's key 2. The reference to
  // the first layer is still used after this call, so the test relies on AddLayer leaving earlier
  // layers in place.
  TTeskLayer& plain = frame.AddLayer();  // takes the frame's
  plain.Surface.SetSize(4, 1, 8);
  for (int x = 0; x < 4; ++x) plain.Surface.SetPixel(x, 0, static_cast<std::uint32_t>(x));
  // Called on the list, which passes the work on to its frame; the later parts of this test call
  // the frame directly.
  list.TransColorToAlpha(TTeskFrame::lyKeep);
  const std::uint32_t frameWant[] = {255, 255, 0, 255};
  const std::uint32_t ownWant[] = {255, 0, 255, 255};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(frame.Composite.AlphaPlane()->GetPixel(x, 0), frameWant[x]);
    EXPECT_EQ(own.Surface.AlphaPlane()->GetPixel(x, 0), ownWant[x]);
    EXPECT_EQ(plain.Surface.AlphaPlane()->GetPixel(x, 0), frameWant[x]);
  }

  // A plane the composite has stays unchanged, whatever the key.
  TTeskFrame planed(nullptr);
  planed.Composite.SetSize(4, 1, 8);
  planed.Composite.CreateAlpha();
  // The marker 77 can't come from a key, which yields just 0 or 255. Finding it afterwards proves
  // that the plane wasn't rebuilt.
  planed.Composite.AlphaPlane()->SetPixel(1, 0, 77);
  planed.TransColor = 0;
  planed.TransColorToAlpha(TTeskFrame::lyDrop);
  const std::uint32_t kept[] = {0, 77, 0, 0};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(planed.Composite.AlphaPlane()->GetPixel(x, 0), kept[x]);

  // No key: an opaque plane; without KeepLayers the layers get none.
  TTeskFrame unkeyed(nullptr);
  unkeyed.Composite.SetSize(2, 2, 24);
  unkeyed.TransColor = -1;
  unkeyed.AddLayer().Surface.SetSize(2, 2, 24);
  unkeyed.TransColorToAlpha(TTeskFrame::lyDrop);
  EXPECT_EQ(unkeyed.Composite.AlphaPlane()->GetPixel(1, 1), 255u);
  EXPECT_EQ(unkeyed.GetLayer(0).Surface.AlphaPlane(), nullptr);
}

// A 100 x 50 frame whose opaque pixels are (10, 5, 30, 25), by plane or by key.
void OpaqueBlock(TTeskFrame& frame, bool byPlane) {
  frame.Composite.SetSize(100, 50, 24);
  // Setting the lowest bit makes every pattern pixel odd. The key 0x123456 is even, so no pixel
  // inside the block can match it by chance and shrink the opaque area.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) frame.Composite.SetPixel(x, y, Pattern24(x, y, 3) | 1);
  // Right and bottom are exclusive: the block covers columns 10 to 29 and rows 5 to 24, which
  // makes 20 x 20 pixels.
  const TRect block{10, 5, 30, 25};
  if (byPlane) {
    frame.Composite.CreateAlpha();
    // 200 instead of 255 shows that trimming keeps partly opaque pixels as well. The rest of the
    // new plane stays at 0.
    frame.Composite.AlphaPlane()->FillRect(block, 200);
  } else {
    frame.TransColor = 0x123456;
    // The same colour as TransColor with its outer bytes exchanged. The two fields must be set
    // together, as each holds its own form of the key.
    frame.TransRGB = 0x563412;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 100; ++x)
        if (!orvi::PointInRect({x, y}, block)) frame.Composite.SetPixel(x, y, 0x123456);
  }
  // The rectangles are in the untrimmed frame's coordinates and are chosen to overlap the block
  // partly or to miss it.
  frame.FrameRectsA = {TRect{0, 0, 15, 10}};
  frame.FrameRectsB = {TRect{40, 30, 60, 40}, TRect{25, 20, 35, 30}};
}

TEST(TeskFrame, TrimCropsToTheOpaqueBlockAndClipsTheFrameRectangles) {
  for (const bool byPlane : {true, false}) {
    SCOPED_TRACE(byPlane ? "alpha plane" : "transparent colour");
    TTeskFrame frame(nullptr);
    OpaqueBlock(frame, byPlane);
    // Read before Trim, which changes the composite in place and moves this pixel to (0, 0).
    const std::uint32_t corner = frame.Composite.GetPixel(10, 5);
    // The returned rectangle is in the old coordinates, so a caller can still tell where the kept
    // part lay.
    EXPECT_EQ(frame.Trim(), (TRect{10, 5, 30, 25}));
    EXPECT_EQ(frame.Composite.GetWidth(), 20);
    EXPECT_EQ(frame.Composite.GetHeight(), 20);
    EXPECT_EQ(frame.Composite.GetPixel(0, 0), corner);
    if (byPlane) {
      EXPECT_EQ(frame.Composite.AlphaPlane()->GetWidth(), 20);
      // The plane is cropped along with the pixels: (19, 19) was (29, 24) before, the last opaque
      // pixel of the block.
      EXPECT_EQ(frame.Composite.AlphaPlane()->GetPixel(19, 19), 200u);
    }
    // {0, 0, 15, 10} cut to the block is {10, 5, 15, 10}; moved by (-10, -5) it becomes {0, 0, 5,
    // 5}.
    EXPECT_EQ(frame.FrameRectsA, (std::vector<TRect>{TRect{0, 0, 5, 5}}));
    // {40, 30, 60, 40} lies outside the block and is removed from the list. {25, 20, 35, 30} is
    // cut to {25, 20, 30, 25} and moves to {15, 15, 20, 20}.
    EXPECT_EQ(frame.FrameRectsB, (std::vector<TRect>{TRect{15, 15, 20, 20}}));
  }
}

TEST(TeskFrame, TrimEdgeCases) {
  // Fully transparent: the top-left pixel is kept.
  TTeskFrame clear(nullptr);
  clear.Composite.SetSize(8, 6, 24);
  clear.Composite.CreateAlpha();
  clear.FrameRectsA = {TRect{0, 0, 8, 6}, TRect{2, 2, 4, 4}};
  EXPECT_EQ(clear.Trim(), (TRect{0, 0, 1, 1}));
  EXPECT_EQ(clear.Composite.GetWidth(), 1);
  EXPECT_EQ(clear.Composite.GetHeight(), 1);
  // The same clipping against the single kept pixel: the first rectangle shrinks to it and the
  // second, starting at (2, 2), is dropped.
  EXPECT_EQ(clear.FrameRectsA, (std::vector<TRect>{TRect{0, 0, 1, 1}}));

  // No plane and no transparent colour: nothing changes.
  TTeskFrame plain(nullptr);
  OpaqueBlock(plain, false);
  // TransColor keeps its key here, so this also shows that Trim goes by TransRGB when it decides
  // whether there is a transparent colour.
  plain.TransRGB = -1;
  EXPECT_EQ(plain.Trim(), (TRect{0, 0, 100, 50}));
  EXPECT_EQ(plain.Composite.GetWidth(), 100);
  EXPECT_EQ(plain.FrameRectsB.size(), 2u);

  // Opaque everywhere: the whole rectangle, nothing cut.
  TTeskFrame full(nullptr);
  full.Composite.SetSize(5, 5, 8);
  full.Composite.CreateAlpha();
  full.Composite.FillAlphaOpaque();
  full.FrameRectsA = {TRect{1, 1, 2, 2}};
  EXPECT_EQ(full.Trim(), (TRect{0, 0, 5, 5}));
  EXPECT_EQ(full.FrameRectsA, (std::vector<TRect>{TRect{1, 1, 2, 2}}));
}

// The composite's pixels as a picture of another depth makes them, by the conversion rule.
std::uint32_t Converted(const TDIBSurface& composite, int x, int y, int bitCount) {
  orvi::TDIB copy;
  // Converts a copy, because SetBitCount changes the picture it is called on and the composite is
  // still needed for the other pixels.
  copy.Assign(composite);
  copy.SetBitCount(bitCount);
  return copy.GetPixel(x, y);
}

TEST(TeskFrame, CopyToSurfaceKeepsTheSurfacesDepth) {
  struct TCase {
    int From;
    int To;
  };
  const TCase cases[] = {{24, 32}, {32, 32}, {8, 32}, {24, 15}, {24, 16}, {8, 24}, {15, 16}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.From) + " into " + std::to_string(c.To));
    TTeskFrame frame(nullptr);
    frame.Composite.SetSize(kW, kH, c.From);
    // Gives the 8-bit sources a palette of distinct colours, so that a wrong lookup shows in the
    // converted pixels. The cast lets i * 7 wrap: index 37 gives 259, stored as 3.
    for (int i = 0; i < 256; ++i) {
      frame.Composite.ColorTable[i] = orvi::TColorEntry{static_cast<std::uint8_t>(i * 7),
                                                        static_cast<std::uint8_t>(255 - i), 0x40};
    }
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const std::uint32_t v = Pattern24(x, y, 11);
        // Cuts the pattern to what the source depth can hold. At 32 bits the top byte is set to
        // 0xAB, so the test can see whether it is dropped.
        frame.Composite.SetPixel(x, y,
                                 c.From == 32   ? v | 0xAB000000
                                 : c.From == 8  ? v & 0xFF
                                 : c.From == 15 ? v & 0x7FFF
                                                : v);
      }
    }
    frame.FrameRectsA = {TRect{1, 2, 3, 4}};
    frame.FrameRectsB = {TRect{0, 0, 1, 1}, TRect{2, 2, 5, 3}};
    orvi::TDIBX dest;
    // The size is deliberately different from the frame's: the copy must resize the target but
    // leave its depth alone.
    dest.SetSize(2, 2, c.To);
    frame.CopyToSurface(dest);
    EXPECT_EQ(dest.GetBitCount(), c.To);
    ASSERT_EQ(dest.GetWidth(), kW);
    ASSERT_EQ(dest.GetHeight(), kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        // From 24 or 32 bits into 32 the colour bytes go over unchanged and the top byte comes out
        // as 0, so 0xAB disappears. The other pairs follow the general conversion.
        const std::uint32_t want = (c.From == 24 || c.From == 32) && c.To == 32
                                       ? frame.Composite.GetPixel(x, y) & 0xFFFFFF
                                       : Converted(frame.Composite, x, y, c.To);
        EXPECT_EQ(dest.GetPixel(x, y), want) << x << "," << y;
      }
    }
    EXPECT_EQ(dest.FrameRectsA, frame.FrameRectsA);
    EXPECT_EQ(dest.FrameRectsB, frame.FrameRectsB);
  }
}

TEST(TeskFrame, CopyAlphaToSurfaceAndToDIB) {
  TTeskFrame frame(nullptr);
  frame.Composite.SetSize(5, 3, 24);
  orvi::TDIBX mask;
  mask.SetSize(2, 2, 16);
  frame.CopyAlphaToSurface(mask);  // no plane: unchanged
  EXPECT_EQ(mask.GetBitCount(), 16);
  EXPECT_EQ(mask.GetWidth(), 2);
  orvi::TDIB dib;
  dib.SetSize(1, 1, 24);
  frame.CopyAlphaToDIB(dib);
  EXPECT_EQ(dib.GetBitCount(), 24);

  // From here on the frame has a plane, so the same two targets that were left alone above are now
  // resized and turned into 8-bit pictures.
  GivePlane(frame.Composite);
  frame.CopyAlphaToSurface(mask);
  frame.CopyAlphaToDIB(dib);
  EXPECT_EQ(mask.GetBitCount(), 8);
  EXPECT_EQ(dib.GetBitCount(), 8);
  // The picture ends up with the 24-bit channel masks even though its pixels are 8 bits deep.
  EXPECT_EQ(dib.GetRedMask(), 0xFF0000u);
  EXPECT_EQ(dib.GetGreenMask(), 0x00FF00u);
  EXPECT_EQ(dib.GetBlueMask(), 0x0000FFu);
  ASSERT_EQ(mask.GetWidth(), 5);
  ASSERT_EQ(dib.GetHeight(), 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(mask.GetPixel(x, y), frame.Composite.AlphaPlane()->GetPixel(x, y));
      EXPECT_EQ(dib.GetPixel(x, y), frame.Composite.AlphaPlane()->GetPixel(x, y));
    }
  }
}

// Records what a frame asks of its texture.
class TRecordingSink : public orvi::TTeskTextureSink {
 public:
  std::vector<std::string> Steps;
  orvi::TDIBInfo Info;
  bool HadAlpha = false;
  std::vector<std::uint8_t> Alpha;  // the plane's buffer, bottom row first
  std::int32_t ColorKey = 0;
  std::uint8_t Pixel = 0;

  // Keeps its own copy of what it needs, so the tests can look at it after CopyToTexture has
  // returned. A null alphaInfo means that the frame handed over no plane.
  void TexLoadFromMemory(const orvi::TDIBInfo& info, const std::uint8_t* bits,
                         const orvi::TDIBInfo* alphaInfo, const std::uint8_t* alphaBits,
                         std::int32_t colorKey) override {
    Steps.push_back("load");
    Info = info;
    HadAlpha = alphaInfo != nullptr;
    if (HadAlpha) {
      EXPECT_EQ(alphaInfo->BitCount, 8);
      EXPECT_EQ(alphaInfo->Width, info.Width);
      // WidthBytes is the stored row length, which can be longer than the width, so a reader of
      // Alpha must step by it and not by the pixel count.
      Alpha.assign(alphaBits, alphaBits + alphaInfo->WidthBytes * alphaInfo->Height);
    }
    EXPECT_NE(bits, nullptr);
    ColorKey = colorKey;
  }
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override {
    Steps.push_back("lock " + std::to_string(x) + " " + std::to_string(y));
    // Just one byte stands behind this pointer, so the code under test may touch no more than that
    // between Lock and Unlock.
    return &Pixel;
  }
  void Unlock() override { Steps.push_back("unlock"); }
};

TEST(TeskFrame, CopyToTextureSteps) {
  // The order counts as well as the content: the texture is loaded first and then locked and
  // unlocked once at its origin. All three cases expect it.
  const std::vector<std::string> steps = {"load", "lock 0 0", "unlock"};

  // 8 bits keyed at index 2, no plane: a plane from the key, 24 bits, no colour key.
  TTeskFrame keyed(nullptr);
  keyed.Composite.SetSize(4, 1, 8);
  for (int x = 0; x < 4; ++x) keyed.Composite.SetPixel(x, 0, static_cast<std::uint32_t>(x));
  keyed.TransColor = 2;
  TRecordingSink sink;
  keyed.CopyToTexture(sink);
  EXPECT_EQ(sink.Steps, steps);
  EXPECT_EQ(sink.Info.BitCount, 24);
  // The conversion happens in the frame's own composite, not in a copy, so the frame has changed
  // after the call.
  EXPECT_EQ(keyed.Composite.GetBitCount(), 24);
  // Transparency now travels in the plane alone. The index 2 would no longer identify the pixels
  // once they are 24-bit colours.
  EXPECT_EQ(sink.ColorKey, -1);
  ASSERT_TRUE(sink.HadAlpha);
  // There is a single row, so the first four bytes are its pixels; the comparison stops there to
  // leave out possible padding.
  EXPECT_EQ(std::vector<std::uint8_t>(sink.Alpha.begin(), sink.Alpha.begin() + 4),
            (std::vector<std::uint8_t>{255, 255, 0, 255}));

  // A plane of its own stays; 24 bits stay.
  TTeskFrame planed(nullptr);
  planed.Composite.SetSize(4, 1, 24);
  planed.Composite.CreateAlpha();
  // TransColor is still 0 in this new frame, but an existing plane takes precedence. A plane made
  // from the key could not contain a 9.
  planed.Composite.AlphaPlane()->SetPixel(0, 0, 9);
  TRecordingSink sink2;
  planed.CopyToTexture(sink2);
  EXPECT_EQ(sink2.Steps, steps);
  ASSERT_TRUE(sink2.HadAlpha);
  EXPECT_EQ(sink2.Alpha[0], 9);

  // No key and no plane: no alpha handed over.
  TTeskFrame plain(nullptr);
  plain.Composite.SetSize(4, 1, 32);
  // Needed to get a frame without a key, since a new one starts at 0. The 32-bit depth is kept, so
  // the change to 24 bits isn't applied to every frame.
  plain.TransColor = -1;
  TRecordingSink sink3;
  plain.CopyToTexture(sink3);
  EXPECT_EQ(sink3.Steps, steps);
  EXPECT_FALSE(sink3.HadAlpha);
  EXPECT_EQ(sink3.Info.BitCount, 32);
}

TEST(TeskPictureName, SuffixesGiveFlagsAndTheFileName) {
  struct TCase {
    const char* Key;
    const char* FileName;
    bool Mask;
    bool Trim;
  };
  // Each suffix found costs two bytes at the end: "bg.png?m?t" has ten bytes and loses four, which
  // leaves "bg.png" with both flags set.
  const TCase cases[] = {
      {"bg.png", "bg.png", false, false},
      {"bg.png?m", "bg.png", true, false},
      {"bg.png?t", "bg.png", false, true},
      {"bg.png?m?t", "bg.png", true, true},
      // The suffixes are looked for anywhere, and two bytes go from the end for each.
      {"a?mb.png", "a?mb.p", true, false},
      // Shift-JIS: "?" is never a trail byte, so a name's double-byte characters are safe.
      {"\x83\x65\x83\x58\x83\x67.bmp?m", "\x83\x65\x83\x58\x83\x67.bmp", true, false},
      {"", "", false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    const orvi::TTeskPictureName n = orvi::SplitPictureName(c.Key);
    EXPECT_EQ(n.FileName, c.FileName);
    EXPECT_EQ(n.Mask, c.Mask);
    EXPECT_EQ(n.Trim, c.Trim);
  }
}

std::vector<std::uint8_t> BmpBytes(const orvi::TDIB& picture) {
  orvi::TMemoryStream s;
  picture.SaveToStream(s);
  // Copies the bytes, because the stream and its memory end with this function.
  return std::vector<std::uint8_t>(s.Memory(), s.Memory() + s.GetSize());
}

void LoadBmpBytes(TTeskFrameList& list, const std::vector<std::uint8_t>& bytes) {
  orvi::TMemoryStream s;
  s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  // Writing leaves the position at the end of the data, so without the rewind the loader would
  // find nothing to read.
  s.SetPosition(0);
  list.LoadBmp(s);
}

TEST(TeskLoadBmp, ThirtyTwoBitsGiveAPlaneAndTwentyFourBitsNone) {
  orvi::TDIB p32;
  // The top byte carries the alpha value, x * 40 + y * 100. Its largest value is 2 * 40 + 100 =
  // 180, so it fits in eight bits and differs for all six pixels.
  p32.SetSize(3, 2, 32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      p32.SetPixel(x, y, (static_cast<std::uint32_t>(x * 40 + y * 100) << 24) | Pattern24(x, y, 4));
  TTeskFrameList list;
  // The two frames are there to be replaced: loading must leave exactly one frame, not add to the
  // list.
  list.AddFrame();
  list.AddFrame();
  LoadBmpBytes(list, BmpBytes(p32));
  ASSERT_EQ(list.Count(), 1);
  const TTeskFrame& f = list.GetFrame(0);
  // The 32-bit picture is split in two: the colour goes into a 24-bit composite and the top byte
  // into the alpha plane.
  EXPECT_EQ(f.Composite.GetBitCount(), 24);
  ASSERT_TRUE(f.HasAlpha());
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(f.Composite.GetPixel(x, y), Pattern24(x, y, 4));
      EXPECT_EQ(f.Composite.AlphaPlane()->GetPixel(x, y),
                static_cast<std::uint32_t>(x * 40 + y * 100));
    }
  }
  EXPECT_EQ(f.TransColor, 0);
  EXPECT_EQ(f.TransRGB, -1);

  orvi::TDIB p24;
  p24.SetSize(3, 2, 24);
  p24.SetPixel(1, 1, 0x345678);
  // Loads into the same list again, so a plane left over from the first picture would show. The
  // frame is fetched again below because the reference f belongs to the earlier load.
  LoadBmpBytes(list, BmpBytes(p24));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetFrame(0).Composite.GetBitCount(), 24);
  EXPECT_FALSE(list.GetFrame(0).HasAlpha());
  EXPECT_EQ(list.GetFrame(0).Composite.GetPixel(1, 1), 0x345678u);
}

TEST(TeskLoadBmp, DamagedFilesRaiseTheReadersErrorAndLeaveNoEarlierFrames) {
  orvi::TDIB p;
  p.SetSize(4, 4, 8);
  // Four 8-bit pixels fill a four-byte row exactly, so taking five bytes off the end cuts into the
  // pixel data and leaves the headers whole.
  const std::vector<std::uint8_t> good = BmpBytes(p);
  struct TCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Error;
  };
  const TCase cases[] = {
      {"empty", {}, orvi::kBmpNotBitmap},
      {"not a bitmap", {'P', 'N', 'G', 0, 0, 0}, orvi::kBmpNotBitmap},
      {"rows cut", std::vector<std::uint8_t>(good.begin(), good.end() - 5), orvi::kDamagedData},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTeskFrameList list;
    list.AddFrame();
    list.AddFrame();
    // A new list for each case, with two frames in it, lets the checks below tell old frames from
    // the one that loading adds.
    EXPECT_EQ(orvi::test::ErrorOf([&] { LoadBmpBytes(list, c.Bytes); }), c.Error);
    // After a failure the old frames are gone and one empty frame remains, so a caller that
    // catches the error can't count on the earlier pictures still being there.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.GetFrame(0).Composite.IsEmpty());
  }
}

}  // namespace

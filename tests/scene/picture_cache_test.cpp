// The picture cache: keys and sharing, the frames it makes from layered image files (written in
// the test by the layered image writer), the missing picture, the GPU path, dither and the
// status record, failed loads, and the cell and tiled draws against pixels worked out here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "core/vrfiles/archive.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"
#include "graphics/png.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/texture_sink.h"
#include "scene/qitemex/teskman.h"
#include "scene/scene_display.h"
#include "script/interp/archivefiles.h"
#include "script/params/vartable.h"
#include "script/project/project.h"
#include "support/error_of.h"
#include "support/scene_fixture.h"
#include "support/status_stand_ins.h"

namespace orvi::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

// A 24-bit pixel value from its colour bytes.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return b | g << 8 | r << 16;
}

// What one frame of a fixture holds.
struct TFrameSpec {
  std::int32_t Width = 6;
  std::int32_t Height = 4;
  std::int32_t Delay = 100;
  // A key: the pixel value of the transparent pixels, or -1.
  std::int32_t Key = -1;
  // Pixels (x, y) inside this rectangle are opaque; outside it they are the key, or alpha 0 with
  // an alpha plane.
  TRect Opaque = Rect(0, 0, 6, 4);
  bool AlphaPlane = false;
  std::uint32_t Seed = 1;
};

std::uint32_t PixelOf(const TFrameSpec& f, std::int32_t x, std::int32_t y) {
  return Rgb((f.Seed * 40 + static_cast<std::uint32_t>(x) * 30) & 0xFF,
             (static_cast<std::uint32_t>(y) * 50 + 7) & 0xFF, (f.Seed * 90 + 3) & 0xFF);
}

bool Inside(const TRect& r, std::int32_t x, std::int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// A layered image file of the frames, 24 bits, zlib planes.
TBytes TeskFile(const std::vector<TFrameSpec>& frames) {
  TTeskFrameList list;
  for (const TFrameSpec& spec : frames) {
    TTeskFrame& frame = list.AddFrame();
    frame.Delay = spec.Delay;
    TDIBSurface& c = frame.Composite;
    c.SetSize(spec.Width, spec.Height, 24);
    if (spec.AlphaPlane) c.CreateAlpha();
    for (std::int32_t y = 0; y < spec.Height; ++y) {
      for (std::int32_t x = 0; x < spec.Width; ++x) {
        const bool opaque = Inside(spec.Opaque, x, y);
        c.SetPixel(
            x, y,
            opaque || spec.Key < 0 ? PixelOf(spec, x, y) : static_cast<std::uint32_t>(spec.Key));
        if (spec.AlphaPlane) c.AlphaPlane()->SetPixel(x, y, opaque ? 255 : 0);
      }
    }
    frame.TransColor = spec.Key;
    if (spec.Key >= 0) {
      const auto k = static_cast<std::uint32_t>(spec.Key);
      frame.TransRGB =
          static_cast<std::int32_t>((k >> 16 & 0xFF) | (k & 0xFF00) | (k & 0xFF) << 16);
    }
  }
  TMemoryStream s;
  list.SaveToStream(s, 0, 70);
  TBytes bytes(static_cast<std::size_t>(s.GetSize()));
  s.SetPosition(0);
  s.Read(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

class TFakeDisplay : public TSceneDisplay {
 public:
  explicit TFakeDisplay(std::int32_t depth) : m_depth(depth) { SceneDisplay = this; }
  ~TFakeDisplay() override { SceneDisplay = nullptr; }
  TCustomDIBX* GetBackBuffer() override { return nullptr; }
  std::int32_t GetDepth() const override { return m_depth; }

 private:
  std::int32_t m_depth;
};

// A device surface that takes textures: notes each load and each release of device memory.
class TRecordingSink : public TDIBX, public TTeskTextureSink {
 public:
  struct TLoad {
    std::int32_t Width, Height, BitCount;
    bool Alpha;
    std::int32_t ColorKey;
    std::uint32_t FirstPixel;  // of the picture's bottom-up buffer
  };
  void TexLoadFromMemory(const TDIBInfo& info, const std::uint8_t* bits, const TDIBInfo* alphaInfo,
                         const std::uint8_t*, std::int32_t colorKey) override {
    Loads.push_back({info.Width, info.Height, info.BitCount, alphaInfo != nullptr, colorKey,
                     static_cast<std::uint32_t>(bits[0] | bits[1] << 8 | bits[2] << 16)});
  }
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override { return TDIBX::Lock(x, y); }
  void Unlock() override { TDIBX::Unlock(); }
  void FreeDeviceResources() override { ++Frees; }
  std::vector<TLoad> Loads;
  int Frees = 0;
};

class PictureCache : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedFiles = std::move(VrFileMan);
    m_savedSource = ArchiveFiles();
    m_savedProject = Project;
    ArchiveFiles() = nullptr;
    Project = nullptr;
    InitVrFiles();
    VrFileMan->AddArchive("");
  }
  void TearDown() override {
    GraphicsSettings.UseD3D = false;
    VrFileMan = std::move(m_savedFiles);
    ArchiveFiles() = m_savedSource;
    Project = m_savedProject;
  }

  void Put(const std::string& name, const TBytes& bytes) {
    TVrFileCollection& archive = VrFileMan->GetArchive(0);
    archive.DeleteEntry(name);
    TMemoryStream s;
    s.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    s.SetPosition(0);
    archive.AddMemoryEntry(name).Content->LoadFromStream(s);
  }
  void Drop(const std::string& name) { VrFileMan->GetArchive(0).DeleteEntry(name); }

  TTeskCollection Cache;
  int A = 0, B = 0, C = 0;  // three owners

 private:
  std::unique_ptr<TVrFileManager> m_savedFiles;
  TArchiveFileSource* m_savedSource = nullptr;
  TProject* m_savedProject = nullptr;
};

TEST_F(PictureCache, KeysShareOneItemPerKeyAndTheLastReleaseFreesIt) {
  Put("p.tsk", TeskFile({{}}));
  TTeskItem& plain = Cache.Acquire(&A, "p.tsk", false, false);
  EXPECT_EQ(plain.Name(), "p.tsk");
  EXPECT_EQ(Cache.DecodeCount(), 1);
  // The same key (in any letter case) from another owner shares the item; a second Acquire by
  // the same owner adds it once.
  EXPECT_EQ(&Cache.Acquire(&B, "P.TSK", false, false), &plain);
  EXPECT_EQ(&Cache.Acquire(&B, "p.tsk", false, false), &plain);
  EXPECT_EQ(plain.Users, (std::vector<TTeskUser>{&A, &B}));
  EXPECT_EQ(Cache.DecodeCount(), 1);

  // Each suffix is a key of its own, with surfaces of its own.
  TTeskItem& masked = Cache.Acquire(&A, "p.tsk", true, false);
  TTeskItem& trimmed = Cache.Acquire(&A, "p.tsk", false, true);
  TTeskItem& both = Cache.Acquire(&A, "p.tsk", true, true);
  EXPECT_EQ(masked.Name(), "p.tsk?m");
  EXPECT_EQ(trimmed.Name(), "p.tsk?t");
  EXPECT_EQ(both.Name(), "p.tsk?m?t");
  EXPECT_EQ(Cache.Count(), 4);
  EXPECT_EQ(Cache.DecodeCount(), 4);
  const std::vector<TTeskItem*> items{&plain, &masked, &trimmed, &both};
  for (std::size_t i = 0; i < items.size(); ++i) {
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      EXPECT_NE(items[i], items[j]);
      EXPECT_NE(items[i]->Frame(0).Surface.get(), items[j]->Frame(0).Surface.get());
    }
  }
  EXPECT_EQ(plain.Frame(0).Mask, nullptr);  // no alpha plane and no mask asked for
  ASSERT_NE(masked.Frame(0).Mask, nullptr);
  EXPECT_EQ(masked.Frame(0).Mask->GetWidth(), 6);

  // Unload leaves everything in place: the next Acquire decodes nothing.
  Cache.Unload("p.tsk");
  EXPECT_EQ(Cache.Count(), 4);
  EXPECT_EQ(&Cache.Acquire(&C, "p.tsk", false, false), &plain);
  EXPECT_EQ(Cache.DecodeCount(), 4);

  // A release by an owner that is not a user does nothing; the last user's frees the item.
  int stranger = 0;
  plain.Release(&stranger);
  EXPECT_EQ(plain.Users.size(), 3u);
  plain.Release(&A);
  plain.Release(&C);
  EXPECT_EQ(Cache.Count(), 4);
  EXPECT_EQ(plain.Users, (std::vector<TTeskUser>{&B}));
  plain.Release(&B);  // frees it
  EXPECT_EQ(Cache.Count(), 3);
  EXPECT_EQ(Cache.Find("p.tsk"), nullptr);
  EXPECT_NE(Cache.Find("p.tsk?m"), nullptr);
  TTeskItem& again = Cache.Acquire(&A, "p.tsk", false, false);
  EXPECT_EQ(Cache.DecodeCount(), 5);
  EXPECT_EQ(again.Users, (std::vector<TTeskUser>{&A}));
}

TEST_F(PictureCache, FramesTakeDelaysSizesPixelsAndKeys) {
  TFakeDisplay display(16);
  const TFrameSpec keyed{8,     5, 0, static_cast<std::int32_t>(Rgb(1, 2, 3)), Rect(2, 1, 5, 4),
                         false, 1};
  const TFrameSpec unkeyed{8, 5, 40, -1, Rect(0, 0, 8, 5), false, 2};
  const TFrameSpec plane{3, 7, 250, -1, Rect(1, 1, 2, 3), true, 3};
  Put("anim.tsk", TeskFile({keyed, unkeyed, plane}));
  TTeskItem& item = Cache.Acquire(&A, "anim.tsk", false, false);
  ASSERT_EQ(item.FrameCount(), 3);
  EXPECT_EQ(item.Width, 8);  // frame 0's
  EXPECT_EQ(item.Height, 5);
  EXPECT_EQ(item.TotalDelay, 1 + 40 + 250);  // the stored 0 counts as 1
  const std::vector<std::int32_t> delays{1, 40, 250};
  const std::vector<std::int32_t> keys{keyed.Key, -1, -1};
  const std::vector<TFrameSpec> specs{keyed, unkeyed, plane};
  for (std::int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TTeskItemFrame& frame = item.Frame(i);
    EXPECT_EQ(frame.Delay, delays[i]);
    EXPECT_EQ(frame.TransColor, keys[i]);
    EXPECT_EQ(frame.OffsetX, 0);
    EXPECT_EQ(frame.OffsetY, 0);
    const TCustomDIBX& s = *frame.Surface;
    EXPECT_EQ(s.GetBitCount(), 16);  // the display's depth
    ASSERT_EQ(s.GetWidth(), specs[i].Width);
    ASSERT_EQ(s.GetHeight(), specs[i].Height);
    // The surface's key is the 5-6-5 pixel of the frame's key colour; -1 stays -1.
    EXPECT_EQ(s.TransColor, i == 0 ? static_cast<std::int32_t>(s.ColorToPixel(0x030201)) : -1);
    // Every pixel is its colour at 5-6-5.
    for (std::int32_t y = 0; y < s.GetHeight(); ++y) {
      for (std::int32_t x = 0; x < s.GetWidth(); ++x) {
        const std::uint32_t c = Inside(specs[i].Opaque, x, y) || specs[i].Key < 0
                                    ? PixelOf(specs[i], x, y)
                                    : static_cast<std::uint32_t>(specs[i].Key);
        const std::uint32_t want = (c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F);
        ASSERT_EQ(s.GetPixel(x, y), want) << x << ", " << y;
      }
    }
    // Only the frame with an alpha plane has a mask, holding the plane.
    ASSERT_EQ(frame.Mask != nullptr, i == 2);
    if (i == 2) {
      for (std::int32_t y = 0; y < 7; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
          EXPECT_EQ(frame.Mask->GetPixel(x, y), Inside(plane.Opaque, x, y) ? 255u : 0u);
        }
      }
    }
  }
}

TEST_F(PictureCache, TrimmedOffsetsAreTheRectangleTrimKeeps) {
  const TFrameSpec keyed{9,     6, 10, static_cast<std::int32_t>(Rgb(9, 9, 9)), Rect(3, 2, 7, 5),
                         false, 4};
  const TFrameSpec plane{5, 8, 10, -1, Rect(1, 4, 4, 7), true, 5};
  const TFrameSpec opaque{4, 4, 10, -1, Rect(0, 0, 4, 4), false, 6};
  const TBytes file = TeskFile({keyed, plane, opaque});
  Put("t.tsk", file);
  // The oracle: the same file decoded here, each frame trimmed.
  TTeskFrameList list;
  TMemoryStream s;
  s.Write(file.data(), static_cast<std::int64_t>(file.size()));
  s.SetPosition(0);
  list.LoadFromStream(s, TTeskLoadOptions{});
  ASSERT_EQ(list.Count(), 3);
  for (const bool withMask : {false, true}) {
    SCOPED_TRACE(withMask ? "with a mask" : "without a mask");
    TTeskItem& item = Cache.Acquire(&A, "t.tsk", withMask, true);
    ASSERT_EQ(item.FrameCount(), 3);
    EXPECT_EQ(item.Width, 9);  // before trimming
    EXPECT_EQ(item.Height, 6);
    for (std::int32_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      TTeskFrameList own;
      TMemoryStream again;
      again.Write(file.data(), static_cast<std::int64_t>(file.size()));
      again.SetPosition(0);
      own.LoadFromStream(again, TTeskLoadOptions{});
      if (withMask) own.TransColorToAlpha(TTeskFrame::lyDrop);
      const TRect kept = own.GetFrame(i).Trim();
      const TTeskItemFrame& frame = item.Frame(i);
      EXPECT_EQ(frame.OffsetX, kept.Left);
      EXPECT_EQ(frame.OffsetY, kept.Top);
      EXPECT_EQ(frame.Surface->GetWidth(), kept.Right - kept.Left);
      EXPECT_EQ(frame.Surface->GetHeight(), kept.Bottom - kept.Top);
    }
    // The rectangles themselves, as the pictures were drawn.
    EXPECT_EQ(item.Frame(0).OffsetX, 3);
    EXPECT_EQ(item.Frame(0).OffsetY, 2);
    EXPECT_EQ(item.Frame(1).OffsetX, 1);
    EXPECT_EQ(item.Frame(1).OffsetY, 4);
    EXPECT_EQ(item.Frame(2).OffsetX, 0);
    EXPECT_EQ(item.Frame(2).Surface->GetWidth(), 4);
  }
}

TEST_F(PictureCache, AMissingFileGivesOneInvisibleFrame) {
  for (const bool withMask : {false, true}) {
    SCOPED_TRACE(withMask);
    TTeskItem& item = Cache.Acquire(&A, "none.tsk", withMask, false);
    EXPECT_EQ(Cache.DecodeCount(), 0);
    ASSERT_EQ(item.FrameCount(), 1);
    EXPECT_EQ(item.Width, 0);
    EXPECT_EQ(item.Height, 0);
    EXPECT_EQ(item.TotalDelay, 0);
    const TTeskItemFrame& frame = item.Frame(0);
    EXPECT_EQ(frame.Delay, 0);
    EXPECT_EQ(frame.TransColor, 0);
    ASSERT_EQ(frame.Surface->GetWidth(), 8);
    ASSERT_EQ(frame.Surface->GetHeight(), 8);
    EXPECT_EQ(frame.Surface->GetBitCount(), 32);
    EXPECT_EQ(frame.Surface->TransColor, 0);
    EXPECT_EQ(frame.Mask != nullptr, withMask);
    for (std::int32_t y = 0; y < 8; ++y) {
      for (std::int32_t x = 0; x < 8; ++x) ASSERT_EQ(frame.Surface->GetPixel(x, y), 0u);
    }
    TDIBX target;
    target.SetSize(10, 10, 32);
    target.Fill(0x123456);
    for (std::int32_t alpha : {128, 255, 300}) {
      frame.DrawCell(target, 1, 1, Rect(0, 0, 8, 8), false, false, alpha);
      frame.DrawTiled(target, Rect(0, 0, 10, 10), Rect(0, 0, 8, 8), 3, 3, false, false, alpha);
    }
    for (std::int32_t y = 0; y < 10; ++y) {
      for (std::int32_t x = 0; x < 10; ++x) ASSERT_EQ(target.GetPixel(x, y), 0x123456u);
    }
    item.Release(&A);
  }
}

TEST_F(PictureCache, OnTheGpuEveryFrameGoesToItsTexture) {
  GraphicsSettings.UseD3D = true;
  std::vector<TRecordingSink*> made;
  Cache.SurfaceMaker = [&made] {
    auto s = std::make_unique<TRecordingSink>();
    made.push_back(s.get());
    return s;
  };
  const TFrameSpec keyed{4,     3, 10, static_cast<std::int32_t>(Rgb(5, 6, 7)), Rect(1, 1, 3, 2),
                         false, 7};
  const TFrameSpec plain{2, 5, 10, -1, Rect(0, 0, 2, 5), false, 8};
  const TFrameSpec plane{3, 3, 10, -1, Rect(0, 0, 1, 1), true, 9};
  Put("g.tsk", TeskFile({keyed, plain, plane}));
  TTeskItem& item = Cache.Acquire(&A, "g.tsk", false, false);
  ASSERT_EQ(item.FrameCount(), 3);
  ASSERT_EQ(made.size(), 3u);
  const std::vector<TFrameSpec> specs{keyed, plain, plane};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(item.Frame(static_cast<std::int32_t>(i)).Surface.get(), made[i]);
    ASSERT_EQ(made[i]->Loads.size(), 1u);
    const TRecordingSink::TLoad& load = made[i]->Loads[0];
    EXPECT_EQ(load.Width, specs[i].Width);
    EXPECT_EQ(load.Height, specs[i].Height);
    EXPECT_EQ(load.ColorKey, -1);
    // A keyed frame gets its alpha from the key; an opaque one has none.
    EXPECT_EQ(load.Alpha, i != 1);
    // The texture's picture, not the surface, holds the pixels: the surface stays 1 x 1.
    EXPECT_EQ(made[i]->GetWidth(), 1);
    // The bottom-up buffer starts with the bottom row's first pixel.
    EXPECT_EQ(load.FirstPixel, specs[i].Key >= 0 && !Inside(specs[i].Opaque, 0, specs[i].Height - 1)
                                   ? static_cast<std::uint32_t>(specs[i].Key)
                                   : PixelOf(specs[i], 0, specs[i].Height - 1));
  }
  // A device loss frees each surface's device memory; the restore makes new surfaces and loads
  // them again.
  Cache.ReleaseSurfaces();
  for (TRecordingSink* s : made) EXPECT_EQ(s->Frees, 1);
  Cache.RestoreSurfaces();
  ASSERT_EQ(made.size(), 6u);
  for (std::size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(item.Frame(static_cast<std::int32_t>(i - 3)).Surface.get(), made[i]);
    EXPECT_EQ(made[i]->Loads.size(), 1u);
  }
}

TEST_F(PictureCache, DitherReloadsAllButKeyedFramesWithoutAlpha) {
  const TFrameSpec keyed{4,     3, 10, static_cast<std::int32_t>(Rgb(5, 6, 7)), Rect(1, 1, 3, 2),
                         false, 7};
  const TFrameSpec plain{4, 3, 10, -1, Rect(0, 0, 4, 3), false, 8};
  const TFrameSpec plane{4, 3, 10, -1, Rect(0, 0, 2, 2), true, 9};
  Put("d.tsk", TeskFile({keyed, plain, plane}));
  Put("k.tsk", TeskFile({keyed}));
  TTeskItem& anim = Cache.Acquire(&A, "d.tsk", false, false);
  TTeskItem& masked = Cache.Acquire(&A, "k.tsk", true, false);  // the mask key gives it alpha
  const std::int64_t decodes = Cache.DecodeCount();
  const auto mark = [&] {
    for (TTeskItem* item : {&anim, &masked}) {
      for (std::int32_t i = 0; i < item->FrameCount(); ++i) {
        item->Frame(i).Surface->SetPixel(0, 0, 0xABCDEF);
      }
    }
  };
  mark();
  Cache.SetDither(false);  // unchanged: nothing reloads
  EXPECT_EQ(Cache.DecodeCount(), decodes);
  Cache.SetDither(true);
  EXPECT_TRUE(Cache.GetDither());
  EXPECT_EQ(Cache.DecodeCount(), decodes + 2);
  EXPECT_EQ(anim.Frame(0).Surface->GetPixel(0, 0), 0xABCDEFu);  // keyed, no alpha: untouched
  EXPECT_EQ(anim.Frame(1).Surface->GetPixel(0, 0), PixelOf(plain, 0, 0));
  EXPECT_EQ(anim.Frame(2).Surface->GetPixel(0, 0), PixelOf(plane, 0, 0));
  EXPECT_EQ(masked.Frame(0).Surface->GetPixel(0, 0), static_cast<std::uint32_t>(keyed.Key));
  mark();
  Cache.SetDither(false);
  EXPECT_EQ(Cache.DecodeCount(), decodes + 4);
  EXPECT_EQ(anim.Frame(0).Surface->GetPixel(0, 0), 0xABCDEFu);
  EXPECT_EQ(anim.Frame(1).Surface->GetPixel(0, 0), PixelOf(plain, 0, 0));
}

// The scene root's "@CGDither" and its surface release and restore reach the installed cache.
TEST_F(PictureCache, TheSceneRootReachesTheCache) {
  std::vector<TRecordingSink*> made;
  Cache.SurfaceMaker = [&made] {
    auto s = std::make_unique<TRecordingSink>();
    made.push_back(s.get());
    return s;
  };
  Put("p.tsk", TeskFile({{}}));
  TTeskItem& item = Cache.Acquire(&A, "p.tsk", false, false);
  TTestScene scene(40, 30);
  TTeskCollection* savedCache = TeskMan;
  TSceneLink* savedBases = Bases;
  TeskMan = &Cache;
  Bases = &scene;
  scene.SetCGDither(true);
  EXPECT_TRUE(Cache.GetDither());
  EXPECT_TRUE(scene.GetCGDither());
  EXPECT_EQ(Cache.DecodeCount(), 2);
  scene.ReleaseSurfaces();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->Frees, 1);
  scene.RestoreSurfaces();
  EXPECT_EQ(Cache.DecodeCount(), 3);
  ASSERT_EQ(made.size(), 2u);  // remade
  EXPECT_EQ(item.Frame(0).Surface.get(), made[1]);
  Bases = savedBases;
  TeskMan = savedCache;
}

TEST_F(PictureCache, ReloadFollowsTheFileAsItIsNow) {
  const TFrameSpec one{4, 3, 10, -1, Rect(0, 0, 4, 3), false, 1};
  const TFrameSpec two{4, 3, 20, -1, Rect(0, 0, 4, 3), false, 2};
  const TFrameSpec three{4, 3, 30, -1, Rect(0, 0, 4, 3), false, 3};
  Put("r.tsk", TeskFile({one, two}));
  TTeskItem& item = Cache.Acquire(&A, "r.tsk", false, false);
  ASSERT_EQ(item.FrameCount(), 2);
  // More frames now: the first two are updated, the third is left out.
  Put("r.tsk", TeskFile({two, three, one}));
  Cache.RestoreSurfaces();
  ASSERT_EQ(item.FrameCount(), 2);
  EXPECT_EQ(item.Frame(0).Surface->GetPixel(1, 1), PixelOf(two, 1, 1));
  EXPECT_EQ(item.Frame(1).Surface->GetPixel(1, 1), PixelOf(three, 1, 1));
  EXPECT_EQ(item.Frame(1).Delay, 20);  // delays stay
  EXPECT_EQ(item.TotalDelay, 30);
  // Fewer frames: the first is updated, the second kept.
  Put("r.tsk", TeskFile({one}));
  Cache.RestoreSurfaces();
  EXPECT_EQ(item.Frame(0).Surface->GetPixel(1, 1), PixelOf(one, 1, 1));
  EXPECT_EQ(item.Frame(1).Surface->GetPixel(1, 1), PixelOf(three, 1, 1));
  // A file that has gone changes nothing and decodes nothing.
  Drop("r.tsk");
  const std::int64_t decodes = Cache.DecodeCount();
  TCustomDIBX* surface = item.Frame(0).Surface.get();
  Cache.RestoreSurfaces();
  EXPECT_EQ(Cache.DecodeCount(), decodes);
  EXPECT_EQ(item.Frame(0).Surface.get(), surface);
  // A damaged file raises and leaves the frames as they were.
  TBytes damaged = TeskFile({two});
  damaged.resize(damaged.size() / 2);
  Put("r.tsk", damaged);
  EXPECT_FALSE(ErrorOf([&] { Cache.RestoreSurfaces(); }).empty());
  EXPECT_EQ(item.Frame(0).Surface.get(), surface);
  EXPECT_EQ(item.Frame(0).Surface->GetPixel(1, 1), PixelOf(one, 1, 1));
}

TEST_F(PictureCache, StatusRecordHoldsTheDitherByte) {
  // Below version 101 the record has no byte: the flag and the stream stay as they were.
  for (const std::int32_t version : {99, 100, 101}) {
    SCOPED_TRACE(version);
    TTeskCollection cache;
    TMemoryStream s;
    const std::uint8_t one = 1;
    s.Write(&one, 1);
    s.SetPosition(0);
    cache.LoadFromStream(s, version);
    EXPECT_EQ(cache.GetDither(), version > 100);
    EXPECT_EQ(s.GetPosition(), version > 100 ? 1 : 0);
  }
  // Loading stores the flag without reloading.
  Put("p.tsk", TeskFile({{}}));
  Cache.Acquire(&A, "p.tsk", false, false);
  TMemoryStream s;
  const std::uint8_t one = 1;
  s.Write(&one, 1);
  s.SetPosition(0);
  Cache.LoadFromStream(s, 200);
  EXPECT_TRUE(Cache.GetDither());
  EXPECT_EQ(Cache.DecodeCount(), 1);

  // The project's status entry writes the byte through TeskMan and reads it back.
  TMemoryReadMarks marks;
  auto savedParams = std::move(ParamMan);
  ParamMan = std::make_unique<TParamCollection>();
  TTeskCollection* savedCache = TeskMan;
  TTeskCollection written;
  written.SetDither(true);
  TeskMan = &written;
  TMemoryStream entry;
  ASSERT_TRUE(WriteStatusEntry(entry));
  TTeskCollection read;
  TeskMan = &read;
  entry.SetPosition(0);
  EXPECT_GT(ReadStatusEntry(entry), 100);
  EXPECT_TRUE(read.GetDither());
  TeskMan = savedCache;
  ParamMan = std::move(savedParams);
}

TEST_F(PictureCache, AnUnreadableFileRaisesAndLeavesNoItem) {
  TMemoryStream png;
  WritePng(png, 2, 2, TBytes(16, 0x80));
  TBytes pngBytes(static_cast<std::size_t>(png.GetSize()));
  png.SetPosition(0);
  png.Read(pngBytes.data(), static_cast<std::int64_t>(pngBytes.size()));
  TBytes damaged = TeskFile({{}, {}});
  damaged.resize(damaged.size() - 20);
  for (const TBytes* bytes : {&pngBytes, &damaged}) {
    SCOPED_TRACE(bytes == &damaged ? "damaged" : "a PNG");
    // The reader's own error, as it raises it over the same bytes.
    TTeskFrameList oracle;
    TMemoryStream s;
    s.Write(bytes->data(), static_cast<std::int64_t>(bytes->size()));
    s.SetPosition(0);
    const std::string readerError = ErrorOf([&] { oracle.LoadFromStream(s, TTeskLoadOptions{}); });
    ASSERT_FALSE(readerError.empty());
    Put("x.tsk", *bytes);
    for (const bool withMask : {false, true}) {
      EXPECT_EQ(ErrorOf([&] { Cache.Acquire(&A, "x.tsk", withMask, true); }), readerError);
      EXPECT_EQ(Cache.Count(), 0);
    }
    // The next Acquire tries again, and a good file now loads.
    const std::int64_t decodes = Cache.DecodeCount();
    Put("x.tsk", TeskFile({{}}));
    TTeskItem& item = Cache.Acquire(&A, "x.tsk", false, true);
    EXPECT_EQ(Cache.DecodeCount(), decodes + 1);
    EXPECT_EQ(item.Users, (std::vector<TTeskUser>{&A}));
    item.Release(&A);
    EXPECT_EQ(Cache.Count(), 0);
  }
}

// ---- Draws.

// Per channel, as the blends are defined: weight w of the source over the destination, and the
// destination plus the source at level l / 256, saturating. The fourth byte becomes 0.
std::uint32_t Blend(std::uint32_t s, std::uint32_t d, std::uint32_t w) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= ((w * (s >> shift & 0xFF) + (255 - w) * (d >> shift & 0xFF)) >> 8) << shift;
  }
  return out;
}
std::uint32_t Add(std::uint32_t s, std::uint32_t d, std::uint32_t l) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    out |= std::min<std::uint32_t>(255, (d >> shift & 0xFF) + ((s >> shift & 0xFF) * l >> 8))
           << shift;
  }
  return out;
}

// A frame of 4 x 2 pixels with a key and, optionally, a mask of 255, 128 and 0.
std::unique_ptr<TTeskItemFrame> CellFrame(bool withMask) {
  auto surface = std::make_unique<TDIBX>();
  surface->SetSize(4, 2, 32);
  const std::uint32_t pixels[2][4] = {{0x204060, 0x80A0C0, 0x777777, 0x102030},
                                      {0xFFFFFF, 0x000000, 0x777777, 0x405060}};
  for (std::int32_t y = 0; y < 2; ++y) {
    for (std::int32_t x = 0; x < 4; ++x) surface->SetPixel(x, y, pixels[y][x]);
  }
  surface->TransColor = 0x777777;
  auto frame = std::make_unique<TTeskItemFrame>(std::move(surface));
  if (withMask) {
    frame->EnsureMask();
    frame->Mask->SetSize(4, 2, 8);
    const std::uint32_t cover[2][4] = {{255, 128, 0, 255}, {128, 255, 255, 0}};
    for (std::int32_t y = 0; y < 2; ++y) {
      for (std::int32_t x = 0; x < 4; ++x) frame->Mask->SetPixel(x, y, cover[y][x]);
    }
  }
  return frame;
}

TEST(PictureCacheDraw, CellsAtEachAlphaWithAndWithoutAMask) {
  const bool savedMmx = MMXAvailable;
  MMXAvailable = false;  // the generic routines, whose arithmetic is written out above
  constexpr std::uint32_t kBack = 0x506070;
  for (const bool withMask : {false, true}) {
    const auto frame = CellFrame(withMask);
    for (const std::int32_t alpha : {128, 255, 300}) {
      SCOPED_TRACE((withMask ? "mask, alpha " : "no mask, alpha ") + std::to_string(alpha));
      TDIBX target;
      target.SetSize(6, 4, 32);
      target.Fill(kBack);
      frame->DrawCell(target, 1, 1, Rect(0, 0, 4, 2), false, false, alpha);
      for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 6; ++x) {
          std::uint32_t want = kBack;
          if (x >= 1 && x < 5 && y >= 1 && y < 3) {
            const std::uint32_t s = frame->Surface->GetPixel(x - 1, y - 1);
            if (withMask) {
              const std::uint32_t m = frame->Mask->GetPixel(x - 1, y - 1);
              if (m != 0) {
                if (alpha == 255) {
                  want = m == 255 ? s : Blend(s, kBack, m);
                } else if (alpha == 128) {
                  want = Blend(s, kBack, m * 128 >> 8);
                } else {
                  want = Add(s, kBack, m * 44 >> 8);
                }
              }
            } else if (s != 0x777777) {  // the key is skipped
              want = alpha == 255 ? s : alpha == 128 ? Blend(s, kBack, 128) : Add(s, kBack, 44);
            }
          }
          EXPECT_EQ(target.GetPixel(x, y), want) << x << ", " << y;
        }
      }
    }
    // Alpha 0 draws nothing.
    TDIBX target;
    target.SetSize(6, 4, 32);
    target.Fill(kBack);
    frame->DrawCell(target, 1, 1, Rect(0, 0, 4, 2), false, false, 0);
    EXPECT_EQ(target.GetPixel(1, 1), kBack);
  }
  MMXAvailable = savedMmx;
}

// The tiling written naively: every destination pixel, counted from the edge the cells start
// at, shows the source pixel (offset + position) mod the cell size, wrapped into the cell.
void NaiveTile(TDIBX& target, const TCustomDIBX& source, const TRect& dest, const TRect& src,
               std::int64_t ox, std::int64_t oy, bool mirrorH, bool flipV) {
  const std::int64_t cw = std::int64_t{src.Right} - src.Left;
  const std::int64_t ch = std::int64_t{src.Bottom} - src.Top;
  if (cw <= 0 || ch <= 0) return;
  for (std::int32_t y = 0; y < target.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < target.GetWidth(); ++x) {
      if (x < dest.Left || x >= dest.Right || y < dest.Top || y >= dest.Bottom) continue;
      const std::int64_t u =
          mirrorH ? std::int64_t{dest.Right} - 1 - x : x - std::int64_t{dest.Left};
      const std::int64_t v = flipV ? std::int64_t{dest.Bottom} - 1 - y : y - std::int64_t{dest.Top};
      std::int64_t sx = (u + ox) % cw, sy = (v + oy) % ch;
      if (sx < 0) sx += cw;
      if (sy < 0) sy += ch;
      const std::int64_t px = src.Left + sx, py = src.Top + sy;
      if (px < 0 || py < 0 || px >= source.GetWidth() || py >= source.GetHeight()) continue;
      target.SetPixel(
          x, y, source.GetPixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)));
    }
  }
}

TEST(PictureCacheDraw, TiledAgreesWithANaiveTiler) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct TCase {
    const char* Name;
    TRect Dest, Src;
    std::int32_t OffsetX, OffsetY;
  };
  const TCase cases[] = {
      {"whole cells", Rect(0, 0, 24, 16), Rect(0, 0, 4, 4), 0, 0},
      {"part cells and offsets", Rect(2, 1, 21, 14), Rect(1, 1, 6, 4), 2, 1},
      {"offsets past the cell", Rect(0, 0, 23, 15), Rect(1, 0, 6, 3), 17, 8},
      {"negative offsets", Rect(1, 2, 22, 15), Rect(2, 1, 7, 5), -3, -7},
      {"most negative offsets", Rect(0, 0, 24, 16), Rect(0, 0, 3, 5), kMin, kMin},
      {"largest offsets", Rect(0, 0, 24, 16), Rect(0, 0, 3, 5), kMax, kMax},
      {"destination smaller than a cell", Rect(5, 6, 7, 9), Rect(0, 0, 7, 5), 1, 2},
      {"destination past the target", Rect(-9, -5, 30, 40), Rect(1, 1, 5, 4), -1, 2},
      {"huge destination", Rect(kMin, kMin, kMax, kMax), Rect(0, 0, 3, 2), 5, -5},
      {"empty cell", Rect(0, 0, 24, 16), Rect(2, 2, 2, 5), 0, 0},
      {"inverted cell", Rect(0, 0, 24, 16), Rect(5, 0, 2, 4), 0, 0},
      {"empty destination", Rect(4, 4, 4, 12), Rect(0, 0, 3, 3), 0, 0},
      {"inverted destination", Rect(10, 10, 3, 3), Rect(0, 0, 3, 3), 0, 0},
  };
  TDIBX cells;
  cells.SetSize(8, 6, 32);
  for (std::int32_t y = 0; y < 6; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) {
      cells.SetPixel(x, y, 0x10000u * static_cast<std::uint32_t>(x + 1) + 0x100u * (y + 1) + 7);
    }
  }
  auto surface = std::make_unique<TDIBX>();
  surface->SetSize(8, 6, 32);
  surface->DrawAll(cells);
  const TTeskItemFrame frame(std::move(surface));
  for (const TCase& c : cases) {
    for (const bool mirrorH : {false, true}) {
      for (const bool flipV : {false, true}) {
        SCOPED_TRACE(std::string(c.Name) + (mirrorH ? ", mirrored" : "") +
                     (flipV ? ", flipped" : ""));
        TDIBX got, want;
        for (TDIBX* t : {&got, &want}) {
          t->SetSize(24, 16, 32);
          t->Fill(0x00FF00);
        }
        frame.DrawTiled(got, c.Dest, c.Src, c.OffsetX, c.OffsetY, mirrorH, flipV, 255);
        NaiveTile(want, cells, c.Dest, c.Src, c.OffsetX, c.OffsetY, mirrorH, flipV);
        for (std::int32_t y = 0; y < 16; ++y) {
          for (std::int32_t x = 0; x < 24; ++x) {
            ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << x << ", " << y;
          }
        }
      }
    }
  }
  // A clip rectangle limits the tiling as it limits every draw.
  TDIBX got, want;
  for (TDIBX* t : {&got, &want}) {
    t->SetSize(24, 16, 32);
    t->Fill(0);
  }
  got.ClipRect = Rect(3, 2, 11, 9);
  frame.DrawTiled(got, Rect(0, 0, 24, 16), Rect(1, 1, 6, 4), -2, 3, true, false, 255);
  NaiveTile(want, cells, Rect(0, 0, 24, 16), Rect(1, 1, 6, 4), -2, 3, true, false);
  for (std::int32_t y = 0; y < 16; ++y) {
    for (std::int32_t x = 0; x < 24; ++x) {
      const bool inClip = x >= 3 && x < 11 && y >= 2 && y < 9;
      ASSERT_EQ(got.GetPixel(x, y), inClip ? want.GetPixel(x, y) : 0u) << x << ", " << y;
    }
  }
}

}  // namespace
}  // namespace orvi::test

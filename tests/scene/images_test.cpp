// The still and animated pictures: the frame timing over a fake clock of 30 ms frames in the
// headless scene harness, the end of play (loop, removal, the play-end event and how often it is
// queued), the brightness tint against pixels worked out here, the sources by extension, the save
// record, the still picture of films, and the frame list's own advance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"
#include "host/hostglobals.h"
#include "scene/picturecache_link.h"
#include "scene/qitemex/images.h"
#include "scene/qitemex/teskman.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvimotion.h"
#include "scene/qitems/scenekinds.h"
#include "script/params/parser.h"
#include "support/error_of.h"
#include "support/expr_writer.h"
#include "support/recording_dibx.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace orvi::test {
namespace {

constexpr std::int32_t kFrameMs = 30;
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A 32-bit pixel value from its colour bytes.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return b | g << 8 | r << 16;
}

// What one frame of a fixture holds: 4 x 3 pixels of channel values spread from 0 to 250, so
// that a tint of 64 saturates some channels and not others.
struct TFrameSpec {
  std::int32_t Delay = 100;
  std::int32_t Key = -1;  // a pixel value of the keyed pixels, or -1
  std::uint32_t Seed = 0;
};
constexpr std::int32_t kW = 4;
constexpr std::int32_t kH = 3;

std::uint32_t PixelOf(const TFrameSpec& f, std::int32_t x, std::int32_t y) {
  return Rgb((f.Seed * 20 + static_cast<std::uint32_t>(x) * 70) % 251,
             (static_cast<std::uint32_t>(y) * 100 + 30) % 251, 250 - f.Seed * 10);
}
// The keyed pixels of a keyed frame: the left column.
bool Keyed(const TFrameSpec& f, std::int32_t x) {
  return f.Key >= 0 && x == 0;
}

// A layered image file of the frames, 24 bits, written through the layered image list's writer.
TBytes TeskFile(const std::vector<TFrameSpec>& frames) {
  TTeskFrameList list;
  for (const TFrameSpec& spec : frames) {
    TTeskFrame& frame = list.AddFrame();
    frame.Delay = spec.Delay;
    TDIBSurface& c = frame.Composite;
    c.SetSize(kW, kH, 24);
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        c.SetPixel(x, y,
                   Keyed(spec, x) ? static_cast<std::uint32_t>(spec.Key) : PixelOf(spec, x, y));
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
  return Contents(s);
}

std::vector<TFrameSpec> Delays(const std::vector<std::int32_t>& delays) {
  std::vector<TFrameSpec> frames;
  for (std::size_t i = 0; i < delays.size(); ++i) {
    frames.push_back({delays[i], -1, static_cast<std::uint32_t>(i)});
  }
  return frames;
}

// An expression whose result is the number.
void SetWait(TOrviCustomImages& image, std::int32_t value) {
  TMemoryStream s = TExprWriter().Op(ocTo, "____arg", {TExprOperand::I(value)}).Stream();
  image.WaitExpression().LoadFromStream(s);
}

// A control whose children draw into a surface of the test's choosing.
class TTargetParent : public TTestControl {
 public:
  TCustomDIBX* GetTargetSurface() const override { return Target; }
  TCustomDIBX* Target = nullptr;
};

// The headless scene with a picture cache over the harness's game folder.
class ImagesFixture : public ::testing::Test {
 public:
  void SetUp() override {
    m_savedCache = TeskMan;
    TeskMan = &Cache;
    SetMotionMaker(TMotionMaker());
    FrameElapsed = kFrameMs;
  }
  void TearDown() override { TeskMan = m_savedCache; }

  void Put(const std::string& name, const TBytes& bytes) {
    WriteFileBytes(H.World.Dir.File(name), bytes);
  }
  TOrviImages* NewImages(const std::string& name = "pic") {
    return H.Scene->Add<TOrviImages>(name);
  }
  // The scene's tick alone at 30 ms, without the interpreter (which would take the events).
  void Tick() {
    FrameElapsed = kFrameMs;
    H.Scene->Tick();
  }
  int PlayEndEvents() const {
    int n = 0;
    TTimerList& events = H.Scene->GetEvents();
    for (int i = 0; i < events.Count(); ++i) n += events.GetItem(i)->EventId == kEventPlayEnd;
    return n;
  }

  TTeskCollection Cache;  // outlives the scene, as the scene set-up frees it last
  TSceneHarness H{64, 48};

 private:
  TTeskCollection* m_savedCache = nullptr;
};

using ImagesTiming = ImagesFixture;

TEST_F(ImagesTiming, IndexOverTheFirstTicks) {
  struct TCase {
    const char* what;
    std::vector<std::int32_t> delays;
    std::vector<std::int32_t> indices;  // after each 30 ms frame
  };
  const TCase cases[] = {
      // The overrun of each frame is carried into the next, and dropped at the wrap.
      {"100, 100, 50", {100, 100, 50}, {0, 0, 0, 1, 1, 1, 2, 2, 0, 0, 0, 0, 1}},
      // With two frames nothing is carried: each shows at least its delay.
      {"two of 100", {100, 100}, {0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1}},
      // One frame: every branch at the last frame ends the pass, so the loop never spins.
      {"one frame", {100}, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Put("anim.tsk", TeskFile(Delays(c.delays)));
    TOrviImages* image = NewImages();
    image->SetRepeat(true);
    image->SetSource("anim.tsk");
    EXPECT_EQ(image->GetCount(), static_cast<std::int32_t>(c.delays.size()));
    std::vector<std::int32_t> seen;
    for (std::size_t i = 0; i < c.indices.size(); ++i) {
      H.Frame(kFrameMs);
      seen.push_back(image->GetIndex());
    }
    EXPECT_EQ(seen, c.indices);
    EXPECT_TRUE(image->GetPlaying());
    image->DetachAndFree();
  }
}

TEST_F(ImagesTiming, WaitExpressionHoldsTheLastFrameBeforeEachEnding) {
  // Two frames of 100 ms: frame 1 is entered on frame 4 with 100 ms; it runs out on frame 8, or
  // with 1000 ms more on frame 4 + ceil(1100 / 30) = 41.
  struct TCase {
    const char* what;
    std::function<void(TOrviImages&)> setUp;
    // Whether the ending has happened after the frame (the object may be gone).
    std::function<bool(ImagesFixture&, const TObjectRef<TOrviImages>&, int frame)> ended;
  };
  const TCase cases[] = {
      {"the loop", [](TOrviImages& i) { i.SetRepeat(true); },
       [](ImagesFixture&, const TObjectRef<TOrviImages>& ref, int frame) {
         return frame > 4 && ref.Get()->GetIndex() == 0;
       }},
      {"the removal", [](TOrviImages& i) { i.SetAutoScrap(true); },
       [](ImagesFixture&, const TObjectRef<TOrviImages>& ref, int) {
         return ref.Get() == nullptr;
       }},
      {"the end event", [](TOrviImages& i) { i.SetOnPlayEnd("end.txt"); },
       [](ImagesFixture& f, const TObjectRef<TOrviImages>&, int) {
         return f.PlayEndEvents() == 1;
       }},
  };
  Put("two.tsk", TeskFile(Delays({100, 100})));
  for (const TCase& c : cases) {
    for (const std::int32_t wait : {0, 1000}) {
      SCOPED_TRACE(std::string(c.what) + ", wait " + std::to_string(wait));
      TOrviImages* image = NewImages();
      if (wait != 0) SetWait(*image, wait);
      c.setUp(*image);
      image->SetSource("two.tsk");
      const TObjectRef<TOrviImages> ref(image);
      int endedAt = 0;
      for (int frame = 1; frame <= 60 && endedAt == 0; ++frame) {
        Tick();
        if (frame == 4) {
          EXPECT_EQ(image->GetIndex(), 1);
        }
        if (c.ended(*this, ref, frame)) endedAt = frame;
      }
      EXPECT_EQ(endedAt, wait == 0 ? 8 : 41);
      if (ref.Get() != nullptr) ref.Get()->DetachAndFree();
      H.Scene->GetEvents().Clear();
    }
  }
}

TEST_F(ImagesTiming, TimeSumsSaturate) {
  // A script may give the wait as the largest int32: the time left holds there instead of
  // wrapping negative (which would end the frame at once).
  Put("two.tsk", TeskFile(Delays({100, 100})));
  TOrviImages* image = NewImages();
  SetWait(*image, kInt32Max);
  image->SetSource("two.tsk");
  for (int frame = 0; frame < 4; ++frame) Tick();
  EXPECT_EQ(image->GetIndex(), 1);
  EXPECT_EQ(image->GetTimeLeft(), kInt32Max);
  Tick();
  EXPECT_EQ(image->GetTimeLeft(), kInt32Max - kFrameMs);

  struct TCase {
    std::int32_t ticks, ms;
  };
  for (const TCase c : {TCase{0, 0}, TCase{1, 16}, TCase{3, 50}, TCase{6, 100}, TCase{-1, -16},
                        TCase{kInt32Max, kInt32Max},
                        TCase{std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::min()}}) {
    SCOPED_TRACE(c.ticks);
    EXPECT_EQ(FilmTicksToMs(c.ticks), c.ms);
  }
  EXPECT_EQ(SatAdd(kInt32Max, 1), kInt32Max);
  EXPECT_EQ(SatSub(std::numeric_limits<std::int32_t>::min(), 1),
            std::numeric_limits<std::int32_t>::min());
}

using ImagesEnd = ImagesFixture;

TEST_F(ImagesEnd, OnePlayEndEventWhilePendingAndTheNextAfterTheHandler) {
  Put("two.tsk", TeskFile(Delays({100, 100})));
  TOrviImages* image = NewImages();
  image->SetOnPlayEnd("end.txt");
  image->SetSource("two.tsk");
  for (int frame = 1; frame <= 7; ++frame) Tick();
  EXPECT_EQ(PlayEndEvents(), 0);
  EXPECT_TRUE(image->GetPlaying());
  // The last frame runs out on frame 8; the picture stays there, and every later frame comes
  // back to its end, but the queue holds one event, not one a frame.
  for (int frame = 8; frame <= 40; ++frame) Tick();
  EXPECT_EQ(image->GetIndex(), 1);
  EXPECT_FALSE(image->GetPlaying());
  ASSERT_EQ(PlayEndEvents(), 1);
  TTimerList& events = H.Scene->GetEvents();
  EXPECT_EQ(events.GetItem(0)->Handler, "end.txt");
  EXPECT_EQ(events.GetItem(0)->Arguments.Count(), 0);
  // While the handler runs (its entry at a call level) nothing more is queued either.
  events.GetItem(0)->Level = 1;
  Tick();
  EXPECT_EQ(PlayEndEvents(), 1);
  // Once it has ended, the next frame queues it again.
  events.RemoveLevel(1);
  EXPECT_EQ(PlayEndEvents(), 0);
  Tick();
  EXPECT_EQ(PlayEndEvents(), 1);
}

TEST_F(ImagesEnd, AutoScrapFreesTheObjectOnTheTickItsLastFrameRunsOut) {
  Put("two.tsk", TeskFile(Delays({100, 100})));
  TOrviImages* image = NewImages();
  image->SetAutoScrap(true);
  image->SetOnPlayEnd("end.txt");
  image->SetSource("two.tsk");
  const TObjectRef<TOrviImages> ref(image);
  for (int frame = 1; frame <= 7; ++frame) Tick();
  ASSERT_NE(ref.Get(), nullptr);
  EXPECT_EQ(H.Scene->FindObject("pic"), image);
  Tick();
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_EQ(H.Scene->FindObject("pic"), nullptr);
  EXPECT_EQ(PlayEndEvents(), 0);
}

TEST_F(ImagesEnd, RepeatTurnedOnAtTheLastFrameLoopsAtTheNextTick) {
  Put("three.tsk", TeskFile(Delays({100, 100, 50})));
  TOrviImages* image = NewImages();
  image->SetSource("three.tsk");
  for (int frame = 1; frame <= 12; ++frame) Tick();
  EXPECT_EQ(image->GetIndex(), 2);
  EXPECT_FALSE(image->GetPlaying());
  image->SetRepeat(true);
  EXPECT_EQ(image->GetIndex(), 2);  // nothing moves until the tick
  EXPECT_TRUE(image->GetPlaying());
  Tick();
  EXPECT_EQ(image->GetIndex(), 0);
  EXPECT_EQ(image->GetTimeLeft(), 100);

  // A picture moved off its frames starts again at frame 0 when repeat is turned on.
  image->SetRepeat(false);
  image->SetIndex(-1);
  image->SetRepeat(true);
  EXPECT_EQ(image->GetIndex(), 0);
  EXPECT_EQ(image->GetTimeLeft(), 100);
}

TEST_F(ImagesEnd, PausedHiddenOrAniPausedPicturesHoldTheirFrame) {
  Put("two.tsk", TeskFile(Delays({100, 100})));
  const std::function<void(TOrviImages&, bool)> holds[] = {
      [](TOrviImages& i, bool on) { i.SetPaused(on); },
      [](TOrviImages& i, bool on) { i.SetVisible(!on); },
      [](TOrviImages& i, bool on) { i.SetAniPaused(on); },
  };
  for (std::size_t k = 0; k < std::size(holds); ++k) {
    SCOPED_TRACE(k);
    TOrviImages* image = NewImages();
    image->SetSource("two.tsk");
    holds[k](*image, true);
    for (int frame = 0; frame < 20; ++frame) Tick();
    EXPECT_EQ(image->GetIndex(), 0);
    EXPECT_EQ(image->GetTimeLeft(), 100);
    holds[k](*image, false);
    for (int frame = 0; frame < 4; ++frame) Tick();
    EXPECT_EQ(image->GetIndex(), 1);
    image->DetachAndFree();
  }
}

using ImagesBrightness = ImagesFixture;

// Per channel: c + t held to 0..255, with |t| taken as 255 at most.
std::uint32_t Tinted(std::uint32_t pixel, std::int32_t t) {
  const std::int32_t level = std::min(std::abs(t), 255);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::int32_t c = static_cast<std::int32_t>(pixel >> shift & 0xFF);
    const std::int32_t v = std::clamp(t > 0 ? c + level : c - level, 0, 255);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

TEST_F(ImagesBrightness, TintsEveryChannelAgainstPixelsWorkedOutByHand) {
  const TFrameSpec spec{100, -1, 3};
  Put("p.tsk", TeskFile({spec}));
  for (const std::int32_t t : {64, -64, 0, 300, -300, 255}) {
    SCOPED_TRACE(t);
    TOrviImages* image = NewImages();
    image->SetBrightness(t);
    image->SetSource("p.tsk");
    EXPECT_EQ(image->GetBrightness(), t);  // the stored value is never cut
    const TCustomDIBX* cached = Cache.Find("p.tsk")->Frame(0).Surface.get();
    const TCustomDIBX* shown = image->GetSurface();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown == cached, t == 0);
    ASSERT_EQ(shown->GetWidth(), kW);
    ASSERT_EQ(shown->GetHeight(), kH);
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        EXPECT_EQ(shown->GetPixel(x, y) & 0xFFFFFF, Tinted(PixelOf(spec, x, y), t))
            << x << ", " << y;
      }
    }
    image->DetachAndFree();
  }
}

TEST_F(ImagesBrightness, ChangesOnTheShownFrameAndSurvivesASurfaceRestore) {
  const TFrameSpec spec{100, -1, 1};
  Put("p.tsk", TeskFile({spec}));
  TOrviImages* image = NewImages();
  image->SetSource("p.tsk");
  image->SetBrightness(-64);
  EXPECT_EQ(image->GetSurface()->GetPixel(1, 1) & 0xFFFFFF, Tinted(PixelOf(spec, 1, 1), -64));
  image->ReleaseSurfaces();
  image->RestoreSurfaces();
  ASSERT_NE(image->GetSurface(), Cache.Find("p.tsk")->Frame(0).Surface.get());
  EXPECT_EQ(image->GetSurface()->GetPixel(1, 1) & 0xFFFFFF, Tinted(PixelOf(spec, 1, 1), -64));
  image->SetBrightness(0);
  EXPECT_EQ(image->GetSurface(), Cache.Find("p.tsk")->Frame(0).Surface.get());
}

TEST_F(ImagesBrightness, AKeyedFrameKeepsItsKeyedPixelsTransparent) {
  const std::uint32_t back = Rgb(0x12, 0x34, 0x56);
  const TFrameSpec spec{100, static_cast<std::int32_t>(Rgb(0, 200, 0)), 2};
  Put("k.tsk", TeskFile({spec}));
  // (At 255 and beyond every pixel, the key too, saturates to one value, so the key can no
  // longer tell them apart: the cases stay below.)
  for (const std::int32_t t : {64, -64, 200}) {
    SCOPED_TRACE(t);
    TDIBX target;
    target.SetSize(16, 8, 32);
    target.Fill(back);
    auto* parent = H.Scene->Add<TTargetParent>("parent");
    parent->Target = &target;
    parent->SetBounds(0, 0, 16, 8);
    auto* image = H.Scene->Add<TOrviImages>("pic", parent);
    image->SetSource("k.tsk");
    image->SetBrightness(t);
    image->SetLeft(2);
    image->SetTop(1);
    image->Draw();
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        const std::uint32_t want = Keyed(spec, x) ? back : Tinted(PixelOf(spec, x, y), t);
        EXPECT_EQ(target.GetPixel(2 + x, 1 + y) & 0xFFFFFF, want) << x << ", " << y;
      }
    }
    EXPECT_EQ(target.GetPixel(0, 0) & 0xFFFFFF, back);
    parent->DetachAndFree();
  }
}

using ImagesSource = ImagesFixture;

TEST_F(ImagesSource, ByExtension) {
  Put("anim.tsk", TeskFile(Delays({100, 40})));
  struct TCase {
    const char* source;
    std::int32_t count, width, height;
    const char* error;  // "" for none
  };
  const TCase cases[] = {
      {"anim.tsk", 2, kW, kH, ""},
      {"ANIM.TSK", 2, kW, kH, ""},
      {"anim.Tsk", 2, kW, kH, ""},
      {"anim.png", 0, 0, 0, ""},
      {"anim", 0, 0, 0, ""},
      {"", 0, 0, 0, ""},
      // A file the game lacks shows the cache's invisible 8 x 8 frame.
      {"missing.tsk", 1, 8, 8, ""},
      // The film raises before anything is sized: the size of the picture it replaced stays.
      {"walk.qmt", 0, kW, kH, "motion films cannot be played: no film player is installed"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.source);
    TOrviImages* image = NewImages();
    // Names that are no picture replace one (a source that gives 0 x 0 also leaves the zoom 0,
    // as an explicit size does, so the pictures start from a fresh object).
    if (c.count == 0) image->SetSource("anim.tsk");
    EXPECT_EQ(ErrorOf([&] { image->SetSource(c.source); }), c.error);
    EXPECT_EQ(image->GetSource(), c.source);
    EXPECT_EQ(image->GetCount(), c.count);
    EXPECT_EQ(image->GetIndex(), c.count > 0 ? 0 : -1);
    EXPECT_EQ(image->GetWidth(), c.width);
    EXPECT_EQ(image->GetHeight(), c.height);
    EXPECT_EQ(image->GetMotion(), nullptr);
    image->DetachAndFree();
  }
  // Every picture went back to the cache with its object.
  EXPECT_EQ(Cache.Count(), 0);
}

TEST_F(ImagesSource, TheFactoryBuildsTheAnimatedPicture) {
  RegisterSceneKinds();
  TOrviObject* made = H.Scene->TOrviBaseList::CreateByType(QT_IMAGES);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCompoType(), QT_IMAGES);
  EXPECT_NE(dynamic_cast<TOrviImages*>(made), nullptr);
  EXPECT_EQ(made->GetIndex(), -1);
  EXPECT_EQ(made->GetBrightness(), 0);
  made->DetachAndFree();
}

using ImagesSave = ImagesFixture;

TBytes SaveOf(const TOrviObject& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return Contents(s);
}

TEST_F(ImagesSave, MidFrameComesBackOnThatFrameWithTheTimeLeft) {
  Put("three.tsk", TeskFile(Delays({100, 100, 50})));
  TOrviImages* image = NewImages();
  image->SetRepeat(true);
  image->SetBrightness(20);
  image->SetSource("three.tsk");
  for (int frame = 0; frame < 5; ++frame) Tick();
  ASSERT_EQ(image->GetIndex(), 1);
  ASSERT_EQ(image->GetTimeLeft(), 50);
  const TBytes saved = SaveOf(*image);

  TOrviImages* back = NewImages("back");
  TMemoryStream s = StreamOf(saved);
  back->LoadFromStream(s, 144);
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(back->GetIndex(), 1);
  EXPECT_EQ(back->GetTimeLeft(), 50);
  EXPECT_EQ(back->GetSurface()->GetPixel(0, 0), image->GetSurface()->GetPixel(0, 0));
  // Both play on alike.
  for (int frame = 0; frame < 12; ++frame) {
    Tick();
    EXPECT_EQ(back->GetIndex(), image->GetIndex()) << frame;
    EXPECT_EQ(back->GetTimeLeft(), image->GetTimeLeft()) << frame;
  }
}

TEST_F(ImagesSave, WriteReadWriteIsByteIdentical) {
  Put("three.tsk", TeskFile(Delays({100, 100, 50})));
  TOrviImages* image = NewImages();
  image->SetSource("three.tsk");
  image->SetBrightness(-7);
  image->SetPaused(true);
  image->SetAutoScrap(true);
  image->SetOnPlayEnd("end.txt");
  image->SetOnIdle("idle.txt:top");
  image->SetAlpha(200);
  SetWait(*image, 1000);
  image->SetIndex(2);
  const TBytes saved = SaveOf(*image);
  const std::int32_t timeLeft = image->GetTimeLeft();
  EXPECT_EQ(timeLeft, 100 + 50 + 1000);  // frame 0 was still on when frame 2 came
  image->DetachAndFree();
  TOrviImages* back = NewImages("pic");
  TMemoryStream s = StreamOf(saved);
  back->LoadFromStream(s, 144);
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(back->GetSource(), "three.tsk");
  EXPECT_EQ(back->GetOnIdle(), "idle.txt:top");
  EXPECT_EQ(back->GetOnPlayEnd(), "end.txt");
  EXPECT_TRUE(back->GetAutoScrap());
  EXPECT_TRUE(back->GetPaused());
  EXPECT_EQ(back->GetIndex(), 2);
  EXPECT_EQ(back->GetTimeLeft(), timeLeft);
  EXPECT_EQ(SaveOf(*back), saved);
}

// The record of an animated picture as a save of version 103 holds it: the object (name,
// priority), the control, the picture fields before zoom Y, the animation and the picture's own
// fields without the idle handler.
TBytes Version103Record(const std::string& source) {
  TMemoryStream s;
  WriteStreamString(s, "old");
  WriteStreamInt(s, 5);                              // priority
  for (int i = 0; i < 6; ++i) WriteStreamInt(s, 0);  // geometry
  WriteStreamByte(s, 0);                             // position zoomed
  WriteStreamByte(s, 1);                             // visible
  WriteStreamInt(s, 0);                              // colour
  for (int i = 0; i < 4; ++i) WriteStreamInt(s, 0);
  WriteStreamByte(s, 0);                                  // ignore mouse
  for (int i = 0; i < 10; ++i) WriteStreamString(s, "");  // cursor and mouse handlers
  WriteStreamInt(s, 0);                                   // children
  WriteStreamInt(s, 255);                                 // alpha
  WriteStreamInt(s, 256);                                 // zoom X
  WriteStreamInt(s, 0);                                   // angle
  for (int i = 0; i < 3; ++i) WriteStreamByte(s, 0);
  WriteStreamInt(s, 30);  // time left
  WriteStreamInt(s, 1);   // index
  WriteStreamInt(s, 0);   // brightness
  WriteStreamByte(s, 0);  // paused
  WriteStreamInt(s, 0);   // an empty wait expression
  WriteStreamByte(s, 1);  // repeat
  WriteStreamByte(s, 0);  // auto scrap
  WriteStreamString(s, source);
  WriteStreamString(s, "end.txt");
  return Contents(s);
}

TEST_F(ImagesSave, AVersion103RecordHasNoIdleHandler) {
  Put("two.tsk", TeskFile(Delays({100, 100})));
  TBytes bytes = Version103Record("two.tsk");
  const std::size_t size = bytes.size();
  const TBytes next = [] {
    TMemoryStream s;
    WriteStreamString(s, "next.txt");
    return Contents(s);
  }();
  bytes.insert(bytes.end(), next.begin(), next.end());
  TOrviImages* image = NewImages();
  TMemoryStream s = StreamOf(bytes);
  image->LoadFromStream(s, 103);
  EXPECT_EQ(s.GetPosition(), static_cast<std::int64_t>(size));
  EXPECT_EQ(image->GetOnIdle(), "");
  EXPECT_EQ(image->GetOnPlayEnd(), "end.txt");
  EXPECT_TRUE(image->GetRepeat());
  EXPECT_EQ(image->GetIndex(), 1);
  EXPECT_EQ(image->GetTimeLeft(), 30);
  EXPECT_EQ(image->GetCount(), 2);
}

using ImagesStill = ImagesFixture;

TEST_F(ImagesStill, BrightnessDarkensTheCopyAndIsCutTo0To255) {
  const TFrameSpec spec{100, -1, 4};
  Put("p.tsk", TeskFile({spec}));
  const std::uint32_t back = Rgb(0x40, 0x80, 0xC0);
  struct TCase {
    std::int32_t set, stored;
  };
  for (const TCase c :
       {TCase{0, 0}, TCase{-20, 0}, TCase{128, 128}, TCase{255, 255}, TCase{999, 255}}) {
    SCOPED_TRACE(c.set);
    TDIBX target;
    target.SetSize(16, 8, 32);
    target.Fill(back);
    auto* parent = H.Scene->Add<TTargetParent>("parent");
    parent->Target = &target;
    parent->SetBounds(0, 0, 16, 8);
    auto* image = H.Scene->Add<TOrviImage>("still", parent);
    image->SetBrightness(c.set);
    image->SetSource("p.tsk");
    EXPECT_EQ(image->GetBrightness(), c.stored);
    EXPECT_EQ(image->GetWidth(), kW);
    EXPECT_EQ(image->GetHeight(), kH);
    // The picture went back to the cache at once: no item has the object as a user.
    EXPECT_EQ(Cache.Find("p.tsk"), nullptr);
    image->SetLeft(3);
    image->Draw();
    for (std::int32_t y = 0; y < kH; ++y) {
      for (std::int32_t x = 0; x < kW; ++x) {
        // Brightness b takes 255 - b off every channel: 0 draws black wherever it is opaque.
        EXPECT_EQ(target.GetPixel(3 + x, y) & 0xFFFFFF, Tinted(PixelOf(spec, x, y), c.stored - 255))
            << x << ", " << y;
      }
    }
    EXPECT_EQ(target.GetPixel(0, 0) & 0xFFFFFF, back);
    parent->DetachAndFree();
  }
}

TEST_F(ImagesStill, KeepsNoCacheReferenceAndItsRecordGoesThroughTheSetters) {
  Put("p.tsk", TeskFile({{}}));
  int other = 0;
  TTeskItem& held = Cache.Acquire(&other, "p.tsk", false, false);
  auto* image = H.Scene->Add<TOrviImage>("still");
  image->SetFloatZoomX(2.0L);
  image->SetSource("p.tsk");
  EXPECT_EQ(held.Users, (std::vector<TTeskUser>{&other}));
  EXPECT_EQ(image->GetWidth(), 2 * kW);
  EXPECT_EQ(image->GetHeight(), kH);
  image->SetBrightness(100);
  const TBytes saved = SaveOf(*image);
  auto* back = H.Scene->Add<TOrviImage>("back");
  TMemoryStream s = StreamOf(saved);
  back->LoadFromStream(s, 144);
  EXPECT_EQ(s.GetPosition(), s.GetSize());
  EXPECT_EQ(back->GetSource(), "p.tsk");
  EXPECT_EQ(back->GetBrightness(), 100);
  EXPECT_EQ(back->OwnSurface().GetPixel(1, 1), image->OwnSurface().GetPixel(1, 1));
  EXPECT_EQ(held.Users, (std::vector<TTeskUser>{&other}));
  held.Release(&other);
}

using ImagesList = ImagesFixture;

TEST_F(ImagesList, AdvanceCarriesTheOverrunAndDropsItAtTheWrap) {
  Put("four.tsk", TeskFile(Delays({100, 10, 10, 100})));
  int owner = 0;
  TOrviImageList list;
  list.Load(&owner, "four.tsk", false);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Index, 0);
  EXPECT_EQ(list.TimeLeft, 101);
  struct TStep {
    std::int32_t elapsed;
    bool changed;
    std::int32_t index, timeLeft;
  };
  const TStep steps[] = {
      {50, false, 0, 51},
      // 51 - 150 runs through the two short frames into frame 3: -99 + 10 + 10 + 100.
      {150, true, 3, 21},
      // The wrap starts frame 0 afresh.
      {150, true, 0, 100},
  };
  for (const TStep& step : steps) {
    FrameElapsed = step.elapsed;
    EXPECT_EQ(list.Advance(), step.changed);
    EXPECT_EQ(list.Index, step.index);
    EXPECT_EQ(list.TimeLeft, step.timeLeft);
  }
  list.SetIndex(9);  // cut to the last frame
  EXPECT_EQ(list.Index, 3);
  EXPECT_EQ(list.TimeLeft, 101);
  list.SetIndex(-2);
  EXPECT_EQ(list.Index, -2);
  EXPECT_EQ(list.TimeLeft, 101);
  EXPECT_EQ(list.GetFrame(-2), nullptr);
  EXPECT_EQ(list.GetFrame(4), nullptr);
  ASSERT_NE(list.GetFrame(1), nullptr);
  EXPECT_EQ(list.GetFrame(1)->GetDelay(), 10);
  EXPECT_EQ(Cache.Find("four.tsk")->Users, (std::vector<TTeskUser>{&owner}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(Cache.Find("four.tsk"), nullptr);

  Put("one.tsk", TeskFile(Delays({100})));
  list.Load(&owner, "one.tsk", false);
  FrameElapsed = 160;
  EXPECT_FALSE(list.Advance());
  EXPECT_EQ(list.TimeLeft, 101);
}

using ImagesData = ImagesFixture;

TEST_F(ImagesData, DrawForObjectTakesTheDrawOfItsModeAndSize) {
  Put("p.tsk", TeskFile({{}}));
  struct TCase {
    const char* what;
    std::int32_t alpha, width;
    long double angle;
    bool flipH;
    std::vector<TRecordedOp> ops;
    std::int32_t level;  // of the one call
  };
  using O = TRecordedOp;
  const TCase cases[] = {
      {"unzoomed copy", 255, kW, 0, false, {O::Draw}, 255},
      {"unzoomed blend", 100, kW, 0, false, {O::DrawAlpha}, 100},
      {"unzoomed add", 300, kW, 0, false, {O::DrawAdd}, 44},
      {"unzoomed add at the top", 511, kW, 0, false, {O::DrawAdd}, 255},
      {"stretched", 255, 8, 0, false, {O::StretchDrawAlpha}, 255},
      {"stretched add", 300, 8, 0, false, {O::StretchDrawAdd}, 44},
      {"turned", 200, kW, 1.0L, false, {O::RotZoomDraw}, 200},
      {"turned and mirrored", 200, kW, 1.0L, true, {O::RotZoomDraw}, 200},
      {"alpha 0", 0, kW, 0, false, {}, 0},
      {"alpha 512", 512, kW, 0, false, {}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRecordingDIBX target;
    target.SetSize(40, 30, 32);
    auto* parent = H.Scene->Add<TTargetParent>("parent");
    parent->Target = &target;
    parent->SetBounds(3, 2, 40, 30);
    auto* image = H.Scene->Add<TOrviImages>("pic", parent);
    image->SetSource("p.tsk");
    image->SetLeft(5);
    image->SetTop(6);
    image->SetOffsetX(1);
    image->SetOffsetY(2);
    image->SetAlpha(c.alpha);
    image->SetFlipH(c.flipH);
    image->SetFloatAngle(c.angle);
    if (c.width != kW) image->SetWidth(c.width);
    const TOrviImageData* frame = image->GetFrames()->GetFrame(0);
    ASSERT_NE(frame, nullptr);
    target.Calls.clear();
    frame->DrawForObject(*image);
    std::vector<TRecordedOp> ops;
    for (const TRecordedCall& call : target.Calls) ops.push_back(call.Op);
    EXPECT_EQ(ops, c.ops);
    if (!target.Calls.empty()) {
      const TRecordedCall& call = target.Calls[0];
      EXPECT_EQ(call.Source, frame->GetSurface());
      EXPECT_EQ(call.Alpha, c.level);
      EXPECT_EQ(call.MirrorH, c.flipH);
      if (c.angle != 0) {
        // The object's place on the parent (no PLUS values), the centre mirrored in the frame.
        EXPECT_EQ(call.X, 3 + 5);
        EXPECT_EQ(call.Y, 2 + 6);
        EXPECT_EQ(call.CentreX, c.flipH ? kW - 1 - 1 : 1);
        EXPECT_EQ(call.CentreY, 2);
        EXPECT_EQ(call.ZoomX, 1.0);
      } else if (c.width != kW) {
        // The object's screen rectangle (its left here is 8: an explicit width sets zoom X to 0,
        // which scales the offset away).
        EXPECT_EQ(call.Dest, image->GetScreenRect());
        EXPECT_EQ(call.Dest, Rect(8, 6, 8 + c.width, 6 + kH));
      } else {
        // The screen position: the place less the offset.
        EXPECT_EQ(call.X, 3 + 5 - 1);
        EXPECT_EQ(call.Y, 2 + 6 - 2);
        EXPECT_EQ(call.Src, Rect(0, 0, kW, kH));
      }
    }
    parent->DetachAndFree();
  }
}

TEST_F(ImagesData, TileFillRepeatsTheFrameAndSkipsItsKey) {
  const std::uint32_t back = Rgb(0x12, 0x34, 0x56);
  const TFrameSpec plain{100, -1, 1};
  const TFrameSpec keyed{100, static_cast<std::int32_t>(Rgb(0, 200, 0)), 2};
  Put("plain.tsk", TeskFile({plain}));
  Put("keyed.tsk", TeskFile({keyed}));
  for (const TFrameSpec* spec : {&plain, &keyed}) {
    SCOPED_TRACE(spec->Key);
    int owner = 0;
    TOrviImageList list;
    list.Load(&owner, spec == &plain ? "plain.tsk" : "keyed.tsk", false);
    TDIBX target;
    target.SetSize(12, 9, 32);
    target.Fill(back);
    list.GetFrame(0)->TileFill(target, Rect(1, 1, 11, 8), 0, 0, 255);
    for (std::int32_t y = 0; y < 9; ++y) {
      for (std::int32_t x = 0; x < 12; ++x) {
        const bool inside = x >= 1 && x < 11 && y >= 1 && y < 8;
        const std::int32_t fx = (x - 1) % kW;
        const std::int32_t fy = (y - 1) % kH;
        const std::uint32_t want = !inside || Keyed(*spec, fx) ? back : PixelOf(*spec, fx, fy);
        EXPECT_EQ(target.GetPixel(x, y) & 0xFFFFFF, want) << x << ", " << y;
      }
    }
  }
}

}  // namespace
}  // namespace orvi::test

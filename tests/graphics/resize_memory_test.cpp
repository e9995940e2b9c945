// A resize whose memory runs out at any one request leaves the surface, its depth and its alpha
// plane as they were: a failing shrink says nothing, any other failure propagates.
//
// The global allocation functions are replaced in this executable only (it holds nothing else),
// so that the n-th request made while a test arms the count can be refused, whoever makes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <new>
#include <vector>

#include "graphics/dibsfc.h"
#include "support/alloc_hook.h"

namespace {

struct TFailure {
  bool Armed = false;
  int Left = 0;      // requests still granted
  bool Hit = false;  // whether one was refused
};

TFailure g_failure;

// Refuses the request after `granted` others for its lifetime.
class TRefuse {
 public:
  explicit TRefuse(int granted) { g_failure = TFailure{true, granted, false}; }
  ~TRefuse() { g_failure.Armed = false; }
  TRefuse(const TRefuse&) = delete;
  TRefuse& operator=(const TRefuse&) = delete;
};

}  // namespace

// A refused request is nullptr here, and bad_alloc from the throwing forms.
void* orvi::test::HookAllocate(std::size_t n) noexcept {
  if (g_failure.Armed && g_failure.Left-- == 0) {
    g_failure.Hit = true;
    return nullptr;
  }
  return std::malloc(n == 0 ? 1 : n);
}

void orvi::test::HookFree(void* p) noexcept {
  std::free(p);
}

namespace {

using orvi::TDIBSurface;

struct TState {
  int Width = 0, Height = 0, BitCount = 0;
  std::vector<std::uint32_t> Pixels, Alpha;
  bool operator==(const TState&) const = default;
};

TState StateOf(const TDIBSurface& s) {
  TState state{s.GetWidth(), s.GetHeight(), s.GetBitCount(), {}, {}};
  for (int y = 0; y < s.GetHeight(); ++y) {
    for (int x = 0; x < s.GetWidth(); ++x) {
      state.Pixels.push_back(s.GetPixel(x, y));
      if (s.AlphaPlane()) state.Alpha.push_back(s.AlphaPlane()->GetPixel(x, y));
    }
  }
  return state;
}

// An 8-bit picture of 6 x 4 with a gradient alpha plane.
void MakeSurface(TDIBSurface& s) {
  s.SetSize(6, 4, 8);
  s.CreateAlpha();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      s.SetPixel(x, y, static_cast<std::uint32_t>(40 * x + 10 * y));
      s.AlphaPlane()->SetPixel(x, y, static_cast<std::uint32_t>(50 * x));
    }
  }
}

TEST(ResizeFaults, EveryRefusedRequestLeavesTheSurface) {
  struct TCase {
    const char* Name;
    int Width, Height;
    orvi::TResizeFilter Filter;
    bool Shrink;
  };
  const TCase cases[] = {
      {"SmoothShrink", 3, 2, orvi::rfSmooth, true},
      {"SmoothEnlarge", 9, 5, orvi::rfSmooth, false},
      {"MixedIsAnEnlarge", 3, 7, orvi::rfSmooth, false},
      {"Nearest", 4, 6, orvi::rfNearest, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface reference;
    MakeSurface(reference);
    const TState before = StateOf(reference);
    reference.Resize(c.Width, c.Height, c.Filter, -1);
    const TState after = StateOf(reference);
    ASSERT_NE(before, after);

    int absorbed = 0, refused = 0;
    for (int granted = 0;; ++granted) {
      SCOPED_TRACE(granted);
      TDIBSurface surface;
      MakeSurface(surface);
      bool threw = false, hit = false;
      {
        TRefuse refuse(granted);
        try {
          surface.Resize(c.Width, c.Height, c.Filter, -1);
        } catch (const std::exception&) {
          // A refused picture buffer comes as the picture's own "too large" error.
          threw = true;
        }
        hit = g_failure.Hit;
      }
      if (!hit) {
        EXPECT_EQ(StateOf(surface), after);
        break;
      }
      ++refused;
      EXPECT_EQ(StateOf(surface), before);
      if (!threw) ++absorbed;
      ASSERT_LT(granted, 10000);
    }
    EXPECT_GT(refused, 0);
    // Only the shrink absorbs a failure of its own work; an enlarge's propagates.
    if (c.Shrink) {
      EXPECT_GT(absorbed, 0);
    } else {
      EXPECT_EQ(absorbed, 0);
    }
  }
}

}  // namespace

// Reads arbitrary bytes as the fades, the flash, the blurs and the rule-image transitions (kinds
// 1, 12-14, 19-21, 25, 26), made through the kind table, with a rule image read from the same
// bytes, and runs a sequence of their steps. The target and both images are guarded surfaces: a
// step that writes a guard byte of the target, or changes an image, stops the run; the sanitizers
// watch every other read and write. Each step must also give the frame's contract (the update
// rectangle is the target's bounds, the result is Position >= Duration), and kinds 20 and 21 must
// draw the same colours through GetPixel and SetPixel as through their direct paths at 15, 16 and
// 32 bits (the fourth byte left out, which only the direct 32-bit path keeps).
//
// The input: two bytes (little-endian) give the length L of the choices that follow them; the
// bytes after those L are the rule image, a layered image file served from memory under the
// name the transition is given. The choices are those of the shared test-side picker
// (tests/graphics/draw_cases.h): the kind, the target's depth and size (up to 40 x 40), the
// images, their pixels, P0 and P1, Reverse, Duration and per step its Position. Once the choices
// run out every one is 0. A rule image the reader refuses ends the run after its Prepare.
//
// The seeds in corpus/wipe_fade/ are the inputs of this entry point that grew its coverage, kept
// by libFuzzer's merge from runs started on an empty folder and on layered image files written by
// the test-side writer (tests/support/tesk_writer.h).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/streams.h"
#include "draw_fuzz_cases.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"
#include "graphics/wipe_rule.h"

namespace {

using namespace orvi;
using namespace orvi::test;

constexpr int kMaxSteps = 8;
constexpr std::int32_t kMaxSize = 40;
constexpr std::uint8_t kKinds[] = {1, 12, 13, 14, 19, 20, 21, 25, 26};
constexpr const char* kRuleName = "rule.tsk";

// The rule image's bytes, as the project would serve them.
class TFuzzRules : public TRuleImageSource {
 public:
  TFuzzRules(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {
    RuleImages() = this;
  }
  ~TFuzzRules() override { RuleImages() = nullptr; }
  bool RuleFileExists(const std::string& name) override { return name == kRuleName; }
  void LoadRuleFile(TStream& target, const std::string&) override {
    target.WriteBuffer(m_data, static_cast<std::int64_t>(m_size));
  }
  std::int32_t RuleIdentCode() override { return 0; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

[[noreturn]] void Fail(int step, const char* what, int kind, const TCustomWipe& w) {
  std::fprintf(stderr,
               "kind %d step %d: %s: position %d of %d, P0 %d, P1 %d, reverse %d, %d bits, "
               "%d x %d\n",
               kind, step, what, w.Position, w.Duration, w.Params[0], w.Params[1], w.Reverse,
               w.Target->GetBitCount(), w.Target->GetWidth(), w.Target->GetHeight());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t length = size >= 2 ? (data[0] | std::size_t{data[1]} << 8) : 0;
  const std::size_t choices = std::min(length, size >= 2 ? size - 2 : 0);
  TBytePick pick(data + std::min<std::size_t>(size, 2), choices);
  const std::uint8_t* rule = data + std::min<std::size_t>(size, 2) + choices;
  TFuzzRules rules(rule, size - static_cast<std::size_t>(rule - data));
  const std::uint8_t kind = pick.From(kKinds);
  TPixelSource pixels(pick);
  TGuardedDIBX target, twin, from, to;
  target.SetSize(PickSize(pick, kMaxSize), PickSize(pick, kMaxSize), pick.From(kDrawDepths));
  FillPixels(target, pixels);
  twin.SetSize(target.GetWidth(), target.GetHeight(), target.GetBitCount());
  PickWipeImage(pick, from, target, pixels, kMaxSize);
  PickWipeImage(pick, to, target, pixels, kMaxSize);
  const auto wipe = CreateWipe(kind, &target, &from, &to);
  const auto other = CreateWipe(kind, &twin, &from, &to);
  if (wipe == nullptr || other == nullptr) std::abort();
  const std::int32_t bits = target.GetBitCount();
  auto* shadow = dynamic_cast<TWipeShadowWhite*>(other.get());
  const bool compare = shadow != nullptr && (bits == 15 || bits == 16 || bits == 32);
  if (compare) shadow->Access = paPerPixel;
  wipe->Duration = PickWipeDuration(pick);
  const bool reverse = pick.OneIn(2);
  const std::int32_t p0 = static_cast<std::int32_t>(pick.Raw());
  const std::int32_t p1 = pick.Between(-100, 100);
  for (TCustomWipe* w : {wipe.get(), other.get()}) {
    w->Duration = wipe->Duration;
    w->SetReverse(reverse);
    w->SetParam(0, p0);
    w->SetParam(1, p1);
    w->SetFileName(kRuleName);
  }
  try {
    wipe->Prepare();
    if (compare) other->Prepare();
  } catch (const EOrviError&) {
    return 0;
  }
  const std::string fromBytes = from.Storage(), toBytes = to.Storage();
  const std::int32_t w = target.GetWidth(), h = target.GetHeight();
  const std::uint32_t colour = target.GetRedMask() | target.GetGreenMask() | target.GetBlueMask();
  for (int i = 0; i < kMaxSteps && pick.Left(); ++i) {
    // The twin starts the frame from the same pixels, as a step that draws nothing keeps them.
    if (compare) {
      for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) twin.SetPixel(x, y, target.GetPixel(x, y));
      }
    }
    wipe->Position = PickWipePosition(pick, wipe->Duration);
    const bool ended = wipe->Step();
    if (ended != (wipe->Position >= wipe->Duration)) Fail(i, "the wrong result", kind, *wipe);
    if (wipe->Params[2] != 0 || wipe->Params[3] != 0 || wipe->Params[4] != w ||
        wipe->Params[5] != h) {
      Fail(i, "the update rectangle is not the bounds", kind, *wipe);
    }
    if (target.FirstBrokenGuard() >= 0) Fail(i, "a guard byte of the target changed", kind, *wipe);
    if (from.Storage() != fromBytes || to.Storage() != toBytes) {
      Fail(i, "an image changed", kind, *wipe);
    }
    if (!compare || ended) continue;
    other->Position = wipe->Position;
    other->Step();
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        if (((twin.GetPixel(x, y) ^ target.GetPixel(x, y)) & colour) != 0) {
          Fail(i, "the per-pixel path drew another colour", kind, *wipe);
        }
      }
    }
  }
  return 0;
}

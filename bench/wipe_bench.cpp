// Times the transitions on full screens, in each coding of the row routines the run times (the
// mask composition follows it):
// - the composition of the mask kinds alone (one TWipeMask.Step whose mask is already drawn),
//   with three masks, beside memcpy of the target's bytes and pixman's OVER of an opaque picture
//   through an a8 mask, which computes the same blend;
// - Step of every kind 1 to 38 made by CreateWipe, the position advancing every iteration so that
//   masks and tables are redrawn as in a running transition; the mask kinds beside the same a8
//   OVER, the fades beside pixman's OVER through a solid mask and its ADD through one;
// - the set-ups a transition makes once: kind 18's SetReverse (the distance table), the
//   constructors of kinds 24 (the ripple's tables), 25 and 26 (two blurred copies), and kinds 19
//   to 21 made and prepared, their rule image served from memory.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_mask.h"
#include "graphics/wipe_rule.h"
#include "screen_bench.h"
#include "support/tesk_writer.h"

namespace {

using orvi::bench::Finish;

using namespace orvi;

// Mask patterns: every pixel blended (the cross-fading edge of a soft pattern everywhere), the
// hard slats of a blind, where most pixels are plain 0 or 255, and all 0, the floor that only
// moves memory.
enum TPattern { kBlend, kSlats, kZero };

// A mask kind whose mask is drawn once; every Step then composes.
class TBenchWipe : public TWipeMask {
 public:
  using TWipeMask::TWipeMask;
  bool MakeMask() override { return true; }
};

std::uint8_t MaskValue(TPattern pattern, int x, int y) {
  switch (pattern) {
    case kBlend:
      return static_cast<std::uint8_t>(64 + (x * 7 + y) % 128);
    case kSlats: {
      const int k = (x + y) % 40;
      return k < 18 ? 0 : k < 20 ? 128 : 255;
    }
    case kZero:
      break;
  }
  return 0;
}

void FillMask(std::uint8_t* row, int w, TPattern pattern, int y) {
  for (int x = 0; x < w; ++x) row[x] = MaskValue(pattern, x, y);
}

// width, height, bit count, pattern
void Screens(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    for (int pattern : {kBlend, kSlats, kZero}) {
      b->Args({800, 600, bits, pattern});
      b->Args({1280, 720, bits, pattern});
    }
  }
}

struct TScreen {
  int w, h, bits;
  TPattern pattern;
  TDIBX target, from, to;
  TBenchWipe wipe{&target, &from, &to};

  explicit TScreen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        bits(static_cast<int>(state.range(2))),
        pattern(static_cast<TPattern>(state.range(3))) {
    for (TDIBX* s : {&target, &from, &to}) s->SetSize(w, h, bits);
    from.Fill(bits == 32 ? 0x00336699u : 0x3333u);
    to.Fill(bits == 32 ? 0x00CC9966u : 0xCCCCu);
    wipe.Duration = 2;
    wipe.Position = 1;
    wipe.Prepare();
    for (int y = 0; y < h; ++y) FillMask(wipe.Mask.Lock(0, y), w, pattern, y);
  }
  std::int64_t Bytes() const { return std::int64_t{w} * h * (bits / 8); }
};

void BM_Memcpy(benchmark::State& state) {
  orvi::bench::MemcpyScreen<TScreen>(state);
}

void BM_WipeMaskStep(benchmark::State& state) {
  TScreen s(state);
  for (auto _ : state) {
    s.wipe.Step();
    benchmark::ClobberMemory();
  }
  Finish(state, s.Bytes());
}

// The three pixman peers over the screen of the first three arguments: OVER of an opaque picture
// through an a8 mask of the pattern, OVER through a solid mask of 128, ADD through the same.
enum TPixmanPeer { ppOverA8, ppOverSolid, ppAddSolid };

void PixmanPeer(benchmark::State& state, TPixmanPeer peer, TPattern pattern) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1)),
            bits = static_cast<int>(state.range(2));
  const bool wide = bits == 32;
  const int stride = w * (wide ? 4 : 2);
  const int maskStride = (w + 3) / 4 * 4;
  std::vector<std::uint32_t> dstBits(static_cast<std::size_t>(stride / 4 + 1) * h),
      srcBits(dstBits.size(), wide ? 0x00CC9966u : 0xCCCCCCCCu);
  std::vector<std::uint32_t> maskBits(static_cast<std::size_t>(maskStride / 4) * h);
  auto* maskBytes = reinterpret_cast<std::uint8_t*>(maskBits.data());
  for (int y = 0; y < h; ++y) FillMask(maskBytes + y * maskStride, w, pattern, y);
  const pixman_format_code_t dstFormat = wide ? PIXMAN_a8r8g8b8 : PIXMAN_r5g6b5;
  const pixman_format_code_t srcFormat = wide ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5;
  pixman_image_t* dst = pixman_image_create_bits(dstFormat, w, h, dstBits.data(), stride);
  pixman_image_t* src = pixman_image_create_bits(srcFormat, w, h, srcBits.data(), stride);
  pixman_image_t* mask = nullptr;
  if (peer == ppOverA8) {
    mask = pixman_image_create_bits(PIXMAN_a8, w, h, maskBits.data(), maskStride);
  } else {
    const pixman_color_t level{0, 0, 0, 0x8080};
    mask = pixman_image_create_solid_fill(&level);
  }
  const pixman_op_t op = peer == ppAddSolid ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  // pixman sets itself up on its first composite; that is no part of any figure.
  pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
  for (auto _ : state) {
    // The from image first, as the composition starts from it, then the to image over it.
    std::memset(dstBits.data(), 0x33, static_cast<std::size_t>(stride) * h);
    pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
    benchmark::ClobberMemory();
  }
  for (auto* image : {dst, src, mask}) pixman_image_unref(image);
  Finish(state, std::int64_t{w} * h * (bits / 8));
}

void BM_PixmanOverOpaqueA8(benchmark::State& state) {
  PixmanPeer(state, ppOverA8, static_cast<TPattern>(state.range(3)));
}

// ---- Every kind through CreateWipe, and the set-ups.

// width, height, bit count
void KindScreens(benchmark::internal::Benchmark* b) {
  for (int bits : {32, 16}) {
    b->Args({800, 600, bits});
    b->Args({1280, 720, bits});
  }
}

std::int64_t ScreenBytes(const benchmark::State& state) {
  return state.range(0) * state.range(1) * (state.range(2) / 8);
}

void BM_KindMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> a(static_cast<std::size_t>(ScreenBytes(state))), b(a.size(), 1);
  for (auto _ : state) {
    std::memcpy(a.data(), b.data(), a.size());
    benchmark::DoNotOptimize(a.data());
    benchmark::ClobberMemory();
  }
  Finish(state, ScreenBytes(state));
}

// A picture with gradients and grain, so that blurs, differences and rule images have work that
// a flat colour would not give them.
void Paint(TDIBX& surface, std::uint32_t seed) {
  const int w = surface.GetWidth(), h = surface.GetHeight();
  const int bytes = surface.GetBitCount() / 8;
  std::uint32_t x = seed;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = surface.Lock(0, y);
    for (int i = 0; i < w * bytes; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      row[i] = static_cast<std::uint8_t>((i / bytes * 255 / w + y * 255 / h) / 2 + (x & 15));
    }
    surface.Unlock();
  }
}

// The painted picture of the surface's size, depth and seed, painted once for the run and
// copied in, so that registering hundreds of runs does not paint hundreds of screens.
void CopyPainted(TDIBX& surface, std::uint32_t seed) {
  static std::map<std::tuple<int, int, int, std::uint32_t>, std::unique_ptr<TDIBX>> painted;
  const int w = surface.GetWidth(), h = surface.GetHeight(), bits = surface.GetBitCount();
  std::unique_ptr<TDIBX>& picture = painted[{w, h, bits, seed}];
  if (picture == nullptr) {
    picture = std::make_unique<TDIBX>();
    picture->SetSize(w, h, bits);
    Paint(*picture, seed);
  }
  const std::size_t rowBytes = static_cast<std::size_t>(w) * (bits / 8);
  for (int y = 0; y < h; ++y) {
    std::memcpy(surface.Lock(0, y), picture->Lock(0, y), rowBytes);
    picture->Unlock();
    surface.Unlock();
  }
}

// The three surfaces of a transition over the screen of the arguments.
struct TKindScreen {
  int w, h, bits;
  TDIBX target, from, to;
  explicit TKindScreen(const benchmark::State& state)
      : w(static_cast<int>(state.range(0))),
        h(static_cast<int>(state.range(1))),
        bits(static_cast<int>(state.range(2))) {
    for (TDIBX* s : {&target, &from, &to}) s->SetSize(w, h, bits);
    CopyPainted(from, 2463534242u);
    CopyPainted(to, 88675123u);
    // Kind 30 zooms through the screen's centre, as the project sets it at start-up.
    SetZoominCentre(w, h);
  }
  std::unique_ptr<TCustomWipe> Make(int kind) {
    return CreateWipe(static_cast<std::uint8_t>(kind), &target, &from, &to);
  }
};

constexpr const char* kRuleName = "rule";

// The rule image of kinds 19 to 21, served from memory: a layered image of the screen's size,
// a diagonal grey gradient with grain, so that every step turns a band of pixels.
class TBenchRules : public TRuleImageSource {
 public:
  bool RuleFileExists(const std::string& name) override { return name == kRuleName; }
  void LoadRuleFile(TStream& target, const std::string&) override {
    target.WriteBuffer(m_file.data(), static_cast<std::int64_t>(m_file.size()));
    target.SetPosition(0);
  }
  std::int32_t RuleIdentCode() override { return 0; }

  void Use(int w, int h) {
    if (w == m_w && h == m_h) return;
    m_w = w;
    m_h = h;
    orvi::test::TPlaneRows rows;
    for (int y = 0; y < h; ++y) {
      orvi::test::TBytes row(static_cast<std::size_t>((w * 3 + 3) / 4 * 4), 0);
      for (int x = 0; x < w; ++x) {
        const auto grey = static_cast<std::uint8_t>(((x + y) * 255 / (w + h)) ^ ((x * 7 + y) & 7));
        for (int c = 0; c < 3; ++c) row[static_cast<std::size_t>(3 * x + c)] = grey;
      }
      rows.push_back(row);
    }
    orvi::test::TBytes planes;
    orvi::test::PutPlane(planes, orvi::test::Zlib(orvi::test::RowsBody(rows)));
    orvi::test::PutPlane(planes, {});
    const std::string size =
        "Count=\"1\" Width=\"" + std::to_string(w) + "\" Height=\"" + std::to_string(h) + "\"";
    const std::string xml =
        orvi::test::XmlDeclaration() +
        orvi::test::XmlElement(
            "Frames", "Count=\"1\" CompType=\"0\" BlockWidth=\"0\"",
            orvi::test::XmlElement("Frame", "",
                                   orvi::test::XmlElement("Layers", size + " Bpp=\"24\"",
                                                          orvi::test::XmlElement("Layer", ""))));
    m_file = orvi::test::TeskXmlFile(xml, planes);
  }

 private:
  int m_w = 0, m_h = 0;
  orvi::test::TBytes m_file;
};

TBenchRules& Rules() {
  static TBenchRules rules;
  return rules;
}

// Set up as the driver does: Duration, Reverse, Position 0, the parameters (the kind's defaults
// from CreateWipe), the rule image's name, Prepare.
std::unique_ptr<TCustomWipe> Started(TKindScreen& s, int kind, std::int32_t duration) {
  Rules().Use(s.w, s.h);
  std::unique_ptr<TCustomWipe> wipe = s.Make(kind);
  if (wipe == nullptr) return wipe;
  wipe->Duration = duration;
  wipe->SetReverse(false);
  wipe->Position = 0;
  wipe->SetFileName(kRuleName);
  wipe->Prepare();
  return wipe;
}

// A hundred positions, each step one further, so that every step's progress value differs from
// the last (masks, angles and radii are redrawn) and no step reaches the end.
constexpr std::int32_t kStepDuration = 100;

void KindStep(benchmark::State& state, int kind) {
  TKindScreen s(state);
  std::unique_ptr<TCustomWipe> wipe = Started(s, kind, kStepDuration);
  if (wipe == nullptr) {
    state.SkipWithError("the kind makes no transition");
    return;
  }
  std::int32_t position = 0;
  for (auto _ : state) {
    position = position % (kStepDuration - 1) + 1;
    wipe->Position = position;
    benchmark::DoNotOptimize(wipe->Step());
    benchmark::ClobberMemory();
  }
  Finish(state, ScreenBytes(state));
}

void BM_SetReverse18(benchmark::State& state) {
  TKindScreen s(state);
  std::unique_ptr<TCustomWipe> wipe = Started(s, 18, kStepDuration);
  bool reverse = false;
  for (auto _ : state) {
    reverse = !reverse;
    wipe->SetReverse(reverse);
    benchmark::ClobberMemory();
  }
  Finish(state, ScreenBytes(state));
}

// The constructor (through the kind table) of a kind whose tables or copies are made there.
void KindConstructor(benchmark::State& state, int kind) {
  TKindScreen s(state);
  for (auto _ : state) {
    std::unique_ptr<TCustomWipe> wipe = s.Make(kind);
    benchmark::DoNotOptimize(wipe.get());
  }
  Finish(state, ScreenBytes(state));
}

// Made and prepared: the rule image read from memory, decoded, tiled and mapped.
void KindPrepared(benchmark::State& state, int kind) {
  TKindScreen s(state);
  for (auto _ : state) {
    std::unique_ptr<TCustomWipe> wipe = Started(s, kind, kStepDuration);
    benchmark::DoNotOptimize(wipe.get());
  }
  Finish(state, ScreenBytes(state));
}

bool IsMaskKind(int kind) {
  for (int k : {2, 3, 4, 5, 8, 9, 10, 11, 19, 31, 34, 35, 36, 37, 38}) {
    if (k == kind) return true;
  }
  return false;
}

bool IsFadeKind(int kind) {
  for (int k : {1, 12, 13, 14, 25, 26}) {
    if (k == kind) return true;
  }
  return false;
}

std::string StepName(int kind) {
  return std::string("BM_Kind") + (kind < 10 ? "0" : "") + std::to_string(kind) + "Step";
}

void RegisterAll() {
  using bench::RegisterCoded;
  using bench::RegisterPlain;
  RegisterPlain("BM_Memcpy", BM_Memcpy, Screens);
  RegisterCoded("BM_WipeMaskStep", BM_WipeMaskStep, Screens);
  RegisterPlain("BM_PixmanOverOpaqueA8", BM_PixmanOverOpaqueA8, Screens);

  RegisterPlain("BM_Memcpy", BM_KindMemcpy, KindScreens);
  for (int kind = 1; kind <= kWipeKindCount; ++kind) {
    RegisterCoded(
        StepName(kind), [kind](benchmark::State& state) { KindStep(state, kind); }, KindScreens);
  }
  RegisterPlain(
      "BM_PixmanOverA8", [](benchmark::State& state) { PixmanPeer(state, ppOverA8, kBlend); },
      KindScreens);
  RegisterPlain(
      "BM_PixmanOverSolid", [](benchmark::State& state) { PixmanPeer(state, ppOverSolid, kBlend); },
      KindScreens);
  RegisterPlain(
      "BM_PixmanAddSolid", [](benchmark::State& state) { PixmanPeer(state, ppAddSolid, kBlend); },
      KindScreens);
  RegisterCoded("BM_Kind18SetReverse", BM_SetReverse18, KindScreens);
  for (int kind : {24, 25, 26}) {
    RegisterCoded(
        "BM_Kind" + std::to_string(kind) + "Create",
        [kind](benchmark::State& state) { KindConstructor(state, kind); }, KindScreens);
  }
  for (int kind : {19, 20, 21}) {
    RegisterCoded(
        "BM_Kind" + std::to_string(kind) + "Prepare",
        [kind](benchmark::State& state) { KindPrepared(state, kind); }, KindScreens);
  }
}

// The names the ratio table points into, kept for the run.
std::vector<std::string>& Names() {
  static std::vector<std::string> names;
  return names;
}

// At 16 bits pixman takes its general path for an r5g6b5 picture OVER through a mask, solid or
// a8, and for ADD of one.
std::vector<bench::TRatioLine> Table() {
  std::vector<std::string>& names = Names();
  for (int kind = 1; kind <= kWipeKindCount; ++kind) names.push_back(StepName(kind));
  for (const char* setUp :
       {"BM_Kind18SetReverse", "BM_Kind24Create", "BM_Kind25Create", "BM_Kind26Create",
        "BM_Kind19Prepare", "BM_Kind20Prepare", "BM_Kind21Prepare"}) {
    names.push_back(setUp);
  }
  std::vector<bench::TRatioLine> table{{"BM_WipeMaskStep", "BM_PixmanOverOpaqueA8", nullptr, true}};
  for (int kind = 1; kind <= kWipeKindCount; ++kind) {
    const char* name = names[static_cast<std::size_t>(kind - 1)].c_str();
    if (IsMaskKind(kind)) {
      table.push_back({name, "BM_PixmanOverA8", nullptr, true});
    } else if (IsFadeKind(kind)) {
      table.push_back({name, "BM_PixmanOverSolid", nullptr, true});
      table.push_back({name, "BM_PixmanAddSolid", nullptr, true});
    } else {
      table.push_back({name, nullptr});
    }
  }
  for (std::size_t i = kWipeKindCount; i < names.size(); ++i) {
    table.push_back({names[i].c_str(), nullptr});
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  orvi::RuleImages() = &Rules();
  const std::vector<orvi::bench::TRatioLine> table = Table();
  return orvi::bench::Main(argc, argv, RegisterAll, table);
}

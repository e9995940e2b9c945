// tskconv: a companion of vrarc for users and tests, over the layered image reader and writer.
//
//   tskconv info FILE                           frames, sizes, bit counts, delays, keys, layers
//   tskconv topng FILE OUT.png [--frame N] [--ident CODE]
//                                               one frame's composite as an 8-bit RGBA PNG
//   tskconv totsk IN OUT.tsk [--comp 0|1|2] [--quality Q] [--ident CODE]
//                                               a picture (.tsk, .png, .bmp, .dib) as a .tsk
//
// Inputs are read by their extension as the player's loader dispatches them. Names on the
// command line are UTF-8. Outputs are written atomically and never over the input. Exit status:
// 0 on success, 1 on a failure (one line on standard error names the file and what is wrong),
// 2 on bad usage.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "core/sysutils.h"
#include "graphics/png.h"
#include "graphics/tesk/frame_list.h"
#include "platform/charset.h"
#include "platform/files.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: tskconv info FILE\n"
    "       tskconv topng FILE OUT.png [--frame N] [--ident CODE]\n"
    "       tskconv totsk IN OUT.tsk [--comp 0|1|2] [--quality Q] [--ident CODE]\n"
    "info prints each frame's size, bit count, delay, key and layers; topng writes one frame's\n"
    "picture (frame 0 unless --frame) as 8-bit RGBA; totsk reads a .tsk, .png, .bmp or .dib\n"
    "file and writes it as a layered image (--comp 0 zlib, the default, 1 raw, 2 JPEG at\n"
    "--quality, default 70). --ident gives the identification code of randomized files.\n"
    "Exit status: 0 success, 1 failure (a missing or damaged file), 2 bad usage.\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

// A failure reported as "tskconv: FILE: MESSAGE" (FILE UTF-8, MESSAGE system text).
struct TFailure {
  std::string What;
  std::string Message;
};

[[noreturn]] void Fail(const std::string& what, const std::string& message) {
  throw TFailure{what, message};
}

// The options after the two names: each "--name VALUE" must be one of `allowed`, an integer,
// and given once. False for bad usage.
bool ParseOptions(const std::vector<std::string>& args, std::size_t first,
                  const std::vector<std::string>& allowed, std::vector<std::int32_t>& values,
                  std::vector<bool>& given) {
  values.assign(allowed.size(), 0);
  given.assign(allowed.size(), false);
  for (std::size_t i = first; i < args.size(); i += 2) {
    std::size_t k = 0;
    while (k < allowed.size() && args[i] != "--" + allowed[k]) ++k;
    if (k == allowed.size() || given[k] || i + 1 >= args.size()) return false;
    if (!orvi::TryStrToInt(args[i + 1], values[k])) return false;
    given[k] = true;
  }
  return true;
}

// Reads a picture as the player's loader dispatches it by extension; every layer kept.
void LoadPicture(orvi::TTeskFrameList& list, const std::string& path) {
  if (orvi::platform::DirectoryExists(path)) Fail(path, "a folder, not a picture");
  if (!orvi::platform::FileExists(path)) Fail(path, "no such file");
  orvi::TTeskLoadOptions options;
  options.KeepLayers = true;
  try {
    list.LoadFromFile(path, options);
  } catch (const orvi::EOrviError& e) {
    Fail(path, e.what());
  }
  if (list.Count() == 0) Fail(path, "no picture (.tsk, .png, .bmp or .dib) or no frames");
}

// Whether two names are the same file (or the same name, for one that does not exist yet).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

void Save(const orvi::TMemoryStream& data, const std::string& out) {
  try {
    data.SaveToFile(out);
  } catch (const orvi::EOrviError& e) {
    Fail(out, e.what());
  }
}

int Info(const std::string& path) {
  orvi::TTeskFrameList list;
  LoadPicture(list, path);
  std::printf("frames %d\n", list.Count());
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const orvi::TTeskFrame& f = list.GetFrame(i);
    std::printf("frame %d: %dx%d, %d bits, delay %d, key %d, layers %d, alpha %s\n", i,
                f.Composite.GetWidth(), f.Composite.GetHeight(), f.Composite.GetBitCount(), f.Delay,
                f.TransRGB == -1 ? -1 : f.TransColor, f.Count(), f.HasAlpha() ? "yes" : "no");
    for (std::int32_t j = 0; j < f.Count(); ++j) {
      const orvi::TTeskLayer& l = f.GetLayer(j);
      std::printf("  layer %d: \"%s\" %dx%d, %d bits, %s, key %d, opacity %d, alpha %s%s\n", j,
                  orvi::platform::Cp932ToUtf8(l.Name).c_str(), l.Surface.GetWidth(),
                  l.Surface.GetHeight(), l.Surface.GetBitCount(), l.Visible ? "visible" : "hidden",
                  l.TransColor, l.Alpha, l.Surface.AlphaPlane() != nullptr ? "plane" : "none",
                  l.AlphaOn ? " (on)" : "");
    }
  }
  return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

int ToPng(const std::vector<std::string>& args) {
  std::vector<std::int32_t> v;
  std::vector<bool> given;
  if (!ParseOptions(args, 3, {"frame", "ident"}, v, given)) return Usage();
  const std::string& in = args[1];
  const std::string& out = args[2];
  if (SameFile(in, out)) Fail(out, "the output is the input");
  orvi::TTeskFrameList list(v[1]);
  LoadPicture(list, in);
  if (v[0] < 0 || v[0] >= list.Count()) Fail(in, "no frame " + std::to_string(v[0]));
  const orvi::TTeskFrame& f = list.GetFrame(v[0]);
  const orvi::TDIBSurface& c = f.Composite;
  const std::int64_t key = f.TransRGB == -1 ? -1 : f.TransColor;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(4 * static_cast<std::size_t>(c.GetWidth()) *
               static_cast<std::size_t>(c.GetHeight()));
  for (std::int32_t y = 0; y < c.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < c.GetWidth(); ++x) {
      const std::uint32_t pixel = c.GetPixel(x, y);
      const orvi::TColorEntry rgb = c.PixelToRGB8(pixel, orvi::TLowBits::Fill);
      std::uint8_t a = 255;
      if (c.AlphaPlane() != nullptr) {
        a = static_cast<std::uint8_t>(c.AlphaPlane()->GetPixel(x, y));
      } else if (key >= 0 && pixel == static_cast<std::uint32_t>(key)) {
        a = 0;
      }
      rgba.insert(rgba.end(), {rgb.R, rgb.G, rgb.B, a});
    }
  }
  orvi::TMemoryStream data;
  try {
    orvi::WritePng(data, c.GetWidth(), c.GetHeight(), rgba);
  } catch (const orvi::EOrviError& e) {
    Fail(in, e.what());
  }
  Save(data, out);
  return 0;
}

int ToTsk(const std::vector<std::string>& args) {
  std::vector<std::int32_t> v;
  std::vector<bool> given;
  if (!ParseOptions(args, 3, {"comp", "quality", "ident"}, v, given)) return Usage();
  if (!given[1]) v[1] = 70;
  if (v[0] < 0 || v[0] > 2 || v[1] < 0 || v[1] > 100) return Usage();
  const std::string& in = args[1];
  const std::string& out = args[2];
  if (SameFile(in, out)) Fail(out, "the output is the input");
  orvi::TTeskFrameList list(v[2]);
  LoadPicture(list, in);
  orvi::TMemoryStream data;
  try {
    list.SaveToStream(data, v[0], v[1]);
  } catch (const orvi::EOrviError& e) {
    Fail(in, e.what());
  }
  Save(data, out);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.size() == 2 && args[0] == "info") return Info(args[1]);
  if (args.size() >= 3 && args.size() % 2 == 1 && args[0] == "topng") return ToPng(args);
  if (args.size() >= 3 && args.size() % 2 == 1 && args[0] == "totsk") return ToTsk(args);
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
  }
  try {
    return Run(args);
  } catch (const TFailure& f) {
    std::fprintf(stderr, "tskconv: %s: %s\n", f.What.c_str(),
                 orvi::platform::Cp932ToUtf8(f.Message).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tskconv: %s\n", e.what());
  }
  return kExitFailure;
}

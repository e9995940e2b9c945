// Loading pictures into a drawing surface, and saving one as a Windows bitmap.

#include <cstring>
#include <string>

#include "core/jstrm.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/canvas.h"
#include "graphics/dibx.h"
#include "graphics/png.h"
#include "graphics/present.h"
#include "graphics/tesk/frame_list.h"
#include "platform/files.h"

namespace orvi {

namespace {

// Whether the last path component ends in ".bmp", in any letter case.
bool IsBmpName(const std::string& fileName) {
  const std::size_t dot = fileName.find_last_of('.');
  const std::size_t slash = fileName.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) return false;
  return AnsiLowerCase(fileName.substr(dot)) == ".bmp";
}

// The common last step of every load: the surface takes the picture's size at its own bit count
// and the present target converts the pixels into its format.
void CopyPicture(TCustomDIBX& surface, const TDIB& picture) {
  surface.SetSize(picture.GetWidth(), picture.GetHeight(), surface.GetBitCount());
  TPresentTarget* dc = surface.GetDC();
  if (dc == nullptr) return;
  struct TRelease {
    TCustomDIBX& s;
    ~TRelease() { s.ReleaseDC(); }
  } release{surface};
  const std::int32_t w = surface.GetWidth();
  const std::int32_t h = surface.GetHeight();
  // The target counts source rows from the bottom: the picture's h rows end at its top.
  dc->StretchDIBits(0, 0, w, h, 0, picture.GetHeight() - h, w, h, picture.GetBits(),
                    picture.GetInfo());
}

// Whether the stream holds `name` at `offset` from its start.
bool Probe(TStream& stream, std::int64_t offset, const char* name) {
  const std::size_t n = std::strlen(name);
  char got[8] = {};
  stream.SetPosition(offset);
  return stream.Read(got, static_cast<std::int64_t>(n)) == static_cast<std::int64_t>(n) &&
         std::memcmp(got, name, n) == 0;
}

}  // namespace

void TCustomDIBX::LoadFromFile(const std::string& fileName) {
  if (!platform::FileExists(fileName) || !IsBmpName(fileName)) return;
  TDIB dib;
  dib.LoadFromFile(fileName);
  if (dib.IsEmpty()) return;
  CopyPicture(*this, dib);
}

void TCustomDIBX::LoadFromStream(TStream& stream, std::int32_t identCode) {
  if (Probe(stream, 0, "BM")) {
    stream.SetPosition(0);
    TDIB dib;
    dib.LoadFromStream(stream);
    if (dib.IsEmpty()) return;
    CopyPicture(*this, dib);
  } else if (Probe(stream, 1, "PNG")) {
    stream.SetPosition(0);
    TDIBSurface picture;
    TPngKey key;
    ReadPng(stream, picture, key);
    if (picture.IsEmpty()) return;
    CopyPicture(*this, picture);
  } else if (Probe(stream, 0, "Tesk")) {
    TTeskFrameList list(identCode);
    stream.SetPosition(0);
    TTeskLoadOptions options;
    options.FirstFrameOnly = true;
    list.LoadFromStream(stream, options);
    CopyPicture(*this, list.GetFrame(0).Composite);
  }
}

void TCustomDIBX::SaveToFile(const std::string& fileName) {
  if (!IsBmpName(fileName)) return;
  TDIB bitmap;
  bitmap.SetSize(GetWidth(), GetHeight(), 24);
  if (!bitmap.IsEmpty()) {
    TDIBPresentTarget target(bitmap);
    StretchToDC(target, 0, 0, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
  }
  TMemoryStream data;
  WriteBmp(data, bitmap);
  data.SaveToFile(fileName);
}

}  // namespace orvi

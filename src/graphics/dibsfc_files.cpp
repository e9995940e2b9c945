// The image surface's file loads and saves, by extension: TGA, icon and cursor, or BMP.

#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/dibsfc.h"
#include "graphics/icon.h"
#include "platform/files.h"

namespace orvi {

namespace {

// Picks a format from the last four characters of a file name and routes loads and saves to the
// matching reader or writer. The short load and save calls forward to the Ex versions with fixed
// arguments. Loading clears the surface before opening the file, then decodes from the stream.
// Saving encodes into a memory stream first, and the disk is touched only once that has succeeded.
enum class TFileKind { Bmp, Tga, Icon };

// Folds only ASCII capitals, so "A.TGA" gives ".tga". A name under four characters or with any
// other ending, such as "a.jpeg", whose last four are "jpeg", counts as BMP.
TFileKind KindOf(const std::string& fileName) {
  if (fileName.size() < 4) return TFileKind::Bmp;
  std::string ext = fileName.substr(fileName.size() - 4);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (ext == ".tga") return TFileKind::Tga;
  if (ext == ".ico" || ext == ".cur") return TFileKind::Icon;
  return TFileKind::Bmp;
}

// Separates .cur from .ico once KindOf has chosen Icon; OR with 0x20 turns 'C' (0x43) into 'c'
// (0x63).
bool IsCursorName(const std::string& fileName) {
  if (fileName.size() < 4) return false;
  const char* ext = fileName.data() + fileName.size() - 4;
  return ext[0] == '.' && (ext[1] | 0x20) == 'c' && (ext[2] | 0x20) == 'u' &&
         (ext[3] | 0x20) == 'r';
}

}  // namespace

// The key colour, depth flag and options that come back are dropped with the locals.
void TDIBSurface::LoadFromFile(const std::string& fileName) {
  std::int64_t transColor = kIconKeyColor;
  bool is32Bit = false;
  TSaveOption options;
  LoadFromFileEx(fileName, transColor, false, false, is32Bit, options);
}

void TDIBSurface::SaveToFile(const std::string& fileName) const {
  SaveToFileEx(fileName, -1, nullptr, false, false, TPoint{});
}

void TDIBSurface::LoadFromFileEx(const std::string& fileName, std::int64_t& transColor,
                                 bool loadAlpha, bool showPicker, bool& is32Bit,
                                 TSaveOption& options) {
  Clear();
  is32Bit = false;
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  switch (KindOf(fileName)) {
    case TFileKind::Tga:
      ReadTgaFile(file, transColor, loadAlpha, options);
      return;
    case TFileKind::Icon:
      ReadIconFile(file, IsCursorName(fileName), showPicker, transColor, loadAlpha, is32Bit,
                   options);
      return;
    case TFileKind::Bmp:
      break;
  }
  // A BMP load reports no key colour, whatever the caller passed in.
  transColor = -1;
  LoadFromStream(file);
  // Alpha is the fourth byte of each 32-bit pixel, so pixel 2 has it at offset 11. It must be
  // copied out before the change to 24 bits, which leaves no room for it.
  if (loadAlpha && GetBitCount() == 32) {
    CreateAlpha();
    for (std::int32_t y = 0; y < GetHeight(); ++y) {
      const std::uint8_t* row = GetScanLine(y);
      std::uint8_t* alpha = AlphaPlane()->GetScanLine(y);
      for (std::int32_t x = 0; x < GetWidth(); ++x) alpha[x] = row[4 * x + 3];
    }
    SetBitCount(24);
    options.AlphaFromBitmap = true;
  }
}

void TDIBSurface::SaveToFileEx(const std::string& fileName, std::int64_t transColor,
                               const TDIB* alphaPlane, bool compress, bool alpha32,
                               TPoint hotSpot) const {
  // Encoded in memory first, then written through a temporary file and a rename: a picture that
  // cannot be written, or a failed write, leaves the old file as it was.
  TMemoryStream data;
  switch (KindOf(fileName)) {
    case TFileKind::Tga:
      WriteTgaFile(data, transColor, alphaPlane, compress);
      break;
    case TFileKind::Icon:
      WriteIconFile(data, IsCursorName(fileName), hotSpot, alpha32, alphaPlane, transColor);
      break;
    case TFileKind::Bmp:
      if (alphaPlane == nullptr) {
        WriteBmp(data, *this);
        break;
      }
      // The loop below reads one alpha byte per pixel over this surface's width and height, so the
      // plane must match in both and store 8 bits.
      if (alphaPlane->GetStorageBitCount() != 8 || alphaPlane->GetWidth() != GetWidth() ||
          alphaPlane->GetHeight() != GetHeight()) {
        throw EOrviError(kAlphaSizeError);
      }
      {
        // The method is const, so alpha is merged into a 32-bit copy.
        TDIB copy;
        copy.Assign(*this);
        copy.SetBitCount(32);
        for (std::int32_t y = 0; y < GetHeight(); ++y) {
          std::uint8_t* row = copy.GetScanLine(y);
          const std::uint8_t* alpha = alphaPlane->GetScanLine(y);
          for (std::int32_t x = 0; x < GetWidth(); ++x) row[4 * x + 3] = alpha[x];
        }
        WriteBmp(data, copy);
      }
      break;
  }
  std::string error;
  if (!platform::AtomicWriteFile(fileName, data.Memory(), static_cast<std::size_t>(data.GetSize()),
                                 &error)) {
    throw EOrviError("Cannot create file \"" + platform::HostPathText(fileName) + "\". " + error);
  }
}

}  // namespace orvi

// The writer of the layered image format: always the XML-headed generation ("TeskX200"), rows
// and never blocks, zlib, raw or JPEG pixel planes.

#include <memory>
#include <string>

#include "core/errors.h"
#include "core/rands.h"
#include "core/records.h"
#include "core/streams.h"
#include "core/vrfiles/archive.h"
#include "core/zlibstreams.h"
#include "core/zuxmls.h"
#include "graphics/tesk/frame_list.h"
#include "graphics/tesk/header.h"

namespace orvi {

namespace {

// The signature of the only generation the writer produces.
constexpr char kXmlSignature[] = "TeskX200";

// Six upper-case hexadecimal digits an entry: the Windows RGB value (red in the low byte), so
// the digits read blue, green, red. Entries back to back.
std::string PaletteText(const TDIB& picture, std::int32_t bpp) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t entries = std::size_t{1} << bpp;
  std::string text;
  text.reserve(6 * entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const TColorEntry& c = picture.ColorTable[i];
    const std::uint32_t rgb =
        std::uint32_t{c.R} | std::uint32_t{c.G} << 8 | std::uint32_t{c.B} << 16;
    for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(rgb >> shift) & 0xF];
  }
  return text;
}

void WritePaletteText(TZuXmlElement& layers, const TDIB& picture, std::int32_t bpp) {
  layers.AddChildText("RGB", PaletteText(picture, bpp));
}

// One plane record: int32 size and the coded plane; size 0 for a missing (alpha) plane.
void WritePlane(TStream& data, const TTeskHeaderRecord& header, std::int32_t identCode,
                const TDIBSurface* plane, bool isAlpha) {
  if (plane == nullptr) {
    WriteStreamInt(data, 0);
    return;
  }
  TMemoryStream body;
  if (header.CompType == 2 && !isAlpha) {
    // The JPEG coder takes the surface's colours at 8 bits a channel.
    plane->ExportToJPEG(body, header.CompLevel);
  } else {
    const std::int32_t height = plane->GetHeight();
    const std::int32_t rowBytes = plane->GetWidthBytes();
    if (header.Randomized != 0 && header.CompType != 2) {
      if (identCode == 0) throw EOrviError(kTeskNoIdentCode);
      TZuRandom order(identCode);
      order.InitPool(height);
      for (std::int32_t i = 0; i < height; ++i)
        body.Write(plane->GetScanLine(order.Draw()), rowBytes);
    } else {
      for (std::int32_t y = 0; y < height; ++y) body.Write(plane->GetScanLine(y), rowBytes);
    }
    if (header.CompType == 0 || header.CompType == 2) CompressStream(body, clDefault);
  }
  WriteStreamInt(data, static_cast<std::int32_t>(body.GetSize()));
  body.SaveToStream(data);
}

// The eight layer attributes in their stored order, then the pixel and alpha plane records.
void WriteLayerXml(TZuXmlElement& element, TStream& data, const TTeskHeaderRecord& header,
                   std::int32_t identCode, const TDIBSurface& pixels, bool visible,
                   std::int32_t transColor, std::int32_t alpha, bool alphaOn,
                   const std::string& name) {
  element.AddAttrInt("Left", 0);
  element.AddAttrInt("Top", 0);
  element.AddAttrBool("Visible", visible);
  element.AddAttrInt("TransColor", transColor);
  element.AddAttrInt("Alpha", alpha);
  element.AddAttrBool("AlphaOn", alphaOn);
  element.AddAttr("Name", name);
  element.AddAttrInt("Lock", 0);
  WritePlane(data, header, identCode, &pixels, false);
  WritePlane(data, header, identCode, pixels.AlphaPlane(), true);
}

void WriteFrameXml(TZuXmlElement& element, TStream& data, const TTeskHeaderRecord& header,
                   std::int32_t identCode, const TTeskFrame& frame) {
  element.AddAttr("Name", frame.Name);
  // The readers take this attribute as the composite's raw pixel value; writing TransRGB here
  // (a Windows colour) made a reloaded key a colour with red and blue swapped at 24 and 32 bits
  // and an unrelated value at the other depths. -1 still says the frame has no key.
  element.AddAttrInt("TransColor", frame.TransRGB == -1 ? -1 : frame.TransColor);
  element.AddAttrInt("Delay", frame.Delay);
  element.AddAttrInt("Disposal", frame.Disposal);
  TZuXmlElement& layers = element.AddChild("Layers");
  if (frame.Count() == 0) {
    // The composite goes out as one temporary layer of the same pixels and plane.
    const TDIBSurface& c = frame.Composite;
    const std::int32_t bpp = c.GetBitCount();
    layers.AddAttrInt("Count", 1);
    layers.AddAttrInt("Width", c.GetWidth());
    layers.AddAttrInt("Height", c.GetHeight());
    layers.AddAttrInt("Bpp", bpp);
    if (bpp <= 8) WritePaletteText(layers, c, bpp);
    WriteLayerXml(layers.AddChild("Layer"), data, header, identCode, c, true, -1, 255,
                  c.AlphaPlane() != nullptr, "Layer");
    return;
  }
  const TDIBSurface& first = frame.GetLayer(0).Surface;
  const std::int32_t bpp = first.GetBitCount();
  layers.AddAttrInt("Count", frame.Count());
  layers.AddAttrInt("Width", first.GetWidth());
  layers.AddAttrInt("Height", first.GetHeight());
  layers.AddAttrInt("Bpp", bpp);
  if (bpp <= 8) WritePaletteText(layers, first, bpp);
  for (std::int32_t j = 0; j < frame.Count(); ++j) {
    const TTeskLayer& layer = frame.GetLayer(j);
    WriteLayerXml(layers.AddChild("Layer"), data, header, identCode, layer.Surface, layer.Visible,
                  layer.TransColor, layer.Alpha, layer.AlphaOn, layer.Name);
  }
}

}  // namespace

TTeskHeaderRecord TTeskFrameList::FillHeader(std::int32_t compType, std::int32_t compLevel) const {
  const TTeskFrame& first = GetFrame(0);
  TTeskHeaderRecord h;
  h.Version = 200;
  h.Width = first.Width();
  h.Height = first.Height();
  h.Bpp = first.BitCount();
  h.Count = Count();
  h.SyncPal = 1;
  h.BGColor = BGColor;
  h.NotFillBG = NotFillBG ? 1 : 0;
  h.BlockWidth = 0;
  h.BlockHeight = 0;
  h.Randomized = IdentCode != 0 ? 1 : 0;
  h.CompType = static_cast<std::uint8_t>(h.Randomized != 0 ? 1 : compType);
  h.CompLevel = static_cast<std::uint8_t>(compLevel);
  return h;
}

void TTeskFrameList::SaveToStream(TStream& stream, std::int32_t compType,
                                  std::int32_t compLevel) const {
  const TTeskHeaderRecord h = FillHeader(compType, compLevel);
  TZuXml document;
  document.Name = "Frames";
  document.AddAttrInt("Version", h.Version);
  document.AddAttrInt("Width", h.Width);
  document.AddAttrInt("Height", h.Height);
  document.AddAttrInt("Bpp", h.Bpp);
  document.AddAttrInt("Count", h.Count);
  document.AddAttrBool("SyncPal", h.SyncPal != 0);
  document.AddAttrBool("Randomized", h.Randomized != 0);
  document.AddAttrInt("CompType", h.CompType);
  document.AddAttrInt("CompLevel", h.CompLevel);
  document.AddAttrInt("BGColor", h.BGColor);
  document.AddAttrInt("BlockWidth", h.BlockWidth);
  document.AddAttrInt("BlockHeight", h.BlockHeight);
  document.AddAttrBool("NotFillBG", h.NotFillBG != 0);
  TMemoryStream data;
  for (std::int32_t i = 0; i < Count(); ++i) {
    WriteFrameXml(document.AddChild("Frame"), data, h, IdentCode, GetFrame(i));
  }
  TMemoryStream text;
  document.SaveToStream(text);
  CompressStream(text, clDefault);
  // Everything is coded before the first byte goes out, so an error writes nothing.
  stream.Write(kXmlSignature, 8);
  WriteStreamInt(stream, static_cast<std::int32_t>(text.GetSize()));
  text.SaveToStream(stream);
  data.SaveToStream(stream);
}

void TTeskFrameList::SaveToFile(const std::string& fileName) const {
  TMemoryStream data;
  SaveToStream(data, 0, 70);
  data.SaveToFile(fileName);
}

void InstallTeskUncompressedProbe() {
  TeskUncompressedProbe() = [](TStream& file) { return IsUncompressedTeskFile(file); };
}

}  // namespace orvi

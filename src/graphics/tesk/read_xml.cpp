// The XML-headed layered image format: "TeskX" and a generation digit, the zlib-compressed XML
// header, then the plane records of every layer of every frame.

#include <memory>
#include <string>

#include "core/errors.h"
#include "core/records.h"
#include "core/sysutils.h"
#include "core/zuxmls.h"
#include "graphics/tesk/read_context.h"

namespace orvi {

namespace {

using tesk::RaiseDamaged;
using tesk::TReadContext;

// A missing attribute takes the default given here, so a root with no attributes reads as version
// 200, 100 by 100 pixels at 8 bits and a Count of 0, which loads no frame. CompType and CompLevel
// keep only their low byte.
TTeskHeaderRecord HeaderFromRoot(const TZuXmlElement& root) {
  TTeskHeaderRecord h;
  h.Version = root.GetAttrInt("Version", 200);
  h.Width = root.GetAttrInt("Width", 100);
  h.Height = root.GetAttrInt("Height", 100);
  h.Bpp = root.GetAttrInt("Bpp", 8);
  h.Count = root.GetAttrInt("Count", 0);
  h.SyncPal = root.GetAttrBool("SyncPal", false) ? 1 : 0;
  h.Randomized = root.GetAttrBool("Randomized", false) ? 1 : 0;
  h.CompType = static_cast<std::uint8_t>(root.GetAttrInt("CompType", 0));
  h.CompLevel = static_cast<std::uint8_t>(root.GetAttrInt("CompLevel", 0));
  h.BGColor = root.GetAttrInt("BGColor", 0);
  h.BlockWidth = root.GetAttrInt("BlockWidth", 32);
  h.BlockHeight = root.GetAttrInt("BlockHeight", 32);
  h.NotFillBG = root.GetAttrBool("NotFillBG", true) ? 1 : 0;
  return h;
}

// The colour table of the "RGB" text: six hexadecimal digits an entry, the Windows RGB value
// with red in the low byte.
void ReadColorText(const TZuXmlElement& layers, std::int32_t bpp, TDIBSurface& composite) {
  const std::string text = layers.GetChildText("RGB", "");
  const std::size_t entries = std::size_t{1} << bpp;
  // Checked once for all entries so that the substr calls below stay inside the text: at 4 bits,
  // 16 entries need 96 digits. Longer text is accepted and its tail ignored.
  if (text.size() < 6 * entries) throw EOrviError(kTeskNoColorTable);
  for (std::size_t i = 0; i < entries; ++i) {
    std::int32_t rgb = 0;
    // The $ prefix marks the digits as hexadecimal: "0000FF" gives 0xFF, which splits into red
    // 255, green 0, blue 0.
    if (!TryStrToInt("$" + text.substr(6 * i, 6), rgb)) RaiseDamaged();
    composite.ColorTable[i] =
        TColorEntry{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                    static_cast<std::uint8_t>(rgb >> 16)};
  }
  composite.UpdatePalette();
}

// Takes the layer's settings from its XML element and its planes from the stream behind the
// header. The element is not consulted for where the planes lie, so layers must be read in their
// stored order.
void ReadLayerXml(TReadContext& context, const TZuXmlElement& element, TTeskFrame& frame,
                  TTeskLayer& layer) {
  layer.Visible = element.GetAttrBool("Visible", true);
  layer.TransColor = element.GetAttrInt("TransColor", -1);
  layer.Alpha = element.GetAttrInt("Alpha", 255);
  layer.AlphaOn = element.GetAttrBool("AlphaOn", false);
  layer.Name = element.GetAttrStr("Name", "");
  tesk::ReadLayerPlanes(context, frame.Composite, layer, context.Header.Version >= 100,
                        tesk::akKeep);
  // The XML holds one colour table for the whole frame, so the layer takes the composite's.
  layer.Surface.ColorTable = frame.Composite.ColorTable;
}

void ReadFrameXml(TReadContext& context, const TZuXmlElement& element, TTeskFrame& frame) {
  frame.Name = element.GetAttrStr("Name", "");
  frame.TransColor = element.GetAttrInt("TransColor", -1);
  frame.Delay = element.GetAttrInt("Delay", 0);
  frame.Disposal = static_cast<std::uint8_t>(element.GetAttrInt("Disposal", 0));
  const TZuXmlElement* layers = element.FindChild("Layers");
  if (layers == nullptr) throw EOrviError(kTeskNoLayers);
  const std::int32_t count = layers->GetAttrInt("Count", 0);
  const std::int32_t bpp = layers->GetAttrInt("Bpp", 8);
  context.SizeSurface(frame.Composite, layers->GetAttrInt("Width", 100),
                      layers->GetAttrInt("Height", 100), bpp);
  if (bpp <= 8) ReadColorText(*layers, bpp, frame.Composite);
  tesk::SetTransRGBAndFill(context, frame);
  // Layer elements must follow one another from the first one on; other children may stand before
  // them. With RGB at index 0, first is 1 and layer j is child 1 + j. A missing or differently
  // named child counts as damage, but a Count of 0 passes without a Layer child.
  const int first = layers->IndexOfChild("Layer");
  for (std::int32_t j = 0; j < count; ++j) {
    const TZuXmlElement* child = first < 0 ? nullptr : layers->GetChild(first + j);
    if (child == nullptr || !child->NameIs("Layer")) RaiseDamaged();
    TTeskLayer& layer = frame.AddLayer();
    ReadLayerXml(context, *child, frame, layer);
    tesk::ComposeLayer(frame, j, layer);
  }
}

// The XML text of the header: N bytes of zlib stream, inflated to at most the settings' limit.
std::unique_ptr<TZuXml> ReadHeaderDocument(TReadContext& context) {
  const std::int32_t size = context.ReadInt();
  // Compared with what is left before copying, so that a damaged size never becomes a copy length.
  if (size < 0 || size > context.Left()) RaiseDamaged();
  TMemoryStream text;
  if (size > 0) CopyStream(text, context.Stream, size);
  tesk::Inflate(text, TeskReadSettings().HeaderLimit);
  auto document = std::make_unique<TZuXml>();
  document->LoadFromStream(text);
  return document;
}

}  // namespace

void TTeskFrameList::LoadFromStream(TStream& stream, TTeskLoadOptions options) {
  const std::int64_t start = stream.GetPosition();
  char signature[8] = {};
  const std::int64_t got = stream.Read(signature, 8);
  if (got < 5 || std::string(signature, 5) != "TeskX") {
    // The old-format loader must see the stream from its first signature byte.
    stream.SetPosition(start);
    LoadOldFormat(stream, options);
    return;
  }
  // The generation: a sixth character that is no number counts as 0.
  if (StrToIntDef(std::string(1, signature[5]), 0) > 2) throw EOrviError(kTeskUnreadable);
  // An unreadable generation has thrown before this and leaves the present frames in place; damage
  // found later finds them already dropped.
  Clear();
  TReadContext context(*this, stream, options);
  if (got < 8) RaiseDamaged();
  const std::unique_ptr<TZuXml> document = ReadHeaderDocument(context);
  const TZuXmlElement& root = *document;
  // Must be set before the first frame, because ReadLayerXml looks at context.Header.Version.
  context.Header = HeaderFromRoot(root);
  BGColor = context.Header.BGColor;
  NotFillBG = context.Header.NotFillBG != 0;
  for (std::int32_t i = 0; i < context.Header.Count; ++i) {
    const TZuXmlElement* child = root.GetChild(i);
    if (child == nullptr || !child->NameIs("Frame")) {
      // With a Count above 0 the first Frame element is required; after it, too high a Count just
      // ends the loop. Count 5 with two Frame elements loads two frames and still reaches
      // FinishLoad.
      if (i == 0) RaiseDamaged();
      break;
    }
    TTeskFrame& frame = AddFrame();
    ReadFrameXml(context, *child, frame);
    tesk::PostRead(context, frame);
  }
  tesk::FinishLoad(context);
}

}  // namespace orvi

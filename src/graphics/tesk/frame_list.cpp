/*
 * Owns the frames of an image and fills the list from a single PNG or bitmap, decoding straight
 * into a new frame's composite. Frames are held by pointer, so references to them survive further
 * AddFrame calls but end at Clear or the next load.
 */
#include "graphics/tesk/frame_list.h"

#include "core/errors.h"
#include "graphics/png.h"

namespace orvi {

TTeskFrameList::TTeskFrameList(std::int32_t identCode) : IdentCode(identCode) {}

TTeskFrameList::~TTeskFrameList() = default;

TTeskFrame& TTeskFrameList::GetFrame(std::int32_t index) const {
  if (index < 0 || index >= Count()) throw EOrviError(kTeskGetFrameError);
  return *m_frames[static_cast<std::size_t>(index)];
}

TTeskFrame& TTeskFrameList::AddFrame() {
  m_frames.push_back(std::make_unique<TTeskFrame>(this));
  return *m_frames.back();
}

void TTeskFrameList::Clear() {
  m_frames.clear();
}

void TTeskFrameList::TransColorToAlpha(TTeskFrame::TLayers keepLayers) {
  for (const auto& frame : m_frames) frame->TransColorToAlpha(keepLayers);
}

void TTeskFrameList::LoadPng(TStream& stream) {
  Clear();
  TTeskFrame& frame = AddFrame();
  TPngKey key;
  ReadPng(stream, frame.Composite, key);
  // Without a key the frame keeps its initial TransColor of 0.
  if (key.RGB >= 0) {
    frame.TransColor = key.Color;
    frame.TransRGB = key.RGB;
  }
}

void TTeskFrameList::LoadBmp(TStream& stream) {
  Clear();
  TTeskFrame& frame = AddFrame();
  TDIBSurface& c = frame.Composite;
  c.LoadFromStream(stream);
  if (c.GetBitCount() != 32) return;
  c.CreateAlpha();
  TDIBSurface& plane = *c.AlphaPlane();
  for (std::int32_t y = 0; y < c.GetHeight(); ++y) {
    const std::uint8_t* row = c.GetScanLine(y);
    std::uint8_t* alpha = plane.GetScanLine(y);
    // Pixel x = 2 takes its alpha from byte 11 of the row.
    for (std::int32_t x = 0; x < c.GetWidth(); ++x) alpha[x] = row[4 * x + 3];
  }
  // Comes last, since 24-bit pixels have no fourth byte left to read.
  c.SetBitCount(24);
}

}  // namespace orvi

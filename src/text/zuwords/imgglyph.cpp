// The inline picture glyph's picture list: its load and size, its animation and its copy.

#include <exception>
#include <memory>

#include "core/vrfiles/filemanager.h"
#include "graphics/dibx.h"
#include "scene/qitemex/images.h"
#include "text/zuwords/glyphs.h"
#include "text/zuwords/zuword.h"

namespace orvi {

TWdImg::TWdImg(TZuWord& document) : TWdReal(document) {}

TWdImg::~TWdImg() = default;

void TWdImg::Measure() {
  if (VrFileMan != nullptr && VrFileMan->Exists(Source)) {
    if (!Pictures) Pictures = std::make_unique<TOrviImageList>();
    try {
      Pictures->Load(this, Source, false);
    } catch (const std::exception&) {
      // A picture that cannot be read takes no room, as a missing one: the message still shows.
      Pictures.reset();
    }
    // An empty list (no cache, or a file without a frame) has no frame 0 to take a size from.
    if (const TOrviImageData* frame = Pictures ? Pictures->GetFrame(0) : nullptr) {
      Width = frame->GetSurface()->GetWidth();
      Height = frame->GetSurface()->GetHeight();
      return;
    }
  }
  Pictures.reset();
  Width = 0;
  Height = 0;
}

void TWdImg::Animate() {
  if (Pictures && Pictures->Advance()) Invalidate();
}

void TWdImg::ReleaseSurfaces() {
  if (Pictures) Pictures->ReleaseSurfaces();
}

void TWdImg::RestoreSurfaces() {
  if (Pictures) Pictures->RestoreSurfaces();
}

void TWdImg::Assign(const TWdGlyph& source) {
  TWdReal::Assign(source);
  if (const auto* img = dynamic_cast<const TWdImg*>(&source)) {
    Source = img->Source;
    VerticalAlign = img->VerticalAlign;
  }
  // The copy loads a list of its own (owned by it in the cache) when it is measured.
  Pictures.reset();
}

}  // namespace orvi

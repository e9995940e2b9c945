#pragma once

// The installed fonts over fontconfig and FreeType: one object, made by the host at start on
// the main thread, owns the one FreeType library handle and the one fontconfig configuration,
// and serves the face catalogue, the glyph rasteriser and the caption painter from them. None
// of their types appear here.

#include <memory>
#include <string>

#include "platform/caption_painter.h"
#include "platform/font_rasterizer.h"
#include "platform/fonts.h"

namespace orvi::platform {

struct TFontLayerOptions {
  // A fonts.conf to read instead of the system's (UTF-8 path); empty: the system's configuration.
  std::string ConfigFile;
  // The catalogue's answer to JapaneseSystem.
  bool JapaneseSystem = true;
};

// True when the user's locale (LC_ALL, else LC_MESSAGES, else LANG) is a Japanese one.
bool SystemLocaleIsJapanese();

class TFreeTypeFonts {
 public:
  // Reads the configuration and lists its faces; a configuration that cannot be read, or a
  // FreeType that cannot start, gives a layer without faces.
  explicit TFreeTypeFonts(const TFontLayerOptions& options);
  ~TFreeTypeFonts();
  TFreeTypeFonts(const TFreeTypeFonts&) = delete;
  TFreeTypeFonts& operator=(const TFreeTypeFonts&) = delete;

  // Each lives as long as this object.
  const TFontCatalog& Catalog() const;
  TFontRasterizer& Rasterizer();
  TCaptionPainter& Captions();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> m_impl;
};

}  // namespace orvi::platform

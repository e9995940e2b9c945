#pragma once

// What the demo game is, for its build-time programs and for the tests that hold its frames to
// an oracle: the scene, the two pictures and where they stand, the layer colour, and the names
// of its pages and variable.

#include <cstdint>

namespace orvi::demo {

inline constexpr std::int32_t kSceneWidth = 640;
inline constexpr std::int32_t kSceneHeight = 480;

inline constexpr const char* kTitle = "Orvi demo";
inline constexpr const char* kStartPage = "start.qsb";
inline constexpr const char* kClickPage = "click.qsb";
inline constexpr const char* kPictureName = "logo";
inline constexpr const char* kClickCounter = "clicks";

// The first picture and where the start page puts it.
inline constexpr const char* kLogoPng = "logo.png";
inline constexpr const char* kLogoTsk = "logo.tsk";
inline constexpr std::int32_t kLogoWidth = 160, kLogoHeight = 96;
inline constexpr std::int32_t kLogoLeft = 96, kLogoTop = 120;

// The second picture and where the first click moves the picture.
inline constexpr const char* kLogo2Png = "logo2.png";
inline constexpr const char* kLogo2Tsk = "logo2.tsk";
inline constexpr std::int32_t kLogo2Width = 112, kLogo2Height = 112;
inline constexpr std::int32_t kMovedLeft = 400, kMovedTop = 260;

// The active layer's colour as the start page sets it (0x00BBGGRR, as a script's colours are),
// and whether the start page sets it (without it the layer keeps its default, black).
inline constexpr bool kSetsLayerColor = true;
inline constexpr std::uint32_t kLayerColor = kSetsLayerColor ? 0x00603A1E : 0;

}  // namespace orvi::demo

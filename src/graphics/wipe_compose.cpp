// The scalar reference of the row compositions, and the choice of form by the row routines' coding.

#include "graphics/wipe_compose.h"

#include <bit>
#include <cstring>

#include "graphics/dibx_rows.h"

namespace orvi {

namespace compose_detail {

namespace {

// Copying through memcpy lets a pixel be read at any byte address without alignment or aliasing
// trouble.
template <typename TPixel>
TPixel LoadPixel(const std::uint8_t* row, std::int32_t x) {
  TPixel v;
  std::memcpy(&v, row + static_cast<std::size_t>(x) * sizeof(TPixel), sizeof(TPixel));
  return v;
}

template <typename TPixel>
void StorePixel(std::uint8_t* row, std::int32_t x, TPixel v) {
  std::memcpy(row + static_cast<std::size_t>(x) * sizeof(TPixel), &v, sizeof(TPixel));
}

// Weighs a channel without moving it down to bit 0; the last AND drops the fraction bits that fall
// below it. With channel 0x7E0, t full, f zero and m = 128, 2016 * 128 >> 8 is 0x3F0, which the
// AND cuts to 0x3E0, level 31 of 63.
std::uint32_t Weigh(std::uint32_t t, std::uint32_t f, std::uint32_t m, std::uint32_t channel) {
  return (((t & channel) * m + (f & channel) * (255 - m)) >> 8) & channel;
}

}  // namespace

void ScalarRow32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                 const std::uint8_t* mask, std::int32_t count, bool hard) {
  for (std::int32_t x = 0; x < count; ++x) {
    const std::uint32_t m = mask[x];
    const auto t = LoadPixel<std::uint32_t>(to, x);
    const auto f = LoadPixel<std::uint32_t>(from, x);
    std::uint32_t v;
    // The two ends need their own branches because the weights sum to 255 while the shift divides
    // by 256: a byte of 200 at m = 255 would come out as 199. Zero is tested first so that hard
    // affects only nonzero mask values.
    if (m == 0) {
      v = f;
    } else if (m == 255 || hard) {
      v = t;
    } else {
      // Bytes one at a time: each product stays below 2^16, so no byte carries into the next.
      v = 0;
      // For example, bytes 200 and 100 at m = 128 give (25600 + 12700) >> 8 = 149.
      for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        const std::uint32_t tb = (t >> shift) & 0xFF, fb = (f >> shift) & 0xFF;
        v |= ((tb * m + fb * (255 - m)) >> 8) << shift;
      }
    }
    StorePixel(dest, x, v);
  }
}

void ScalarRow16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                 const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks) {
  for (std::int32_t x = 0; x < count; ++x) {
    const std::uint32_t m = mask[x];
    const std::uint32_t t = LoadPixel<std::uint16_t>(to, x);
    const std::uint32_t f = LoadPixel<std::uint16_t>(from, x);
    std::uint32_t v;
    if (m == 0) {
      v = f;
    } else if (m == 255) {
      v = t;
    } else {
      // Bits outside the three masks become 0 in a blended pixel, whereas the two branches above
      // copy them unchanged.
      v = Weigh(t, f, m, masks[0]) | Weigh(t, f, m, masks[1]) | Weigh(t, f, m, masks[2]);
    }
    StorePixel(dest, x, static_cast<std::uint16_t>(v));
  }
}

bool ChannelRuns(const TChannelMasks& masks, std::array<TChannelRun, 3>& runs) {
  for (std::size_t i = 0; i < masks.size(); ++i) {
    const std::uint32_t m = masks[i];
    // Zero has to be refused before the shift below, since countr_zero would return 32 and
    // shifting by that is undefined.
    if (m == 0 || m > 0xFFFF) return false;
    const std::int32_t shift = std::countr_zero(m);
    // Mask 0x7E0 gives shift 5 and run 63, which passes; 0x500 gives run 5, and 5 & 6 is not zero,
    // so it is refused.
    const std::uint32_t run = m >> shift;
    // A run of ones is one less than a power of two.
    if ((run & (run + 1)) != 0 || run > 0xFF) return false;
    // A later mask can still fail after this store, so the runs are meaningful only when the
    // result is true.
    runs[i] = {shift, run};
  }
  return true;
}

}  // namespace compose_detail

namespace {

// The row routine of the form in use.
template <typename TRow>
TRow* Pick(TRow* scalar, TRow* sse2, TRow* avx2) {
  // The coding is asked for on every call, so a change takes effect from the next row composed.
  switch (GetRowCode()) {
    case rcAVX2:
      return avx2;
    case rcSSE2:
      return sse2;
    case rcPortable:
      break;
  }
  return scalar;
}

}  // namespace

void ComposeRow32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                  const std::uint8_t* mask, std::int32_t count, bool hard) {
  Pick(&compose_detail::ScalarRow32, &compose_detail::SSE2Row32, &compose_detail::AVX2Row32)(
      dest, to, from, mask, count, hard);
}

void ComposeRow16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                  const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks) {
  Pick(&compose_detail::ScalarRow16, &compose_detail::SSE2Row16, &compose_detail::AVX2Row16)(
      dest, to, from, mask, count, masks);
}

}  // namespace orvi

#pragma once
// The constants that the program shares with the instrument's firmware (identity and
// scrambling). Both the program and the simulated instrument take them from here.
#include <array>
#include <cstdint>

namespace zi516 {

// USB identity of the instrument.
inline constexpr uint16_t kInstrumentVendorId = 0xC251;
inline constexpr uint16_t kInstrumentProductId = 0x0516;

// Added by the instrument to every status word after XOR with the request's nonce.
inline constexpr uint32_t kStatusAddend = 0x5A3C9E71u;

// Scrambles the directory of the package appended to the executable (cyclic XOR).
inline constexpr std::array<uint8_t, 7> kPackageKey = {0x5A, 0x49, 0x2D, 0x35, 0x31, 0x36, 0xA7};

// The message framing on the HID link has its home in core/device/framing.h.
// Input report length of the instrument, report-ID byte included.
inline constexpr uint16_t kInstrumentInputReportLength = 65;

}  // namespace zi516

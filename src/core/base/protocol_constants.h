#pragma once
// The protocol constants that the program shares with the instrument's firmware.
// Both the program and the simulated instrument take them from here, and nowhere else.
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

// Message framing on the HID link. Outbound (program to instrument): one sync word, then
// length and type, payload following at once. Inbound: two sync words in a header report
// of its own, then length, byte-sum checksum and type.
inline constexpr uint32_t kOutboundSync = 0x5555AAAAu;
inline constexpr uint32_t kInboundSync0 = 0xAAAAAAAAu;
inline constexpr uint32_t kInboundSync1 = 0x55555555u;
// Largest inbound payload the program accepts; a multiple of 64.
inline constexpr uint32_t kMaxMessageLength = 200000;
// Input report length of the instrument, report-ID byte included.
inline constexpr uint16_t kInstrumentInputReportLength = 65;

}  // namespace zi516

// The program's name, version, maker and web addresses, in one place.
#pragma once

namespace Branding {
inline constexpr const char* ProgramName = "Kerfline Pattern Printer";
inline constexpr const char* Version = "1.1";
inline constexpr const char* MakerName = "Kerfline Workshop";
// Shown as the link's text and in the window caption.
inline constexpr const char* WebSiteText = "www.kerfline.example";
inline constexpr const char* WebSiteUrl = "https://www.kerfline.example/";
inline constexpr const char* DonationUrl = "https://www.kerfline.example/donation.htm";
}  // namespace Branding

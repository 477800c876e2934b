#pragma once
// Whether this test program was built with AddressSanitizer: such a tree runs several times slower,
// so the heaviest tables ride a sample of their cases there, and the heap counter must be present.

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool k_bSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool k_bSanitized = true;
#else
inline constexpr bool k_bSanitized = false;
#endif
#else
inline constexpr bool k_bSanitized = false;
#endif

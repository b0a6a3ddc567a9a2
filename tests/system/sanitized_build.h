#pragma once
// Whether this test program is built with the sanitizers. Their runtime needs descriptors of
// its own for some checks (the undefined-behaviour checker reads an object's memory through a
// pipe before it trusts its type: with no descriptor left, every such check fails and ends
// the program), so what takes every descriptor a process may open runs only without them.

namespace TestSupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace TestSupport

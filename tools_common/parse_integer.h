#pragma once
// The one integer parser of metersim and meterctl.  Strict: the whole text is
// the number (no blanks, no '+', no "0x"), a leading '-' only where the caller
// allows it, and a value outside the caller's range or the target type is an
// error, never a wrapped number.

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace tools {

enum class Sign {
    None,    // digits only
    Minus,   // an optional leading '-' (never taken by an unsigned type)
};

// T is always named by the caller, so the range cannot silently pick the type.
template <std::integral T>
    requires(!std::same_as<T, bool>)
std::optional<T> parseInteger(std::string_view text, std::type_identity_t<T> min, std::type_identity_t<T> max,
                              Sign sign, int base = 10)
{
    if (text.empty() || (text.front() == '-' && sign == Sign::None))
        return std::nullopt;
    T value{};
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value, base);
    if (error != std::errc() || end != last || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace tools

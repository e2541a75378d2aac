#pragma once
// Test vectors written as hex text: "02 4B 00 03", "024b000003", or runs of
// pairs split over lines. Whitespace separates runs; every run must hold an
// even number of hex digits. Anything else throws, so a mistyped vector fails
// its test instead of quietly losing or shifting a byte.
//
// Header only and without Qt, so the protocol tests can use it too; Qt tests
// ask for a QByteArray: hexBytes<QByteArray>("02 03").

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

namespace detail {

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

[[noreturn]] inline void reject(std::string_view text, std::size_t at, const char* why)
{
    throw std::invalid_argument("hex vector \"" + std::string(text) + "\": " + why + " at character "
                                + std::to_string(at));
}

} // namespace detail

// Bytes is any sequence with push_back: std::vector<std::uint8_t>, QByteArray.
template <typename Bytes = std::vector<std::uint8_t>>
Bytes hexBytes(std::string_view text)
{
    Bytes bytes;
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (detail::isBlank(c)) {
            if (high >= 0)
                detail::reject(text, i, "odd number of digits in a run");
            continue;
        }
        const int digit = detail::hexDigit(c);
        if (digit < 0)
            detail::reject(text, i, "not a hex digit");
        if (high < 0) {
            high = digit;
            continue;
        }
        bytes.push_back(static_cast<typename Bytes::value_type>(high * 16 + digit));
        high = -1;
    }
    if (high >= 0)
        detail::reject(text, text.size(), "odd number of digits in a run");
    return bytes;
}

// A fixed-size frame (std::array): the text must hold exactly that many bytes.
template <typename Frame>
Frame hexFrame(std::string_view text)
{
    const auto bytes = hexBytes(text);
    Frame frame{};
    if (bytes.size() != frame.size())
        throw std::invalid_argument("hex vector \"" + std::string(text) + "\": " + std::to_string(bytes.size())
                                    + " bytes for a frame of " + std::to_string(frame.size()));
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<typename Frame::value_type>(bytes[i]);
    return frame;
}

// Joins byte vectors: cat({header, hexBytes("A5 00"), set}).
inline std::vector<std::uint8_t> cat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// "02 4B 00 03": upper-case pairs separated by single blanks.
inline std::string hexText(const std::uint8_t* data, std::size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ' ';
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

template <typename Container>
std::string hexText(const Container& bytes)
{
    return hexText(bytes.data(), bytes.size());
}

} // namespace test_support

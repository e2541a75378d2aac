#pragma once
// A system locale whose decimal point is a comma, for tests of output that
// must not follow the C library's LC_NUMERIC (a Qt program runs with the
// user's). scripts/install-deps generates it, so a test that cannot have it
// fails instead of skipping.

#include <clocale>
#include <cstring>
#include <string>

namespace test_support {

inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

inline std::string commaLocaleMissing()
{
    return std::string("the locale ") + kCommaLocale + " is not installed (scripts/install-deps generates it)";
}

// Switches LC_NUMERIC of this process to kCommaLocale while it lives.
class CommaNumericLocale {
public:
    CommaNumericLocale()
    {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        m_previous = current ? current : "C";
        m_active = std::setlocale(LC_NUMERIC, kCommaLocale) != nullptr
            && std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    }
    ~CommaNumericLocale() { std::setlocale(LC_NUMERIC, m_previous.c_str()); }
    CommaNumericLocale(const CommaNumericLocale&) = delete;
    CommaNumericLocale& operator=(const CommaNumericLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    bool m_active = false;
};

} // namespace test_support

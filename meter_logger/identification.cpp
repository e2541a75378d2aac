/*
 * Decides the meter model from its identification reply. EvaluateIdentification reads the first
 * three characters as a number, while SearchReplyAccepted and ReplyModel look for "590" in the
 * first four, ReplyModel also accepting a leading "589".
 */
#include "meter_logger/identification.h"

#include "meter_logger/protocol.h"

#include <charconv>

namespace logger {

using namespace protocol;

namespace {

bool isKnownModel(long long model)
{
    return model == kModel589 || model == kModel590;
}

// A whole decimal integer with an optional sign, nothing else.
bool readInteger(std::string_view text, long long& value)
{
    // from_chars rejects a leading plus, so it is stripped here; a minus is still parsed, and
    // trailing text such as the A in "59A" fails because ptr stops short of last.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), last, value);
    return ec == std::errc() && ptr == last;
}

bool fourContain590(std::string_view reply)
{
    return reply.size() >= kIdReplySize && reply.substr(0, kIdReplySize).find(kIdModelText) != std::string_view::npos;
}

} // namespace

IdentificationResult EvaluateIdentification(std::string_view reply, int meterModel, int configuredModel)
{
    // A reply that is no number keeps meterModel, so with meterModel 0 it is refused; "123"
    // switches to configuredModel instead.
    IdentificationResult result{false, meterModel};
    long long number = 0;
    if (readInteger(reply.substr(0, kIdModelDigits), number))
        result.meterModel = isKnownModel(number) ? static_cast<int>(number) : configuredModel;
    result.accepted = isKnownModel(result.meterModel);
    return result;
}

bool SearchReplyAccepted(std::span<const std::uint8_t> bytesRead)
{
    const std::string_view text(reinterpret_cast<const char*>(bytesRead.data()), bytesRead.size());
    return fourContain590(text);
}

std::optional<int> ReplyModel(std::string_view reply)
{
    if (fourContain590(reply))
        return kModel590;
    if (reply.size() >= kIdReplySize && reply.substr(0, kIdModelDigits) == kIdModel589Text)
        return kModel589;
    return std::nullopt;
}

int ConfiguredModelFromSetting(long long stored)
{
    return stored == kModel589 ? kModel589 : kModel590;
}

} // namespace logger

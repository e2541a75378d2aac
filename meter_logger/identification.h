#pragma once
// Evaluation of the meter's 4-character identification reply.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace logger {

struct IdentificationResult {
    bool accepted = false;
    int meterModel = 0;   // the model after the evaluation
};

// The first three characters decide the model: 589 or 590 as read, any other
// number falls back to configuredModel, a non-number keeps meterModel.
// Accepted when the model is then 589 or 590.
IdentificationResult EvaluateIdentification(std::string_view reply, int meterModel, int configuredModel);

// Port search at start-up: at least 4 bytes read and "590" within the first
// four.  A 589 is not found here; the supervision takes it over a second later.
bool SearchReplyAccepted(std::span<const std::uint8_t> bytesRead);

// The meter a reply names, by its first four characters: 590 when "590"
// stands anywhere in them, 589 when they begin with "589"; nothing for any
// other reply or for fewer than four characters.  A frame that arrives while
// offline is identified by this, and so is meterctl's probe: a rule that knew
// only "590" would leave a streaming 589 unidentified for ever.
std::optional<int> ReplyModel(std::string_view reply);

// The settings value Link/Model: anything but 589 or 590 counts as 590.
int ConfiguredModelFromSetting(long long stored);

} // namespace logger

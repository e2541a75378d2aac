#pragma once
// Evaluation of the meter's 4-character identification reply.

#include <span>
#include <cstdint>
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

// Port search: at least 4 bytes read and "590" within the first four.
bool SearchReplyAccepted(std::span<const std::uint8_t> bytesRead);

// In-band identification: the 4-byte reply (empty when fewer arrived)
// contains "590".
bool InBandReplyAccepted(std::string_view reply);

// The settings value Link/Model: anything but 589 or 590 counts as 590.
int ConfiguredModelFromSetting(long long stored);

} // namespace logger

#pragma once
// The four meter models as data, and the link state that follows the current model.

#include "meter_thermocouple/panel_state.h"
#include "meter_thermocouple/protocol.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace thermo {

using IdText = std::array<std::uint8_t, kIdTextSize>;

enum class SpecPicture { Spec520, Spec521, Spec522, Spec523 };   // key legend of the panel
enum class TypePicture { K, KJ };                                // type legend of the panel

struct ModelInfo {
    IdText idText;                  // the meter's whole identification reply
    int modelNumber;
    std::string_view description;   // shown by the link test as "Model:"
    int channels;                   // 1: timer in the sub display; 2: T2 in the sub display
    std::size_t frameLength;
    SpecPicture specPicture;
    TypePicture typePicture;
    bool channelLabels;             // lblt1 and lblt2 shown
    std::string_view ttHint;        // hint of btnTT
};

// Searched in this order.
inline constexpr std::array<ModelInfo, 4> kModels{{
    {{'5', '2', '0', kIdTextTerminator}, 520, "One channel, K type thermometer.", 1, 8,
     SpecPicture::Spec520, TypePicture::K, false, kHintTimer},
    {{'5', '2', '1', kIdTextTerminator}, 521, "Two channel, K type thermometer.", 2, 8,
     SpecPicture::Spec521, TypePicture::K, true, kHintSelector},
    {{'5', '2', '2', kIdTextTerminator}, 522, "One channel, K J type thermometer.", 1, 8,
     SpecPicture::Spec522, TypePicture::KJ, false, kHintTimer},
    {{'5', '2', '3', kIdTextTerminator}, 523, "Two channel, K J type thermometer.", 2, 8,
     SpecPicture::Spec523, TypePicture::KJ, true, kHintSelector},
}};

namespace detail {
constexpr bool framesFit()
{
    for (const auto& m : kModels)
        if (m.frameLength != kMeterFrameSize)
            return false;
    return true;
}
} // namespace detail
// MeterFrame has a fixed size; a model with another frame length needs a wider frame type first.
static_assert(detail::framesFit(), "every model's frame length must equal kMeterFrameSize");

// The link state that belongs to the current model.
class ModelState {
public:
    const ModelInfo* row() const { return m_row; }
    void setRow(const ModelInfo* row) { m_row = row; }

    // 0 before any model was applied.
    int CurrentModel() const { return m_row ? m_row->modelNumber : 0; }
    std::string_view ModelDescription() const { return m_row ? m_row->description : std::string_view{}; }
    // 1 before any model, so a reader that sizes by channels always gets a usable count.
    int Channels() const { return m_row ? m_row->channels : 1; }
    std::size_t FrameLength() const { return m_row ? m_row->frameLength : kDefaultFrameLength; }

private:
    const ModelInfo* m_row = nullptr;
};

// The row of an exactly matching IdText (length and every byte), or nullptr.
const ModelInfo* FindModel(std::span<const std::uint8_t> idText);

// Applies the first row whose IdText equals `idText` as a whole: the model state and the
// panel's model effects.  Without a match nothing changes and the result is false.
bool ApplyModel(std::span<const std::uint8_t> idText, ModelState& model, PanelState& panel);

// IdText of `modelNumber`; any number outside 520..523 gives the row of 520.
const IdText& ModelIdText(int modelNumber);

// How many of `waiting` bytes the identification exchange reads: 0 when fewer than the four
// of an IdText wait (the port is not identified), otherwise at most kIdReplyReadLimit.
std::size_t IdReplyBytesToRead(std::size_t waiting);

// Evaluates the bytes read after "K": identified only when they are exactly one IdText.
// Replies longer than kIdReplyReadLimit are cut before the comparison, which keeps them unmatched.
bool EvaluateIdentification(std::span<const std::uint8_t> reply, ModelState& model, PanelState& panel);

} // namespace thermo

/*
 * Maps a meter's identification reply to one row of kModels and copies that row's effects into the
 * model state and the panel. EvaluateIdentification checks the reply length, then ApplyModel finds
 * the row with FindModel and, on a match, sets it and the panel's legends, labels and hint.
 */
#include "meter_thermocouple/model.h"

#include <algorithm>

namespace thermo {

const ModelInfo* FindModel(std::span<const std::uint8_t> idText)
{
    for (const auto& row : kModels)
        if (std::ranges::equal(idText, row.idText))
            return &row;
    return nullptr;
}

bool ApplyModel(std::span<const std::uint8_t> idText, ModelState& model, PanelState& panel)
{
    const ModelInfo* row = FindModel(idText);
    if (!row)
        return false;
    model.setRow(row);
    // Each picture flag is recomputed, so switching from 521 to 522 also turns the 521 picture
    // off.
    panel.imgSpec520 = row->specPicture == SpecPicture::Spec520;
    panel.imgSpec521 = row->specPicture == SpecPicture::Spec521;
    panel.imgSpec522 = row->specPicture == SpecPicture::Spec522;
    panel.imgSpec523 = row->specPicture == SpecPicture::Spec523;
    panel.imgtk = row->typePicture == TypePicture::K;
    panel.imgtkj = row->typePicture == TypePicture::KJ;
    panel.lblt1 = row->channelLabels;
    panel.lblt2 = row->channelLabels;
    panel.btnTTHint = row->ttHint;
    return true;
}

const IdText& ModelIdText(int modelNumber)
{
    for (const auto& row : kModels)
        if (row.modelNumber == modelNumber)
            return row.idText;
    return kModels.front().idText;
}

std::size_t IdReplyBytesToRead(std::size_t waiting)
{
    if (waiting < kIdTextSize)
        return 0;
    return std::min(waiting, kIdReplyReadLimit);
}

bool EvaluateIdentification(std::span<const std::uint8_t> reply, ModelState& model, PanelState& panel)
{
    if (reply.size() < kIdTextSize)
        return false;
    // A reply of 5 to 8 bytes, or a longer one cut to 8, differs in length from every 4-byte
    // IdText, so only an exact 4-byte reply matches.
    return ApplyModel(reply.first(std::min(reply.size(), kIdReplyReadLimit)), model, panel);
}

} // namespace thermo

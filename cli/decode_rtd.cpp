// meterctl decode --family rtd: every complete frame of the capture, decoded as
// on a connected link.
#include "cli/command.h"
#include "meter_logger/frames.h"
#include "meter_logger/protocol.h"
#include "meter_logger/reading.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <span>

namespace {

template <typename Real>
std::string degreesText(const logger::ValueField<Real>& field)
{
    if (field.OverRange || field.Open)
        return logger::FormatHundredths(static_cast<std::int32_t>(logger::protocol::kMissingDegrees * 100), false, ".");
    return logger::FormatHundredths(field.Magnitude, field.Negative, ".");
}

std::string timeDigitsText(const logger::MeterReading& reading)
{
    std::string text;
    for (const int code : reading.TimeDigits)
        text += "0123456789abcdef"[code & 0x0F];
    return text;
}

void writeLine(const logger::MeterReading& r, std::ostream& out)
{
    out << logger::ShownValueText(r, ".") << ',' << r.UnitText << ',' << logger::StatusWords(r) << ','
        << degreesText(r.Current) << ',' << degreesText(r.Maximum) << ',' << degreesText(r.Minimum) << ','
        << int{r.Recording} << ',' << r.MaxMinMode << ',' << int{r.Blink} << ',' << int{r.Relative} << ','
        << int{r.Hold} << ',' << int{r.LowBattery} << ',' << int{r.AutoOff} << ',' << timeDigitsText(r) << '\n';
}

int decodeRtd(const std::vector<unsigned char>& bytes, int model, std::ostream& out, std::ostream& err)
{
    if (model != 0 && model != logger::protocol::kModel589 && model != logger::protocol::kModel590) {
        err << "meterctl: --model for rtd is 589 or 590\n";
        return cli::ExitUsage;
    }
    out << "value,unit,status,current,maximum,minimum,recording,maxmin_mode,blink,relative,hold,low_battery,"
           "auto_off,time_digits\n";
    logger::FrameAssembler assembler;
    logger::MeterReading reading;
    const std::span<const std::uint8_t> all(bytes.data(), bytes.size());
    // Fed in receive-event sized pieces, as the program reads the port.
    for (std::size_t at = 0; at < all.size(); at += logger::protocol::kReceiveChunk) {
        assembler.append(all.subspan(at, std::min(logger::protocol::kReceiveChunk, all.size() - at)));
        while (assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
            logger::DecodeFrame(assembler.takeFrame(), reading);
            writeLine(reading, out);
        }
    }
    return out ? cli::ExitOk : cli::ExitFailure;
}

const cli::RegisterDecoder registration{cli::Decoder{"rtd", decodeRtd}};

} // namespace

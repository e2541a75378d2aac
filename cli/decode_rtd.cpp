// meterctl decode --family rtd: every complete frame of the capture, decoded as
// on a connected link.
#include "cli/command.h"
#include "cli/rtd_rows.h"
#include "meter_logger/frames.h"
#include "meter_logger/protocol.h"
#include "meter_logger/reading.h"

#include <algorithm>
#include <ostream>
#include <span>

namespace {

int decodeRtd(const std::vector<unsigned char>& bytes, int model, std::ostream& out, std::ostream& err)
{
    if (model != 0 && model != logger::protocol::kModel589 && model != logger::protocol::kModel590) {
        err << "meterctl: --model for rtd is 589 or 590\n";
        return cli::ExitUsage;
    }
    out << cli::rtdCsvHeader() << '\n';
    logger::FrameAssembler assembler;
    logger::MeterReading reading;
    const std::span<const std::uint8_t> all(bytes.data(), bytes.size());
    // Fed in receive-event sized pieces, as the program reads the port.
    for (std::size_t at = 0; at < all.size(); at += logger::protocol::kReceiveChunk) {
        assembler.append(all.subspan(at, std::min(logger::protocol::kReceiveChunk, all.size() - at)));
        while (assembler.next() == logger::FrameAssembler::Step::FrameAtHead) {
            logger::DecodeFrame(assembler.takeFrame(), reading);
            out << cli::rtdCsvRow(reading) << '\n';
        }
    }
    return out ? cli::ExitOk : cli::ExitFailure;
}

const cli::RegisterDecoder registration{cli::Decoder{"rtd", decodeRtd}};

} // namespace

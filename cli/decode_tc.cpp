// meterctl decode --family tc: the thermocouple meters' assembler and decoder over a capture.
#include "cli/command.h"
#include "meter_thermocouple/meter_link.h"
#include "meter_thermocouple/reading_text.h"

#include <ostream>

namespace {

int decodeTc(const std::vector<unsigned char>& bytes, int model, std::ostream& out, std::ostream& err)
{
    // The model must lie within the thermocouple range. A value outside it is a usage error.
    if (model < thermo::kFirstModel || model > thermo::kLastModel) {
        err << "meterctl: decode --family tc needs --model " << thermo::kFirstModel << ".." << thermo::kLastModel
            << "\n";
        return cli::ExitUsage;
    }
    thermo::MeterLink link;   // '.' as decimal separator, whatever the locale
    // The link takes the model as its id text. A value in range that it does not accept is also a
    // usage error.
    if (!link.ApplyModel(thermo::ModelIdText(model))) {
        err << "meterctl: unknown thermocouple model " << model << "\n";
        return cli::ExitUsage;
    }
    out << thermo::CsvHeader() << "\n";
    // One CSV row is written for each frame the link decodes.
    link.setFrameDecodedHandler(
        [&](const thermo::MeterFrame&) { out << thermo::CsvRow(link.reading(), link.model()) << "\n"; });

    std::span<const std::uint8_t> rest(bytes.data(), bytes.size());
    // Each step hands the link at most the amount it takes per read, then advances by the count
    // OnBytesReceived returns.
    while (!rest.empty())
        rest = rest.subspan(link.OnBytesReceived(rest.first(thermo::MeterLink::BytesToRead(rest.size()))));
    out.flush();
    // A failed output stream is reported as a failure.
    if (!out) {
        err << "meterctl: cannot write the output\n";
        return cli::ExitFailure;
    }
    return cli::ExitOk;
}

const cli::RegisterDecoder registration{cli::Decoder{"tc", decodeTc}};

} // namespace

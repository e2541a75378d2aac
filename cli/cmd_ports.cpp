// meterctl ports: the serial ports as the programs list them.
#include "cli/command.h"
#include "serial/port_access.h"
#include "serial/port_list.h"
#include "serial/qt_serial_port.h"

#include <QStringList>

#include <cstdio>
#include <ostream>

namespace {

// --port may be repeated, and each occurrence adds one path.
const char* const kUsage = "ports [--details] [--port PATH]...";

// RFC 4180: quote a field that holds a comma, a quote or a line break.
std::string csvField(const QString& text)
{
    std::string s = text.toStdString();
    // A field without a comma, quote, CR or LF is returned as it is. Otherwise it is quoted and
    // each inner quote doubled, for example a"b,c becomes "a""b,c".
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string quoted = "\"";
    for (char c : s) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// An absent id gives an empty field. A present one gives four lowercase hex digits, for example
// 0x403 becomes "0403". Eight chars hold the at most four digits plus the terminator.
std::string hexId(const std::optional<quint16>& id)
{
    if (!id)
        return {};
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(*id));
    return text;
}

// Tries the port the way the programs open it; empty when it opens.
QString accessProblem(const QString& path)
{
    // The port is opened and closed immediately; only the outcome matters.
    serial::QtSerialPort port;
    port.setDevicePath(path);
    if (port.open()) {
        port.close();
        return {};
    }
    return serial::explainOpenFailure(path, port.openFailure(), port.openFailureText());
}

int runPorts(cli::Args args, std::ostream& out, std::ostream& err)
{
    const bool details = cli::takeFlag(args, "--details");
    QStringList paths;
    // path is fresh on each pass and stays empty once no --port remains, which ends the loop. An
    // explicitly empty value also ends it.
    for (;;) {
        std::string path;
        if (!cli::takeOption(args, "--port", path, err))
            return cli::ExitUsage;
        if (path.empty())
            break;
        paths.append(QString::fromStdString(path));
    }
    if (!cli::rejectLeftovers(args, kUsage, err))
        return cli::ExitUsage;
    // The header columns are written in the same order as the row fields below.
    out << "name,device,description,vendor_id,product_id,serial_number";
    if (details)
        out << ",manufacturer,by_id,access";
    out << '\n';
    for (const serial::PortEntry& port : serial::portList(paths)) {
        out << csvField(port.name) << ',' << csvField(serial::devicePathOf(port)) << ','
            << csvField(port.description) << ',' << hexId(port.vendorId) << ',' << hexId(port.productId) << ','
            << csvField(port.serialNumber);
        if (details) {
            // With --details every listed port is opened once, so the listing waits on each open.
            const QString problem = accessProblem(serial::devicePathOf(port));
            out << ',' << csvField(port.manufacturer) << ',' << csvField(port.byIdNames.join(QLatin1Char(' ')))
                << ',' << csvField(problem.isEmpty() ? QStringLiteral("ok") : problem);
        }
        out << '\n';
    }
    out.flush();
    // A failed output stream turns the result into a failure.
    return out ? cli::ExitOk : cli::ExitFailure;
}

const cli::RegisterCommand registration{cli::Command{
    "ports", kUsage,
    "list the serial ports in the system's order (or exactly the --port paths): name, device path, "
    "description, USB vendor and product id, serial number; --details adds the maker, the /dev/serial/by-id "
    "names and whether the port opens (\"ok\", or why not: permission, in use by another program, missing); "
    "it opens each port briefly to find out",
    [](const cli::Args& args, std::ostream& out, std::ostream& err) { return runPorts(args, out, err); }}};

} // namespace

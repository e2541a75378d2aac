// INI reader: any text parses; a value set and written reads back the same,
// and the other keys keep their values.
#include "files/ini_document.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    files::IniDocument doc = files::IniDocument::fromBytes(bytes);

    const QString section = QStringLiteral("Graph Option");
    const QString key = QStringLiteral("Max. Scale");
    const auto before = doc.value(QStringLiteral("Link"), QStringLiteral("Model"));
    if (before)
        files::parseIniInteger(*before);

    // A value with blanks at its ends and a quote inside must survive.
    const QString value = QStringLiteral(" 12 \"x\" ");
    doc.setValue(section, key, value);
    const files::IniDocument again = files::IniDocument::fromBytes(doc.toBytes());
    if (again.value(section, key) != value)
        std::abort();
    if (again.value(QStringLiteral("Link"), QStringLiteral("Model")) != before)
        std::abort();
    return 0;
}

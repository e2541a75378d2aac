#include "ui_common/platform_messages.h"

#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

namespace ui {

namespace {

QtMessageHandler g_previous = nullptr;

void filterNoise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message == QLatin1StringView("This plugin does not support propagateSizeHints()"))
        return;
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

void quietPlatformNoise()
{
    if (!g_previous)
        g_previous = qInstallMessageHandler(filterNoise);
}

} // namespace ui

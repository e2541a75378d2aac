#include "ui_common/platform_messages.h"

#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

namespace ui {

namespace {

QtMessageHandler g_previous = nullptr;

void filterNoise(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The offscreen platform's notices of what it does not do (size hints,
    // raise) and the tray icon's probe of a native interface it lacks.
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1StringView("This plugin does not support "))
            || message.contains(QLatin1StringView("QPlatformNativeInterface::systemTrayWindowChanged"))))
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

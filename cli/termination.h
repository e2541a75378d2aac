#pragma once
// meterctl's platform part: a termination request (SIGTERM, SIGINT) turned
// into a call on the event loop's thread, so a recorder can end cleanly.

#include <QString>

#include <functional>

class QObject;

namespace cli {

// Runs onRequest on context's thread when the process is asked to terminate.
// False with a reason when it cannot be arranged on this platform.
bool onTerminationRequest(QObject* context, std::function<void()> onRequest, QString* error);

} // namespace cli

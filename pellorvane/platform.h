#pragma once

// What the program needs from its platform beyond Qt.

#include <QString>

#include <functional>

class QObject;

namespace pellorvane {

// Runs onRequest on the GUI thread when the process is asked to terminate
// (SIGTERM, SIGINT).  False with a reason when it cannot be arranged.
bool onTerminationRequest(QObject* context, std::function<void()> onRequest, QString* error);

} // namespace pellorvane

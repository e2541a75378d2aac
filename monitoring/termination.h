#pragma once

// What the programs and meterctl's recorder need from their platform beyond
// Qt: a termination request (SIGTERM, SIGINT) turned into an ordinary close.

#include <QString>

#include <functional>

class QObject;

namespace monitoring {

// Runs onRequest on context's thread when the process is asked to terminate
// (SIGTERM, SIGINT).  False with a reason when it cannot be arranged.
bool onTerminationRequest(QObject* context, std::function<void()> onRequest, QString* error);

} // namespace monitoring

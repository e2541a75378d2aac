#include "pellorvane/logic/single_instance.h"

#include <QDir>
#include <QLockFile>

namespace pellorvane {

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::acquire(const QString& dataDir)
{
    m_lock = std::make_unique<QLockFile>(QDir(dataDir).filePath(QString::fromLatin1(kLockFileName)));
    // Only a dead owner makes a lock stale, never its age: a program may run for weeks.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

bool SingleInstance::held() const
{
    return m_lock && m_lock->isLocked();
}

} // namespace pellorvane

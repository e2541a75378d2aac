#pragma once
// One running Pellorvane per data folder.  The lock is a file in the data
// folder: a second program with the same folder is refused, one with another
// folder runs beside it, and the lock of a killed program is found stale
// (its process is gone) and taken over.

#include <QString>

#include <memory>

class QLockFile;

namespace pellorvane {

inline constexpr char kAlreadyRunning[] = "PELLORVANE is Already Running";
inline constexpr char kLockFileName[] = "Pellorvane.lock";

class SingleInstance {
public:
    SingleInstance();
    ~SingleInstance();   // releases the lock

    // True when this program now holds the lock of dataDir.
    bool acquire(const QString& dataDir);
    bool held() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace pellorvane

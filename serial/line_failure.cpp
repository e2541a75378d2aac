/*
 * A hang-up or a vanished device closes the line at once. Other failures close it only when
 * kSpinFailures of them fall within kSpinWindowMs of the first, and the count then restarts.
 */
#include "serial/line_failure.h"

namespace serial {

bool LineFailureJudge::closes(LineCondition condition, qint64 nowMs)
{
    if (condition == LineCondition::HungUp || condition == LineCondition::Gone) {
        m_failures = 0;
        return true;
    }
    if (m_failures == 0 || nowMs - m_windowStart > kSpinWindowMs) {
        m_windowStart = nowMs;
        m_failures = 0;
    }
    if (++m_failures < kSpinFailures)
        return false;
    m_failures = 0;
    return true;
}

} // namespace serial

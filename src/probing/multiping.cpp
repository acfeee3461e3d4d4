#include "multiping.h"

#include "nativeping.h"
#include "pingunix.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

#include <sys/resource.h>

namespace {

constexpr int probeTimeoutMs = 1000;
constexpr int echoRequestCount = 1;
// Descriptors one probe holds: its socket, and one for a name lookup (the
// probe thread's event loop needs none, see ProbeEventDispatcher).
constexpr rlim_t descriptorsPerProbe = 2;
// Descriptors left for the rest of the client.
constexpr rlim_t reservedDescriptors = 256;

} // namespace

MultiPing::MultiPing(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("MultiPing"));
}

MultiPing::~MultiPing()
{
    // Cancel all first so that the probes wind down together, then wait for each.
    for (const auto &probe : m_probes) {
        probe.second->kill();
    }
    m_probeIndex.clear();
    while (!m_probes.empty()) {
        NativePing *probe = m_probes.back().second;
        m_probes.pop_back();
        delete probe;
    }
}

int MultiPing::maxProbesInFlight()
{
    static const int maximum = [] {
        // Running out of descriptors would fail probes of servers that answer,
        // and leave the rest of the client without any. The soft limit is
        // raised as far as the hard limit allows, and the rest waits its turn.
        rlimit limit {};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return 256;
        }
        if (limit.rlim_cur < limit.rlim_max) {
            rlimit raised = limit;
            raised.rlim_cur = limit.rlim_max;
            if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
                limit = raised;
            }
        }
        const rlim_t available = limit.rlim_cur > 2 * reservedDescriptors
            ? limit.rlim_cur - reservedDescriptors
            : limit.rlim_cur / 2;
        const rlim_t probes = available / descriptorsPerProbe;
        return int(qBound<rlim_t>(1, probes, rlim_t(std::numeric_limits<int>::max())));
    }();
    return maximum;
}

void MultiPing::sendRequest(const QStringList &list)
{
    m_batch.clear();
    for (const QString &ip : list) {
        sendRequest(ip);
    }
}

void MultiPing::sendRequest(const QString &ip)
{
    if (m_probes.size() >= size_t(maxProbesInFlight())) {
        m_waiting.append(ip);
        return;
    }
    startProbe(ip);
}

void MultiPing::startProbe(const QString &ip)
{
    auto *probe = new NativePing;
    m_probeIndex.insert(probe, m_probes.insert(m_probes.end(), qMakePair(ip, probe)));
    connect(probe, &NativePing::finished, this,
            [this, probe](bool success, uint value) { handleResult(probe, success, value); });
    probe->start(ip, probeTimeoutMs, echoRequestCount);
}

void MultiPing::handleResult(NativePing *probe, bool success, uint value)
{
    const auto found = m_probeIndex.find(probe);
    if (found == m_probeIndex.end()) {
        return;
    }
    const Probes::iterator pair = found.value();
    const QString ip = pair->first;
    const uint result = success ? value : PingUnix::failedValue;
    const bool batchComplete = m_probes.size() == 1 && m_waiting.isEmpty();

    // The pair leaves the list before any signal goes out, so that a receiver
    // that starts the next batch finds a consistent list.
    m_probeIndex.erase(found);
    m_probes.erase(pair);
    // The probe is still delivering this signal; it goes once that has returned
    // (its destructor waits for the worker thread, which has nothing left to do).
    probe->deleteLater();

    m_pending.append(qMakePair(result, ip));
    m_batch.append(QStringLiteral("%1:%2").arg(ip, QString::number(result)));

    if (!m_waiting.isEmpty()) {
        startProbe(m_waiting.takeFirst());
    }
    if (!batchComplete) {
        return;
    }

    std::sort(m_pending.begin(), m_pending.end());
    const auto ranked = m_pending;
    m_pending.clear();
    for (const auto &entry : ranked) {
        // A failed probe's 100000 does not fit the signal's 16 bits; it is
        // reported as the largest value rather than wrapped to a plausible time.
        emit requestFinished(entry.second,
                             ushort(qMin<uint>(entry.first, std::numeric_limits<ushort>::max())));
    }
    const QStringList batch = m_batch;
    emit lastRequestFinished(batch);
}

#pragma once
// What the benchmark programs share: the timing of one operation into a
// Markdown row, and the test cluster's connection from the environment.

#include "data/database.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

namespace qandor::bench {

// The PostgreSQL connection of the test cluster (QANDOR_TEST_PGHOST, _PGPORT, _PGUSER).
inline ServerParams testClusterParams(const QString &database)
{
    ServerParams p;
    p.host = qEnvironmentVariable("QANDOR_TEST_PGHOST");
    p.port = qEnvironmentVariableIntValue("QANDOR_TEST_PGPORT");
    p.user = qEnvironmentVariable("QANDOR_TEST_PGUSER");
    p.database = database;
    return p;
}

// Times an operation: warm-up runs, then runs until maxRuns, or until
// maxSeconds once minRuns are done; prints "| label | name | median | 90% | runs |".
class TimingHarness {
public:
    struct Settings {
        int maxRuns = 200;
        double maxSeconds = 3.0;
        int warmUps = 2;
        int minRuns = 5;
        QString only; // when set, only the operations whose name holds it
    };

    TimingHarness(QTextStream &out, QString label, Settings settings)
        : m_out(out), m_label(std::move(label)), m_settings(std::move(settings))
    {
    }

    // `op` gets the run number (warm-ups included); `prepare` runs untimed
    // before each run; maxRuns > 0 overrides the setting for this operation.
    void measure(const QString &name, const std::function<void(int)> &op, int maxRuns = -1,
                 const std::function<void()> &prepare = {})
    {
        if (!m_settings.only.isEmpty() && !name.contains(m_settings.only))
            return;
        const int limit = maxRuns > 0 ? maxRuns : m_settings.maxRuns;
        int run = 0;
        for (; run < m_settings.warmUps; ++run) {
            if (prepare)
                prepare();
            op(run);
        }
        std::vector<double> ms;
        QElapsedTimer total;
        total.start();
        for (; int(ms.size()) < limit && (int(ms.size()) < m_settings.minRuns || total.elapsed() < m_settings.maxSeconds * 1000);
             ++run) {
            if (prepare)
                prepare();
            QElapsedTimer t;
            t.start();
            op(run);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        const double median = ms[ms.size() / 2];
        const double p90 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.9))];
        m_out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |")
                     .arg(m_label, name)
                     .arg(median, 0, 'f', median < 10 ? 3 : 1)
                     .arg(p90, 0, 'f', p90 < 10 ? 3 : 1)
                     .arg(ms.size())
              << Qt::endl;
    }

private:
    QTextStream &m_out;
    QString m_label;
    Settings m_settings;
};

} // namespace qandor::bench

/*
 * start() writes each database's records to a .mrc file in a temporary folder. It then starts a
 * shell script with the folder, a port and one name:charset:file argument per database, and polls
 * that port until something accepts a connection. port() is therefore meaningful only after
 * start() returned true. Failures go through fail() and are read back with error(); the process
 * output is merged so it can be quoted in those messages. TestField and testRecord build MARC
 * records compactly, with text in GBK or UTF-8 to match the database's charset.
 */
#pragma once

// A real Zebra Z39.50/SRU server on a free loopback port for one test run
// (tools/zebra-test-server.sh), stopped when the fixture goes.

#include "data/gbk.h"
#include "import/marcwriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace qandor::test {

class ZebraFixture {
public:
    // One database for the server: its name, the charset handed to the script, and raw MARC bytes
    // written unchanged to name.mrc.
    struct Database {
        QString name;
        QString charset; // gbk or utf-8
        QByteArray records;
    };

    // False with error() when the server could not be started.
    bool start(const QList<Database> &databases)
    {
        // QTemporaryDir can fail to create its folder, and nothing else can be written without it.
        if (!m_dir.isValid())
            return fail(QStringLiteral("no temporary folder"));
        // The script is told to listen on this port, and the probe loop below connects to the same
        // one.
        m_port = freePort();
        QStringList args{m_dir.path() + QStringLiteral("/zebra"), QString::number(m_port)};
        for (const Database &d : databases) {
            const QString file = m_dir.path() + QLatin1Char('/') + d.name + QStringLiteral(".mrc");
            QFile f(file);
            // A short write counts as failure, so a half-written file is never handed to the
            // server.
            if (!f.open(QIODevice::WriteOnly) || f.write(d.records) != d.records.size())
                return fail(QStringLiteral("cannot write ") + file);
            // Each database becomes one argument name:charset:path after the folder and port, e.g.
            // books:gbk:/tmp/x/books.mrc.
            args << d.name + QLatin1Char(':') + d.charset + QLatin1Char(':') + file;
        }
        // Merged channels, so readAll() in the failure messages holds both the standard output and
        // the error output of the script.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral(QANDOR_SOURCE_DIR "/tools/zebra-test-server.sh"), args);
        const QDeadlineTimer deadline(30000);
        // Each pass takes up to about 300 ms (a 200 ms connect attempt and a 100 ms wait for
        // exit), so roughly a hundred probes fit in the 30 seconds.
        while (!deadline.hasExpired()) {
            // Catches a process that stopped before or between probes, quoting its output.
            if (m_server.state() == QProcess::NotRunning)
                return fail(QStringLiteral("zebra ended: ") + QString::fromUtf8(m_server.readAll()));
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(200))
                return true;
            // Doubles as the pause between probes while also noticing an exit during that pause.
            if (m_server.waitForFinished(100))
                return fail(QStringLiteral("zebra ended: ") + QString::fromUtf8(m_server.readAll()));
        }
        // The process may still be running here; the destructor stops it.
        return fail(QStringLiteral("zebra did not listen in time: ") + QString::fromUtf8(m_server.readAll()));
    }

    ~ZebraFixture()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            // terminate() asks the script to stop; kill() follows if it has not ended within 3
            // seconds.
            if (!m_server.waitForFinished(3000))
                m_server.kill();
            // Lets the killed process be collected before QProcess itself is destroyed.
            m_server.waitForFinished(3000);
        }
    }

    int port() const { return m_port; }
    QString error() const { return m_error; }

    // A port nothing listens on at the moment.
    static int freePort()
    {
        QTcpServer s;
        // Port 0 lets the system choose an unused port; if listening fails, serverPort() returns
        // 0.
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

private:
    // Stores the reason and returns false, so callers can write return fail(...).
    bool fail(const QString &why)
    {
        m_error = why;
        return false;
    }
    QTemporaryDir m_dir;
    QProcess m_server;
    int m_port = 0;
    QString m_error;
};

// A record's fields written compactly for the tests: {tag, "ind1ind2", {{code, value}...}}.
struct TestField {
    const char *tag;
    // The two indicator characters; they are replaced entirely when the field is a control field.
    const char *indicators;
    // A single pair with code 0 marks a control field whose value is the whole field data.
    QList<std::pair<char, QString>> subfields;
};

inline QByteArray testRecord(const QList<TestField> &fields, bool gbk, const QByteArray &status = "nam0")
{
    QList<MarcFieldData> out;
    for (const TestField &f : fields) {
        QByteArray data = f.indicators;
        auto encode = [gbk](const QString &s) {
            if (!gbk)
                return s.toUtf8();
            return toGbk(s);
        };
        // E.g. {"001", "", {{0, "123"}}} gives data "123" with no indicators, while {"200", "1 ",
        // {{'a', "x"}}} gives "1 " followed by one subfield.
        if (f.subfields.size() == 1 && f.subfields.first().first == 0)
            data = encode(f.subfields.first().second); // a control field
        else
            for (const auto &[code, value] : f.subfields)
                data += marcSubfield(code, encode(value));
        out.append({QByteArray(f.tag), data});
    }
    return marcRecord(out, status);
}

} // namespace qandor::test

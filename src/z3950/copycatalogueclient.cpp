/*
 * Searches library catalogues over Z39.50 or SRU through the YAZ ZOOM API and hands each hit back
 * as a UTF-8 ISO 2709 record. A search key is expanded into every catalogued form of the number
 * and written as a Bib-1 prefix query or a CQL query. fetch then connects, searches, reads up to
 * the asked number of records and turns each MARCXML rendering into ISO 2709 through libxml2 and
 * YAZ. CopyCatalogueClient runs one fetch per target on a private thread pool and queues each
 * Answer back to its own thread. A shared Run record links the workers to the client, so cancel()
 * or a newer start() drops answers still on their way.
 */
#include "z3950/copycatalogueclient.h"

#include <QMetaObject>
#include <algorithm>
#include <QThreadPool>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <yaz/marcdisp.h>
#include <yaz/wrbuf.h>
#include <yaz/zoom.h>

namespace qandor {
namespace CopyCatalogue {

namespace {

// Keeps digits and X (upper-cased) wherever they stand and drops everything else, so
// "0-306-40615-2" gives "0306406152". Callers check the positions themselves.
QString digitsOf(const QString &text)
{
    QString s;
    for (const QChar c : text)
        if (c.isDigit() || c == QLatin1Char('X') || c == QLatin1Char('x'))
            s += c.toUpper();
    return s;
}

// EAN-13 check digit over twelve ASCII digits with weights 1,3,1,3…; the caller ensures there are
// twelve. For 978030640615 the weighted sum is 93, so the digit is (10 − 3) % 10 = 7.
int checkDigit13(const QString &twelve)
{
    int sum = 0;
    for (qsizetype i = 0; i < 12; ++i)
        sum += (twelve.at(i).unicode() - '0') * (i % 2 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

// ISBN-10 check digit over nine digits with weights 10 down to 2; a result of 10 is written as X.
// For 030640615 the sum is 130, 130 % 11 = 9, and (11 − 9) % 11 = 2.
QChar checkDigit10(const QString &nine)
{
    int sum = 0;
    for (qsizetype i = 0; i < 9; ++i)
        sum += (nine.at(i).unicode() - '0') * (10 - int(i));
    const int c = (11 - sum % 11) % 11;
    return c == 10 ? QLatin1Char('X') : QChar(u'0' + c);
}

// True for an empty view; callers only pass views of nine or thirteen characters.
bool allDigits(QStringView s)
{
    for (const QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

// Backslashes are escaped before quotes, so the backslash added for a quote is not doubled again.
// The whole term then stays one quoted string in either query language.
QByteArray quoted(const QString &term)
{
    QByteArray t = term.toUtf8();
    t.replace('\\', "\\\\");
    t.replace('"', "\\\"");
    return '"' + t + '"';
}

// Prefix notation puts one @or per extra form ahead of all the terms: three forms give @or @or
// @attr 1=7 "a" @attr 1=7 "b" @attr 1=7 "c". A single form gives one bare term, and trimmed()
// removes the trailing blank.
QByteArray anyOf(const char *use, const QStringList &forms)
{
    QByteArray q;
    for (qsizetype i = 0; i + 1 < forms.size(); ++i)
        q += "@or ";
    for (const QString &f : forms)
        q += QByteArray("@attr 1=") + use + ' ' + quoted(f) + ' ';
    return q.trimmed();
}

// The text of a ZOOM error for the operator.
Answer::Status describe(const Z3950Target &t, int code, const char *msg, const char *addinfo, QString *out)
{
    // Every branch writes *out and returns a status: only a time-out is TimedOut, and every other
    // error is Failed.
    const QString where = QStringLiteral("“%1”（%2:%3）").arg(t.name, t.host).arg(t.port);
    switch (code) {
    case ZOOM_ERROR_TIMEOUT:
        *out = QStringLiteral("检索目标%1在%2秒内没有回应，已停止等待。").arg(where).arg(t.timeoutSeconds);
        return Answer::Status::TimedOut;
    case ZOOM_ERROR_CONNECT:
        *out = QStringLiteral("无法连接检索目标%1，请检查网络和主机、端口设置。").arg(where);
        return Answer::Status::Failed;
    case ZOOM_ERROR_DECODE:
    case ZOOM_ERROR_CONNECTION_LOST:
    case ZOOM_ERROR_INIT:
        *out = QStringLiteral("检索目标%1的回应无法识别或连接中断，请检查端口和协议（Z39.50/SRU）设置。").arg(where);
        return Answer::Status::Failed;
    default:
        break;
    }
    // A web server where a Z39.50 server was expected (YAZ reads its reply).
    if (t.protocol == Z3950Target::Protocol::Z3950 && code >= 100 && code < 600) {
        *out = QStringLiteral("检索目标%1的回应无法识别（收到网页服务器的回应 HTTP %2 %3），请检查端口和协议（Z39.50/SRU）设置。")
                   .arg(where)
                   .arg(code)
                   .arg(QString::fromUtf8(addinfo && *addinfo ? addinfo : (msg ? msg : "")));
        return Answer::Status::Failed;
    }
    // Any other code gets the library's message, followed by the additional info after a colon
    // when there is some.
    QString detail = QString::fromUtf8(msg ? msg : "");
    if (addinfo && *addinfo)
        detail += QStringLiteral("：") + QString::fromUtf8(addinfo);
    *out = QStringLiteral("检索目标%1报告错误（%2）：%3").arg(where).arg(code).arg(detail);
    return Answer::Status::Failed;
}

// Owns the ZOOM handles of one fetch and destroys them in reverse order of creation (results, then
// the connection, then the options) on every return path of fetch. Every option must be set before
// connection is created from them.
struct Zoom {
    ZOOM_options options = ZOOM_options_create();
    ZOOM_connection connection = nullptr;
    ZOOM_resultset results = nullptr;
    ~Zoom()
    {
        if (results)
            ZOOM_resultset_destroy(results);
        if (connection)
            ZOOM_connection_destroy(connection);
        ZOOM_options_destroy(options);
    }
    void set(const char *key, const QByteArray &value) { ZOOM_options_set(options, key, value.constData()); }
    // ZOOM_connection_error returns 0 when the last operation succeeded. Otherwise the error
    // becomes the Answer's status and message, and true tells the caller to return.
    bool failed(const Z3950Target &t, Answer &a) const
    {
        const char *msg = nullptr, *addinfo = nullptr;
        const int code = ZOOM_connection_error(connection, &msg, &addinfo);
        if (!code)
            return false;
        a.status = describe(t, code, msg, addinfo, &a.message);
        return true;
    }
};

// The type string asks YAZ for a MARCXML rendering converted from the target's character set into
// UTF-8. SRU records already arrive as XML, so they are taken as sent.
const char *recordType(const Z3950Target &t)
{
    if (t.protocol == Z3950Target::Protocol::Sru)
        return "xml";
    switch (t.charset) {
    case Z3950Target::Charset::Gbk: return "xml; charset=gbk,utf-8";
    case Z3950Target::Charset::Marc8: return "xml; charset=marc8,utf-8";
    case Z3950Target::Charset::Utf8: break;
    }
    return "xml; charset=utf-8,utf-8";
}

} // namespace

// Example: "0-306-40615-2" gives 9780306406157, then 0306406152, then the typed text, because it
// differs from the digits. The 10-digit form keeps the typed check character; only the 13-digit
// form is computed. A 979 number gives only itself plus any typed variant. Any other shape comes
// back alone.
QStringList isbnForms(const QString &text)
{
    const QString typed = text.trimmed();
    const QString d = digitsOf(typed);
    QStringList forms;
    if (d.size() == 10 && allDigits(QStringView(d).first(9))) {
        const QString twelve = QStringLiteral("978") + d.first(9);
        forms << twelve + QString::number(checkDigit13(twelve)) << d;
    } else if (d.size() == 13 && allDigits(d)) {
        forms << d;
        if (d.startsWith(QLatin1String("978")))
            forms << d.mid(3, 9) + checkDigit10(d.mid(3, 9));
    } else {
        return {typed};
    }
    // Some catalogues index the number as printed, hyphens and all.
    if (typed.toUpper() != d)
        forms << typed;
    forms.removeDuplicates();
    return forms;
}

// Eight characters give two forms, e.g. 1234-5678 and 12345678; an X check character counts toward
// the eight. Any other count returns the trimmed text alone.
QStringList issnForms(const QString &text)
{
    const QString d = digitsOf(text);
    if (d.size() != 8)
        return {text.trimmed()};
    return {d.first(4) + QLatin1Char('-') + d.mid(4), d};
}

// A title key is one quoted term after simplified(), so "  War   and Peace " is searched as "War
// and Peace".
QByteArray prefixQuery(SearchKind kind, const QString &key)
{
    switch (kind) {
    case SearchKind::Isbn: return anyOf("7", isbnForms(key));
    case SearchKind::Issn: return anyOf("8", issnForms(key));
    case SearchKind::Title: break;
    }
    return anyOf("4", {key.simplified()});
}

// Joins the forms with " or ": an ISSN 12345678 gives bath.issn="1234-5678" or
// bath.issn="12345678".
QByteArray cqlQuery(SearchKind kind, const QString &key)
{
    const char *index = kind == SearchKind::Isbn ? "bath.isbn" : kind == SearchKind::Issn ? "bath.issn" : "dc.title";
    const QStringList forms = kind == SearchKind::Isbn ? isbnForms(key)
        : kind == SearchKind::Issn                     ? issnForms(key)
                                                       : QStringList{key.simplified()};
    QByteArray q;
    for (const QString &f : forms)
        q += (q.isEmpty() ? QByteArray() : QByteArray(" or ")) + index + '=' + quoted(f);
    return q;
}

// Parses with network access off and libxml2's own error output silenced, so a failure shows only
// through *error. The root must be named record, or collection, whose first record element is then
// used; names are compared without their namespace. Once parsing succeeds, the document is freed
// on every path.
QByteArray marcXmlToIso2709(const QByteArray &xml, QString *error)
{
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        *error = QStringLiteral("记录不是有效的XML");
        return {};
    }
    const xmlNode *record = xmlDocGetRootElement(doc);
    if (record && !xmlStrcmp(record->name, BAD_CAST "collection")) {
        const xmlNode *child = record->children;
        while (child && (child->type != XML_ELEMENT_NODE || xmlStrcmp(child->name, BAD_CAST "record")))
            child = child->next;
        record = child;
    }
    QByteArray out;
    if (!record || xmlStrcmp(record->name, BAD_CAST "record")) {
        *error = QStringLiteral("记录不是MARCXML格式");
    } else {
        yaz_marc_t mt = yaz_marc_create();
        WRBUF buf = wrbuf_alloc();
        // Both the YAZ read and the write must return 0. The ISO 2709 bytes are copied out before
        // the buffer is destroyed.
        if (yaz_marc_read_xml(mt, record) == 0 && yaz_marc_write_iso2709(mt, buf) == 0)
            out = QByteArray(wrbuf_buf(buf), qsizetype(wrbuf_len(buf)));
        else
            *error = QStringLiteral("MARCXML记录无法转换");
        wrbuf_destroy(buf);
        yaz_marc_destroy(mt);
    }
    xmlFreeDoc(doc);
    return out;
}

// Returns at the first failing step, with the status and message that step set. A target whose
// settings have a problem returns Failed (the default status) with that text and never opens a
// connection.
Answer fetch(const Z3950Target &t, SearchKind kind, const QString &key, int maxRecords, const std::atomic_bool *cancel)
{
    Answer a;
    a.target = t.name;
    a.syntax = t.syntax;
    // Looked at only after each step, so setting the flag cannot cut short a wait already in
    // progress.
    auto cancelled = [&] {
        if (!cancel || !cancel->load())
            return false;
        a.status = Answer::Status::Cancelled;
        a.message = QStringLiteral("检索已取消");
        return true;
    };
    if (const QString p = t.problem(); !p.isEmpty()) {
        a.message = p;
        return a;
    }
    Zoom z;
    z.set("timeout", QByteArray::number(t.timeoutSeconds));
    z.set("databaseName", t.database.toUtf8());
    if (!t.user.isEmpty()) {
        z.set("user", t.user.toUtf8());
        z.set("password", t.password.toUtf8());
    }
    QByteArray host = t.host.toUtf8();
    int port = t.port;
    if (t.protocol == Z3950Target::Protocol::Sru) {
        z.set("sru", "get");
        z.set("preferredRecordSyntax", "xml");
        z.set("schema", "marcxml");
        host = "http://" + host + ':' + QByteArray::number(port) + '/' + t.database.toUtf8();
        port = 0;
    } else {
        z.set("preferredRecordSyntax", t.syntax == Z3950Target::Syntax::Marc21 ? "usmarc" : "unimarc");
        // Search terms go out in UTF-8; a server that takes part in the
        // negotiation then reads them as such.
        z.set("charset", "UTF-8");
    }
    // Every option is set before this call, so the connection is created with all of them.
    z.connection = ZOOM_connection_create(z.options);
    ZOOM_connection_connect(z.connection, host.constData(), port);
    if (z.failed(t, a) || cancelled())
        return a;
    ZOOM_query query = ZOOM_query_create();
    if (t.protocol == Z3950Target::Protocol::Sru)
        ZOOM_query_cql(query, cqlQuery(kind, key).constData());
    else
        ZOOM_query_prefix(query, prefixQuery(kind, key).constData());
    z.results = ZOOM_connection_search(z.connection, query);
    ZOOM_query_destroy(query);
    if (z.failed(t, a) || cancelled())
        return a;
    // The server's count is clamped to a million so that it fits the int field.
    a.hits = int(std::min<size_t>(ZOOM_resultset_size(z.results), 1000000));
    if (a.hits == 0) {
        a.status = Answer::Status::NotFound;
        a.message = QStringLiteral("检索目标“%1”中没有找到“%2”。").arg(t.name, key.trimmed());
        return a;
    }
    // A maxRecords of 0 or less still reads one record; with 3 hits and the default of 20, n is 3.
    const int n = std::min(a.hits, std::max(1, maxRecords));
    // Asks for the first n records in one request, so the loop below reads them from the result
    // set.
    ZOOM_resultset_records(z.results, nullptr, 0, size_t(n));
    if (z.failed(t, a) || cancelled())
        return a;
    QString lastProblem;
    // A record that is missing, carries a diagnostic or does not convert is skipped. Only the last
    // such reason is kept, for the message used when no record at all is usable.
    for (int i = 0; i < n; ++i) {
        ZOOM_record rec = ZOOM_resultset_record(z.results, size_t(i));
        if (z.failed(t, a) || cancelled())
            return a;
        if (!rec)
            continue;
        const char *msg = nullptr, *addinfo = nullptr, *set = nullptr;
        if (ZOOM_record_error(rec, &msg, &addinfo, &set)) {
            lastProblem = QString::fromUtf8(msg ? msg : "") + QLatin1Char(' ') + QString::fromUtf8(addinfo ? addinfo : "");
            continue;
        }
        int len = 0;
        const char *data = ZOOM_record_get(rec, recordType(t), &len);
        if (!data || len <= 0) {
            lastProblem = QStringLiteral("记录格式不是MARC");
            continue;
        }
        QString problem;
        const QByteArray iso = marcXmlToIso2709(QByteArray(data, len), &problem);
        if (iso.isEmpty())
            lastProblem = problem;
        else
            a.records << iso;
    }
    // Hits without a single readable record count as Failed, not NotFound, and name the last
    // problem met.
    if (a.records.isEmpty()) {
        a.status = Answer::Status::Failed;
        a.message = QStringLiteral("检索目标“%1”找到%2条记录，但没有能读取的MARC记录：%3").arg(t.name).arg(a.hits).arg(lastProblem.trimmed());
        return a;
    }
    a.status = Answer::Status::Found;
    return a;
}

} // namespace CopyCatalogue

namespace {
// Created on first use and never deleted, so it outlives every client. At most eight targets are
// asked at once, and an idle thread ends after 30 seconds.
QThreadPool &workers()
{
    // A pool of its own: a slow target never holds up other work.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(8);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}
} // namespace

// Shared by the client and each worker task of one start(). mutex guards owner, while fetch reads
// cancel without the lock.
struct CopyCatalogueClient::Run {
    std::mutex mutex;
    CopyCatalogueClient *owner = nullptr; // null once cancelled or gone
    std::atomic_bool cancel = false;
};

// Registering Answer lets it travel through queued connections of the answered signal.
CopyCatalogueClient::CopyCatalogueClient(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<CopyCatalogue::Answer>();
}

// Detaches the workers, so none reaches this object once it is gone.
CopyCatalogueClient::~CopyCatalogueClient() { cancel(); }

// Clears owner under the lock first, so a worker either sees null or has finished posting before
// this returns. It then flags fetch to stop, drops this client's share of the Run (the workers
// keep theirs) and makes running() false.
void CopyCatalogueClient::cancel()
{
    if (!m_run)
        return;
    {
        std::lock_guard lock(m_run->mutex);
        m_run->owner = nullptr;
    }
    m_run->cancel = true;
    m_run.reset();
    m_pending = 0;
}

// Any earlier run is cancelled before the new Run is made, so old answers never mix with new ones.
void CopyCatalogueClient::start(const QList<Z3950Target> &targets, CopyCatalogue::SearchKind kind, const QString &key,
                                int maxRecords)
{
    cancel();
    m_run = std::make_shared<Run>();
    m_run->owner = this;
    m_pending = int(targets.size());
    // With no targets, finished is still queued, so it arrives after start returns, just as it
    // does otherwise.
    if (targets.isEmpty()) {
        QMetaObject::invokeMethod(this, &CopyCatalogueClient::finished, Qt::QueuedConnection);
        return;
    }
    for (const Z3950Target &t : targets) {
        // Each task holds its own copies of the Run pointer and of the target, so neither depends
        // on the caller's list or on the client.
        workers().start([run = m_run, t, kind, key, maxRecords] {
            CopyCatalogue::Answer a = CopyCatalogue::fetch(t, kind, key, maxRecords, &run->cancel);
            // The lock is held through the post, so cancel(), and with it the destructor, cannot
            // clear owner between the check and invokeMethod.
            std::lock_guard lock(run->mutex);
            if (!run->owner)
                return;
            // Queued to the client's thread; a client deleted meanwhile
            // takes its queued calls with it.
            CopyCatalogueClient *owner = run->owner;
            QMetaObject::invokeMethod(
                owner,
                [owner, run, a = std::move(a)] {
                    // A run superseded by cancel() or start() after the post is dropped here, on
                    // the client's thread.
                    if (owner->m_run != run)
                        return;
                    emit owner->answered(a);
                    // A receiver may have cancelled, or started anew, meanwhile.
                    if (owner->m_run != run)
                        return;
                    // The last answer of the run resets m_run before finished is emitted, so
                    // running() is already false for its receivers.
                    if (--owner->m_pending == 0) {
                        owner->m_run.reset();
                        emit owner->finished();
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

} // namespace qandor

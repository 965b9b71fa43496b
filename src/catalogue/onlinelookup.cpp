/*
 * Online lookups run as chains of HTTP requests on one OnlineRequests base. begin() arms a
 * single-shot timer and a deadline, get() and submit() keep one reply at a time, and arrived()
 * hands each finished reply to loaded(), failed() or timedOut() of the subclass. CatalogueLookup
 * walks a catalogue from its home page through the search form, a result list and each record's
 * field-name display. It caches every titled record and ends with one filled record or a choice
 * from the cache. CoverLookup submits a site's search form, fetches the first image with a large
 * variant and converts it to JPEG.
 */
#include "catalogue/onlinelookup.h"
#include "widgets/pictures.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qandor {

namespace {

// Each request follows redirects except those from HTTPS to HTTP, and sends a fixed user-agent
// header.
QNetworkRequest request(const QUrl &url)
{
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Qandor"));
    return r;
}

} // namespace

// ---- one request at a time ------------------------------------------------

OnlineRequests::OnlineRequests(QObject *parent) : QObject(parent), m_net(new QNetworkAccessManager(this))
{
    m_timeout.setSingleShot(true);
    // Fires only while a lookup is running. end() clears the reply and the flag before timedOut()
    // is called, so timedOut() can start a new lookup at once.
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        if (!m_running)
            return;
        end();
        timedOut();
    });
}

OnlineRequests::~OnlineRequests() { abortReply(); }

// Drops any reply left from the previous lookup. The timer and m_deadline get the same length: the
// timer covers a server that stays silent, and the deadline covers a reply that finishes after the
// time is up.
void OnlineRequests::begin(int timeoutMs)
{
    abortReply();
    m_running = true;
    m_timeout.start(timeoutMs);
    m_deadline.setRemainingTime(timeoutMs);
    emit started();
}

void OnlineRequests::end()
{
    m_running = false;
    m_timeout.stop();
    abortReply();
}

void OnlineRequests::cancel() { end(); }

// m_reply is cleared and this object disconnected before the abort, so the abort's finished signal
// never reaches arrived(). The reply is deleted later rather than at once, because this can run
// inside the reply's own downloadProgress signal.
void OnlineRequests::abortReply()
{
    if (QNetworkReply *r = m_reply.data()) {
        m_reply = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void OnlineRequests::get(const QUrl &url) { send(m_net->get(request(url))); }

void OnlineRequests::submit(const PageText &page, const PageText::Form &form)
{
    if (!form.post) {
        send(m_net->get(request(page.submitUrl(form))));
        return;
    }
    QNetworkRequest r = request(form.action);
    r.setHeader(QNetworkRequest::ContentTypeHeader,
                QString(QStringLiteral("application/x-www-form-urlencoded; charset=") + page.charset()));
    send(m_net->post(r, page.encodeFields(form)));
}

// The new reply replaces the current one. Downloading stops as soon as either the bytes received
// or the announced total exceed MaxReplyBytes. Progress signals from a reply that is no longer
// current are ignored.
void OnlineRequests::send(QNetworkReply *reply)
{
    abortReply();
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { arrived(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != m_reply.data() || (received <= MaxReplyBytes && total <= MaxReplyBytes))
            return;
        abortReply();
        failed(Failure::TooLarge);
    });
}

void OnlineRequests::arrived(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply != m_reply.data() || !m_running)
        return; // late: the lookup moved on or ended
    // Cleared first, so a request sent from loaded() or failed() does not abort this reply, which
    // is already scheduled for deletion.
    m_reply = nullptr;
    if (m_deadline.hasExpired()) {
        // The time-out passed while the reply was coming in: it is not read.
        end();
        timedOut();
        return;
    }
    // The checks run in order: an expired deadline first, then the size, then errors, and only
    // then is the content read.
    if (reply->bytesAvailable() > MaxReplyBytes) {
        failed(Failure::TooLarge);
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        // Errors below 100 are the network's (refused, unknown host, reset);
        // the others are answers of a server that is there.
        const bool network = status == 0 && int(reply->error()) < 100;
        failed(network ? Failure::Network : Failure::Http);
        return;
    }
    loaded(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toString(), reply->url());
}

// The value is capped at the maximum, so a step past the end shows as full.
void OnlineRequests::progress(int value, int maximum) { emit progressed(qMin(value, maximum), maximum); }

// ---- the catalogue ----------------------------------------------------------

CatalogueLookup::CatalogueLookup(Database &db, MessageSink &messages, const LookupEndpoints &endpoints, QObject *parent)
    : OnlineRequests(parent), m_messages(messages), m_endpoints(endpoints), m_cache(db, messages)
{
}

// Reads the cache for the current key: magazines for an ISSN lookup, otherwise books, with the
// flag set only in Title mode.
QList<CatalogueRecord> CatalogueLookup::cached()
{
    return m_mode == Mode::Issn ? m_cache.magazines(m_key) : m_cache.books(m_key, m_mode == Mode::Title);
}

// The restart count is reset only here; the retry in record() goes through run() and keeps the
// count.
void CatalogueLookup::start(Mode mode, const QString &key)
{
    cancel();
    m_mode = mode;
    m_key = key.trimmed();
    m_restarts = 0;
    run();
}

// Every run, a retry included, clears the record and all walk counters and restarts the timer. A
// key already in the cache ends at once with Choose, without sending any request.
void CatalogueLookup::run()
{
    m_record.clear();
    m_step = Step::Home;
    m_listFollows = m_formatFollows = m_walked = 0;
    begin(m_mode == Mode::Issn ? m_endpoints.magazineTimeoutMs : m_endpoints.bookTimeoutMs);
    progress(100, 400);
    if (!cached().isEmpty()) {
        progress(400, 400);
        finish(Result::Choose);
        return;
    }
    get(m_endpoints.catalogue);
}

void CatalogueLookup::finish(Result result)
{
    end();
    if (result == Result::Filled || result == Result::Choose)
        progress(400, 400);
    emit finished(result);
}

void CatalogueLookup::notFound()
{
    end();
    m_messages.show(QStringLiteral("没有检索到到相匹配的书籍信息!"), MessageKind::Warning);
    emit finished(Result::NotFound);
}

// A reply that is too large ends as NotFound with its own message. An HTTP error after the home
// page counts as not found. A network error, or any error on the home page, ends as Offline.
void CatalogueLookup::failed(Failure failure)
{
    if (failure == Failure::TooLarge) {
        end();
        m_messages.show(QStringLiteral("检索到的页面过大（超过2MB），不是图书数据服务器的记录页面，已停止读取，未填入任何内容。"),
                        MessageKind::Warning);
        emit finished(Result::NotFound);
        return;
    }
    if (failure == Failure::Http && m_step != Step::Home) {
        notFound();
        return;
    }
    end();
    m_messages.show(QStringLiteral("网络检索失败！原因可能是因为当前计算机没有连接到互联网,或者是暂时无法连接到图书数据服务器！"),
                    MessageKind::Warning);
    emit finished(Result::Offline);
}

// finished(TimedOut) goes out before the question, so the owner sees this lookup end even when the
// user starts a new one with the same mode and key.
void CatalogueLookup::timedOut()
{
    emit finished(Result::TimedOut);
    if (m_messages.ask(QStringLiteral("检索超时，是否重新开始检索？"), QuestionKind::YesNo))
        start(m_mode, m_key);
}

// With a limit of 2 the third follow is refused, so a page that keeps showing the same link cannot
// loop. m_listFollows resets per run, and m_formatFollows resets after each field-name page.
bool CatalogueLookup::follow(const QUrl &url, int &count, int limit)
{
    if (url.isEmpty() || ++count > limit)
        return false;
    get(url);
    return true;
}

std::optional<CatalogueRecord> CatalogueLookup::parse(const QString &text) const
{
    if (m_mode == Mode::Issn)
        return CataloguePages::parseMagazine(text);
    return CataloguePages::parseBook(text);
}

void CatalogueLookup::loaded(const QByteArray &body, const QString &contentType, const QUrl &address)
{
    const PageText page(body, contentType, address);
    const QString &text = page.text();
    switch (m_step) {
    case Step::Home: {
        // The search form as the page has it (its action may carry the
        // session), with the key, the index and the base filled in.
        const PageText::Form *found = page.formWithField(QStringLiteral("request"));
        if (!found) {
            notFound();
            return;
        }
        // Starts from the page's own form, keeping its action and hidden fields. The mode chooses
        // the find_code value, and the base is fixed.
        PageText::Form form = *found;
        form.setField(QStringLiteral("request"), m_key);
        form.setField(QStringLiteral("find_code"), m_mode == Mode::Isbn   ? QStringLiteral("ISB")
                                                       : m_mode == Mode::Title ? QStringLiteral("WTP")
                                                                               : QStringLiteral("ISS"));
        form.setField(QStringLiteral("local_base"), QStringLiteral("NLC01"));
        m_step = Step::Search;
        progress(200, 400);
        submit(page, form);
        return;
    }
    // A no-hit page ends the lookup. A result list leads to its first hit through the link text
    // "1". Any other page is taken as the first record.
    case Step::Search:
        if (CataloguePages::isNotFound(text)) {
            notFound();
            return;
        }
        if (CataloguePages::isResultList(text)) {
            // The number of the first hit leads to its record.
            if (!follow(page.linkByText(QStringLiteral("1")), m_listFollows, 2))
                notFound();
            else
                progress(250, 400);
            return;
        }
        m_step = Step::Record;
        record(page);
        return;
    case Step::Record:
        record(page);
        return;
    }
}

// Reads one record page. A page in another display is switched through 字段名格式 at most twice;
// failing that, the walk ends in a choice if records were read, else as not found. A single record
// must parse and carry a title, and an untitled one restarts the run once. With several records,
// up to recordCap() are walked through 下一条记录 and each titled one is cached.
void CatalogueLookup::record(const PageText &page)
{
    const QString &text = page.text();
    if (!CataloguePages::isFieldNamePage(text)) {
        // The default display first: switch to the field names (twice at
        // most for one record), else the page is not one we can read.
        if (follow(page.linkByText(QStringLiteral("字段名格式")), m_formatFollows, 2))
            return;
        if (m_walked > 0)
            choose();
        else
            notFound();
        return;
    }
    m_formatFollows = 0;
    const CataloguePages::Position pos = CataloguePages::recordPosition(text);
    // The hit count is capped, so a list of many hits walks at most recordCap() records.
    const int total = qMin(pos.total, recordCap());
    const std::optional<CatalogueRecord> rec = parse(text);
    const QString titleCol = m_mode == Mode::Issn ? QStringLiteral("期刊名称") : QStringLiteral("图书名称");
    const bool titled = rec && !rec->value(titleCol).trimmed().isEmpty();
    ++m_walked;

    if (total <= 1) {
        if (!rec) { // a record of another kind
            notFound();
            return;
        }
        if (!titled) {
            // Once more from the start, then give up.
            if (m_restarts++ < 1)
                run();
            else
                notFound();
            return;
        }
        m_cache.store(kind(), *rec);
        m_record = *rec;
        finish(Result::Filled);
        return;
    }
    if (titled)
        m_cache.store(kind(), *rec);
    // Maps the position onto 250..400: record 3 of 6 gives 250 + 150 × 3 / 6 = 325.
    progress(250 + 150 * qMin(pos.current, total) / total, 400);
    // The last record to read, or a page that does not move on.
    if (pos.current >= total || m_walked >= recordCap() + 2) {
        choose();
        return;
    }
    const QUrl next = page.linkByText(QStringLiteral("下一条记录"), false);
    if (next.isEmpty())
        choose();
    else
        get(next);
}

// Choose is offered only when the cache holds something for the key. Untitled records are never
// stored, so a walk of untitled records ends as not found.
void CatalogueLookup::choose()
{
    if (cached().isEmpty())
        notFound();
    else
        finish(Result::Choose);
}

// ---- the cover ----------------------------------------------------------------

CoverLookup::CoverLookup(MessageSink &messages, const LookupEndpoints &endpoints, QObject *parent)
    : OnlineRequests(parent), m_messages(messages), m_endpoints(endpoints)
{
}

// Replaces the last mpic/ in the path with lpic/, so /x/mpic/a.jpg becomes /x/lpic/a.jpg. A path
// without mpic/ gives an empty URL, which loaded() skips.
QUrl CoverLookup::largeImage(const QUrl &medium)
{
    QString path = medium.path();
    const qsizetype at = path.lastIndexOf(QStringLiteral("mpic/"));
    if (at < 0)
        return {};
    path.replace(at, 5, QStringLiteral("lpic/"));
    QUrl large = medium;
    large.setPath(path);
    return large;
}

// Covers always use the book time-out. Progress runs on a 0..50 scale and starts at 10.
void CoverLookup::start(const QString &key)
{
    cancel();
    m_key = key.trimmed();
    m_step = Step::Home;
    m_picture.clear();
    begin(m_endpoints.bookTimeoutMs);
    progress(10, 50);
    get(m_endpoints.coverSite);
}

// Only NotFound and Failed show a message here; Found also sets the progress to full.
void CoverLookup::finish(Result result)
{
    end();
    if (result == Result::NotFound)
        m_messages.show(QStringLiteral("没有检索到相匹配的书籍封面!"), MessageKind::Warning);
    else if (result == Result::Failed)
        m_messages.show(Pictures::webFailedMessage(), MessageKind::Error);
    if (result == Result::Found)
        progress(50, 50);
    emit finished(result);
}

// Any failure while fetching the image is Failed. Before that, a network failure or any failure on
// the home page is Offline, and an HTTP failure on the search page is NotFound.
void CoverLookup::failed(Failure failure)
{
    if (m_step == Step::Image)
        finish(Result::Failed);
    else if (failure == Failure::Network || m_step == Step::Home)
        finish(Result::Offline);
    else
        finish(Result::NotFound);
}

void CoverLookup::timedOut()
{
    emit finished(Result::TimedOut);
    if (m_messages.ask(QStringLiteral("检索超时，是否重新开始检索？"), QuestionKind::YesNo))
        start(m_key);
}

void CoverLookup::loaded(const QByteArray &body, const QString &contentType, const QUrl &address)
{
    switch (m_step) {
    case Step::Home: {
        const PageText page(body, contentType, address);
        const PageText::Form *found = page.formWithField(QStringLiteral("search_text"));
        if (!found) {
            finish(Result::NotFound);
            return;
        }
        PageText::Form form = *found;
        form.setField(QStringLiteral("search_text"), m_key);
        m_step = Step::Search;
        progress(20, 50);
        submit(page, form);
        return;
    }
    case Step::Search: {
        const PageText page(body, contentType, address);
        // Images are tried in page order; the first one with a large variant is fetched and the
        // rest are ignored.
        for (const QUrl &img : page.images()) {
            const QUrl large = largeImage(img);
            if (large.isValid() && !large.isEmpty()) {
                m_step = Step::Image;
                progress(40, 50);
                get(large);
                return;
            }
        }
        finish(Result::NotFound);
        return;
    }
    case Step::Image: {
        QImage img;
        // A body that does not decode as an image, or a JPEG conversion that comes back empty,
        // ends as Failed.
        if (!img.loadFromData(body)) {
            finish(Result::Failed);
            return;
        }
        m_picture = Pictures::toJpeg(img);
        finish(m_picture.isEmpty() ? Result::Failed : Result::Found);
        return;
    }
    }
}

} // namespace qandor

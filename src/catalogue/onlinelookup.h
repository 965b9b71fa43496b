#pragma once

#include "catalogue/cataloguepages.h"
#include "catalogue/lookupcache.h"
#include "catalogue/lookupendpoints.h"
#include "catalogue/pagetext.h"

#include <QObject>
#include <QPointer>
#include <QDeadlineTimer>
#include <QTimer>

class QNetworkAccessManager;
class QNetworkReply;

namespace qandor {

// What both online lookups share: one request in flight at a time, sent
// asynchronously, and an overall time-out. Cancelling (or starting again)
// aborts the request; a reply that arrives later is dropped unread.
class OnlineRequests : public QObject {
    Q_OBJECT
public:
    ~OnlineRequests() override;
    bool running() const { return m_running; }
    // Aborts whatever is in flight; nothing more is reported.
    void cancel();

signals:
    // A lookup began (also when it starts again after a time-out).
    void started();
    void progressed(int value, int maximum);

protected:
    explicit OnlineRequests(QObject *parent);

    // TooLarge: the reply passed MaxReplyBytes and was dropped unread.
    enum class Failure { Network, Http, TooLarge };
    // A record page is some 50 KB; a reply many times that is no page to
    // read, and reading it would hold the desk.
    static constexpr qint64 MaxReplyBytes = 2 * 1024 * 1024;
    void begin(int timeoutMs);
    void end();
    void get(const QUrl &url);
    void submit(const PageText &page, const PageText::Form &form);
    void progress(int value, int maximum);

    // A reply arrived for the request in flight.
    virtual void loaded(const QByteArray &body, const QString &contentType, const QUrl &address) = 0;
    virtual void failed(Failure failure) = 0;
    virtual void timedOut() = 0;

private:
    void send(QNetworkReply *reply);
    void arrived(QNetworkReply *reply);
    void abortReply();

    QNetworkAccessManager *m_net = nullptr;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timeout;
    QDeadlineTimer m_deadline; // a reply that comes after it is a time-out, read or not
    bool m_running = false;
};

// The catalogue lookup of the record editors: the catalogue's search form
// is read from its search page and submitted with the key; a list of hits
// leads to the first record; record pages are read in the field-name
// display and walked by their "下一条记录" link. Every record read is kept
// in the cache. One record fills the editor; several are offered from the
// cache; a key the cache knows is answered without going online.
class CatalogueLookup : public OnlineRequests {
    Q_OBJECT
public:
    enum class Mode { Isbn, Title, Issn };
    Q_ENUM(Mode)
    enum class Result { Filled, Choose, NotFound, Offline, TimedOut };
    Q_ENUM(Result)

    CatalogueLookup(Database &db, MessageSink &messages, const LookupEndpoints &endpoints, QObject *parent = nullptr);

    // Starts a lookup (cancelling one that runs). The cache answers at once.
    void start(Mode mode, const QString &key);
    Mode mode() const { return m_mode; }
    QString key() const { return m_key; }
    // The record of a Filled result.
    const CatalogueRecord &record() const { return m_record; }
    // Records read in one walk at most (books 6, magazines 20).
    int recordCap() const { return m_mode == Mode::Issn ? 20 : 6; }

signals:
    // The lookup ended. NotFound and Offline have shown their message;
    // after TimedOut the operator is asked whether to start again (and it
    // starts again on yes).
    void finished(CatalogueLookup::Result result);

protected:
    void loaded(const QByteArray &body, const QString &contentType, const QUrl &address) override;
    void failed(Failure failure) override;
    void timedOut() override;

private:
    enum class Step { Home, Search, Record };
    void run();
    void record(const PageText &page);
    void choose();
    void finish(Result result);
    void notFound();
    bool follow(const QUrl &url, int &count, int limit);
    std::optional<CatalogueRecord> parse(const QString &text) const;
    LookupCache::Kind kind() const { return m_mode == Mode::Issn ? LookupCache::Kind::Magazine : LookupCache::Kind::Book; }
    QList<CatalogueRecord> cached();

    MessageSink &m_messages;
    LookupEndpoints m_endpoints;
    LookupCache m_cache;
    Mode m_mode = Mode::Isbn;
    QString m_key;
    Step m_step = Step::Home;
    CatalogueRecord m_record;
    int m_restarts = 0;    // a single record without a title starts the lookup once more
    int m_listFollows = 0; // result list -> record
    int m_formatFollows = 0; // record -> its field-name display, per record
    int m_walked = 0;
};

// The cover lookup of the book editor: the review site's book search with
// the key; the first medium-size cover of the result ("mpic/") is fetched
// in its large size ("lpic/").
class CoverLookup : public OnlineRequests {
    Q_OBJECT
public:
    enum class Result { Found, NotFound, Failed, Offline, TimedOut };
    Q_ENUM(Result)

    CoverLookup(MessageSink &messages, const LookupEndpoints &endpoints, QObject *parent = nullptr);

    void start(const QString &key);
    QString key() const { return m_key; }
    // The cover of a Found result, as JPEG bytes.
    const QByteArray &picture() const { return m_picture; }

    // The large picture's address for a result's medium-size one.
    static QUrl largeImage(const QUrl &medium);

signals:
    // NotFound and Failed have shown their message; Offline ends silently;
    // after TimedOut the operator is asked whether to start again.
    void finished(CoverLookup::Result result);

protected:
    void loaded(const QByteArray &body, const QString &contentType, const QUrl &address) override;
    void failed(Failure failure) override;
    void timedOut() override;

private:
    enum class Step { Home, Search, Image };
    void finish(Result result);

    MessageSink &m_messages;
    LookupEndpoints m_endpoints;
    QString m_key;
    Step m_step = Step::Home;
    QByteArray m_picture;
};

} // namespace qandor

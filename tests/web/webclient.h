#pragma once

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QUrlQuery>

namespace qandor::test {

// A browser without JavaScript: keeps its cookies, follows redirects,
// posts forms with the page's CSRF token.
struct WebClient {
    // The jar is parented to nam, so it lives and dies with the manager.
    explicit WebClient(quint16 port) : port(port) { nam.setCookieJar(new QNetworkCookieJar(&nam)); }

    struct Reply {
        int status = 0;
        QString text;
        QUrl url; // after redirects
        QList<QByteArray> cookies;
    };

    Reply finish(QNetworkReply *r)
    {
        // The spy connects before the isFinished check, so a finish that arrives during the wait
        // is still seen. If 20 seconds pass first, the Reply is filled from the unfinished reply,
        // and status stays 0 because the attribute is unset.
        QSignalSpy done(r, &QNetworkReply::finished);
        if (!r->isFinished())
            done.wait(20000);
        Reply out;
        out.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.text = QString::fromUtf8(r->readAll());
        out.url = r->url();
        for (const auto &h : r->rawHeaderPairs())
            if (h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                out.cookies << h.second;
        // deleteLater frees the reply once control returns to an event loop, not while it may
        // still be delivering signals.
        r->deleteLater();
        // Kept so a later csrf() can read the token from the page just received.
        last = out;
        return out;
    }
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + path); }
    Reply get(const QString &path) { return finish(nam.get(QNetworkRequest(url(path)))); }
    // Posts `fields`; the CSRF token of the last page is added unless given.
    Reply post(const QString &path, QList<std::pair<QString, QString>> fields, bool withToken = true)
    {
        return finish(postLater(path, std::move(fields), withToken));
    }
    // The same, without waiting for the answer (finish() it later).
    QNetworkReply *postLater(const QString &path, QList<std::pair<QString, QString>> fields, bool withToken = true)
    {
        QUrlQuery q;
        if (withToken)
            q.addQueryItem(QStringLiteral("csrf"), csrf());
        for (const auto &[k, v] : fields)
            q.addQueryItem(k, QString::fromLatin1(QUrl::toPercentEncoding(v)));
        QNetworkRequest req(url(path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        return nam.post(req, q.query(QUrl::FullyEncoded).toUtf8());
    }
    QString csrf() const
    {
        // Compiled once, it matches the first csrf input with a lowercase hex value. captured(1)
        // is empty when the page has no such input.
        static const QRegularExpression re(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
        return re.match(last.text).captured(1);
    }
    Reply login(const QString &number, const QString &password)
    {
        get(QStringLiteral("/login"));
        return post(QStringLiteral("/login"), {{QStringLiteral("number"), number}, {QStringLiteral("password"), password}});
    }

    quint16 port;
    QNetworkAccessManager nam;
    // The reply finished most recently, whether from get, post or a later finish() of a postLater
    // reply.
    Reply last;
};

} // namespace qandor::test

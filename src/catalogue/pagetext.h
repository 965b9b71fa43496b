#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

namespace qandor {

// A fetched web page read the way a browser shows it: the text a reader
// sees (one line per table row or block, the cells of a row separated by a
// blank, entities decoded), its links, pictures and forms. No script runs.
class PageText {
public:
    struct Link {
        QUrl url;     // resolved against the page address
        QString text; // the link's visible text, blanks collapsed
    };
    struct Form {
        QUrl action;            // resolved; the page address when the form names none
        bool post = false;
        QList<QPair<QString, QString>> fields; // every named input, select and text area, in page order
        bool hasField(const QString &name) const;
        void setField(const QString &name, const QString &value); // replaces, or adds at the end
    };

    // body: the bytes as received; contentType: the Content-Type header
    // (its charset wins over the page's meta tag; UTF-8 when neither says).
    PageText(const QByteArray &body, const QString &contentType, const QUrl &address);

    const QString &text() const { return m_text; }
    const QList<Link> &links() const { return m_links; }
    const QList<QUrl> &images() const { return m_images; }
    const QList<Form> &forms() const { return m_forms; }
    QString charset() const { return m_charset; }
    QUrl address() const { return m_address; }

    // The first link whose text, trimmed, starts with `text` (exactly
    // equal when `exact`); an empty URL when there is none.
    QUrl linkByText(const QString &text, bool exact = true) const;
    // The first form that has a field of that name.
    const Form *formWithField(const QString &name) const;

    // The request a browser sends for the form: GET with the fields in the
    // query, or POST with them as the body; names and values are encoded
    // in the page's character set.
    QByteArray encodeFields(const Form &form) const;
    QUrl submitUrl(const Form &form) const;

    // Text of a charset name the program can decode (UTF-8, GBK family,
    // Latin-1): the bytes as text.
    static QString decode(const QByteArray &bytes, const QString &charset);
    static QByteArray encode(const QString &text, const QString &charset);
    // "&amp;" "&#20013;" "&nbsp;" ... as characters.
    static QString decodeEntities(const QString &text);

private:
    void parse(const QString &html);

    QString m_text;
    QList<Link> m_links;
    QList<QUrl> m_images;
    QList<Form> m_forms;
    QString m_charset;
    QUrl m_address;
};

} // namespace qandor

// The online lookup of the record editors: the search group's controls,
// the status panel with its moving hint, filling the record and the chooser.
#include "catalogue/catalogueservices.h"
#include "catalogue/itemeditordialog.h"
#include "catalogue/lookupchooserdialog.h"
#include "catalogue/lookupfill.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qandor {

void ItemEditorDialog::bindLookup(QWidget *group)
{
    m_searchBox = group->findChild<QLineEdit *>(QStringLiteral("isbninput"));
    m_byTitle = group->findChild<QRadioButton *>(QStringLiteral("Name_Check"));
    m_findButton = group->findChild<QPushButton *>(QStringLiteral("FindButton"));
    m_findPicButton = group->findChild<QPushButton *>(QStringLiteral("FindPicButton"));
    m_inforshow = findChild<QWidget *>(QStringLiteral("inforshow"));
    m_searchshow = m_inforshow->findChild<QLabel *>(QStringLiteral("searchshow"));
    m_progress = m_inforshow->findChild<QProgressBar *>(QStringLiteral("ProgressBar"));

    m_lookup = new CatalogueLookup(m_db, m_messages, m_ctx.lookup, this);
    connect(m_lookup, &CatalogueLookup::started, this, [this] {
        lookupStarted(m_design.bookLookup ? QStringLiteral("正在检索图书信息，请稍后……")
                                          : QStringLiteral("正在检索期刊信息，请稍后……"),
                      400);
    });
    connect(m_lookup, &CatalogueLookup::progressed, this, [this](int v, int max) {
        m_progress->setRange(0, max);
        m_progress->setValue(v);
    });
    connect(m_lookup, &CatalogueLookup::finished, this, &ItemEditorDialog::catalogueFinished);
    connect(m_findButton, &QPushButton::clicked, this, &ItemEditorDialog::startLookup);
    connect(m_searchBox, &QLineEdit::returnPressed, this, [this] {
        if (m_findButton->isEnabled())
            startLookup();
    });
    if (m_findPicButton) {
        m_cover = new CoverLookup(m_messages, m_ctx.lookup, this);
        connect(m_cover, &CoverLookup::started, this,
                [this] { lookupStarted(QStringLiteral("正在检索图书封面，请稍后……"), 50); });
        connect(m_cover, &CoverLookup::progressed, this, [this](int v, int max) {
            m_progress->setRange(0, max);
            m_progress->setValue(v);
        });
        connect(m_cover, &CoverLookup::finished, this, &ItemEditorDialog::coverFinished);
        connect(m_findPicButton, &QPushButton::clicked, this, &ItemEditorDialog::startCoverLookup);
    }
    if (auto *cancel = m_inforshow->findChild<QPushButton *>(QStringLiteral("CancelSearch")))
        connect(cancel, &QPushButton::clicked, this, &ItemEditorDialog::cancelLookups);

    // The moving hint: the label widens by 4 pixels every 100 ms up to 182,
    // then starts again at 156.
    m_hint = new QTimer(this);
    m_hint->setInterval(100);
    connect(m_hint, &QTimer::timeout, this, [this] {
        const int w = m_searchshow->width() + 4;
        m_searchshow->setFixedWidth(w > 182 ? 156 : w);
    });
}

bool ItemEditorDialog::lookupRunning() const
{
    return (m_lookup && m_lookup->running()) || (m_cover && m_cover->running());
}

void ItemEditorDialog::focusSearchBox(bool select)
{
    m_searchBox->setFocus();
    if (select)
        m_searchBox->selectAll();
}

void ItemEditorDialog::lookupStarted(const QString &hint, int maximum)
{
    m_searchshow->setText(hint);
    m_searchshow->setFixedWidth(156);
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    m_findButton->setEnabled(false);
    if (m_findPicButton)
        m_findPicButton->setEnabled(false);
    m_inforshow->move((width() - m_inforshow->width()) / 2, (height() - m_inforshow->height()) / 2);
    m_inforshow->raise();
    m_inforshow->show();
    m_hint->start();
}

void ItemEditorDialog::lookupEnded()
{
    m_hint->stop();
    m_inforshow->hide();
    m_findButton->setEnabled(true);
    if (m_findPicButton)
        m_findPicButton->setEnabled(true);
}

void ItemEditorDialog::cancelLookups()
{
    const bool was = lookupRunning();
    if (m_lookup)
        m_lookup->cancel();
    if (m_cover)
        m_cover->cancel();
    if (was && !m_closing) {
        lookupEnded();
        focusSearchBox(true);
    }
}

void ItemEditorDialog::startLookup()
{
    if (lookupRunning())
        return;
    pull();
    const bool byTitle = m_byTitle && m_byTitle->isChecked();
    const ItemEditorLogic &logic = logicBase();
    QString key = m_searchBox->text().trimmed();
    if (key.isEmpty())
        key = EditorRecords::text(logic.record, byTitle ? logic.table().titleCol : logic.table().stdNumCol).trimmed();
    if (key.isEmpty()) {
        m_messages.show(!m_design.bookLookup ? QStringLiteral("请输入期刊的标准ISSN号！")
                            : byTitle        ? QStringLiteral("请输入图书名称！")
                                             : QStringLiteral("请输入图书的标准ISBN号！"),
                        MessageKind::Warning);
        focusSearchBox(false);
        return;
    }
    const auto mode = !m_design.bookLookup ? CatalogueLookup::Mode::Issn
        : byTitle                           ? CatalogueLookup::Mode::Title
                                            : CatalogueLookup::Mode::Isbn;
    m_lookup->start(mode, key);
}

void ItemEditorDialog::catalogueFinished(CatalogueLookup::Result result)
{
    lookupEnded();
    if (m_closing)
        return;
    using R = CatalogueLookup::Result;
    switch (result) {
    case R::Filled:
        applyLookupRecord(m_lookup->record(), false);
        if (EditorRecords::text(logicBase().record, logicBase().table().titleCol).trimmed().isEmpty())
            return;
        if (m_cover)
            startCoverLookup();
        else
            focusSearchBox(true);
        return;
    case R::Choose:
        openLookupChooser();
        return;
    case R::NotFound:
        focusSearchBox(false);
        return;
    case R::Offline:
    case R::TimedOut:
        return;
    }
}

void ItemEditorDialog::applyLookupRecord(const CatalogueRecord &found, bool chosen)
{
    pull();
    if (m_design.bookLookup)
        LookupFill::book(logicBase().record, found);
    else
        LookupFill::magazine(logicBase().record, found);
    lookupFilled(chosen);
    push();
}

void ItemEditorDialog::openLookupChooser()
{
    LookupCache cache(m_db, m_messages);
    const QString key = m_lookup->key();
    const bool book = m_design.bookLookup;
    const QList<CatalogueRecord> rows =
        book ? cache.books(key, m_lookup->mode() == CatalogueLookup::Mode::Title) : cache.magazines(key);
    if (rows.isEmpty())
        return;
    LookupChooserDialog chooser(book ? LookupCache::Kind::Book : LookupCache::Kind::Magazine, rows, this);
    if (chooser.exec() != QDialog::Accepted || m_closing)
        return;
    applyLookupRecord(chooser.chosen(), true);
    if (m_cover)
        startCoverLookup();
}

void ItemEditorDialog::startCoverLookup()
{
    if (!m_cover || lookupRunning())
        return;
    pull();
    const EditorRecord &r = logicBase().record;
    const QString isbn = EditorRecords::text(r, QStringLiteral("标准ISBN")).trimmed();
    const QString title = EditorRecords::text(r, logicBase().table().titleCol).trimmed();
    const QString typed = m_searchBox->text().trimmed();
    if (typed.isEmpty() && title.isEmpty()) {
        m_messages.show(QStringLiteral("请输入图书的标准ISBN号或者图书名称！"), MessageKind::Warning);
        focusSearchBox(false);
        return;
    }
    const QString key = !isbn.isEmpty() ? isbnTo13(isbn) : !typed.isEmpty() ? typed : title;
    coverStarting();
    push();
    m_cover->start(key);
}

void ItemEditorDialog::coverFinished(CoverLookup::Result result)
{
    lookupEnded();
    if (m_closing)
        return;
    if (result == CoverLookup::Result::Found) {
        logicBase().setPicture(m_cover->picture());
        refreshPicture();
    }
    if (result != CoverLookup::Result::TimedOut)
        focusSearchBox(false);
}

} // namespace qandor

// The online lookup of the record editors: the search group's controls,
// the status panel with its moving hint, filling the record and the chooser.
#include "catalogue/catalogueservices.h"
#include "catalogue/itemeditordialog.h"
#include "catalogue/lookupchooserdialog.h"
#include "catalogue/lookupfill.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace qandor {

namespace {
// The source chooser's data: a target's index, or these.
constexpr int WebCatalogue = -2;
constexpr int AllTargets = -1;
} // namespace

void ItemEditorDialog::bindLookup(QWidget *group)
{
    // Controls are found by object name: the search box and label-side widgets in the group, the
    // status panel on the whole dialog. Only m_findPicButton and the cancel button are checked for
    // null later; the others are used directly, so the form must provide them.
    m_searchBox = group->findChild<QLineEdit *>(QStringLiteral("isbninput"));
    m_byTitle = group->findChild<QRadioButton *>(QStringLiteral("Name_Check"));
    m_findButton = group->findChild<QPushButton *>(QStringLiteral("FindButton"));
    m_findPicButton = group->findChild<QPushButton *>(QStringLiteral("FindPicButton"));
    m_inforshow = findChild<QWidget *>(QStringLiteral("inforshow"));
    m_searchshow = m_inforshow->findChild<QLabel *>(QStringLiteral("searchshow"));
    m_progress = m_inforshow->findChild<QProgressBar *>(QStringLiteral("ProgressBar"));

    // One catalogue lookup per dialog, parented to it. Its started, progressed and finished
    // signals drive the status panel and the filling of the record.
    m_lookup = new CatalogueLookup(m_db, m_messages, m_ctx.lookup, this);
    connect(m_lookup, &CatalogueLookup::started, this, [this] {
        // The hint depends on whether the design looks up books or magazines. 400 is only the
        // bar's first maximum; each progressed signal sets the range anew.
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
    // Return starts a lookup only while the find button is enabled, and lookupStarted disables it
    // for as long as a lookup holds the panel.
    connect(m_searchBox, &QLineEdit::returnPressed, this, [this] {
        if (m_findButton->isEnabled())
            startLookup();
    });
    // The cover lookup exists only when the form has a cover button, so every later use checks
    // m_cover.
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
    bindCopySource(group);

    // lookupStarted resets the label to 156, so the widths run 160, 164 … 180, and the next step
    // (184) exceeds 182 and returns to 156. That makes seven widths, one cycle every 0.7 s.
    m_hint = new QTimer(this);
    m_hint->setInterval(100);
    connect(m_hint, &QTimer::timeout, this, [this] {
        const int w = m_searchshow->width() + 4;
        m_searchshow->setFixedWidth(w > 182 ? 156 : w);
    });
}

// True while any of the three lookups, each possibly absent, is running. This keeps a second
// lookup from starting over the panel.
bool ItemEditorDialog::lookupRunning() const
{
    return (m_lookup && m_lookup->running()) || (m_cover && m_cover->running())
        || (m_copySource && m_copySource->running());
}

// With select true, the next typing replaces the whole key.
void ItemEditorDialog::focusSearchBox(bool select)
{
    m_searchBox->setFocus();
    if (select)
        m_searchBox->selectAll();
}

// Shared by the catalogue, cover and copy lookups. A maximum of 0 gives QProgressBar's busy
// indicator, which the copy lookup uses since it reports no steps.
void ItemEditorDialog::lookupStarted(const QString &hint, int maximum)
{
    m_searchshow->setText(hint);
    m_searchshow->setFixedWidth(156);
    m_progress->setRange(0, maximum);
    m_progress->setValue(0);
    m_findButton->setEnabled(false);
    if (m_findPicButton)
        m_findPicButton->setEnabled(false);
    // Centred on the dialog's current size each time, so a resized dialog still shows the panel in
    // the middle.
    m_inforshow->move((width() - m_inforshow->width()) / 2, (height() - m_inforshow->height()) / 2);
    m_inforshow->raise();
    m_inforshow->show();
    m_hint->start();
}

// Undoes lookupStarted. Every finish handler calls it before checking m_closing, so the timer
// stops and the buttons come back even while closing.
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
    // The running state is read before cancelling, so the panel is hidden and the focus moved only
    // when something was actually running and the dialog is not closing.
    const bool was = lookupRunning();
    if (m_lookup)
        m_lookup->cancel();
    if (m_cover)
        m_cover->cancel();
    if (m_copySource)
        m_copySource->cancel();
    if (was && !m_closing) {
        lookupEnded();
        focusSearchBox(true);
    }
}

void ItemEditorDialog::startLookup()
{
    if (lookupRunning())
        return;
    // pull() first copies the widgets into the record, so the fallback key below sees what the
    // operator typed in the form.
    pull();
    const bool byTitle = m_byTitle && m_byTitle->isChecked();
    const ItemEditorLogic &logic = logicBase();
    QString key = m_searchBox->text().trimmed();
    // With an empty search box, the record's title column (title search) or standard-number column
    // becomes the key.
    if (key.isEmpty())
        key = EditorRecords::text(logic.record, byTitle ? logic.table().titleCol : logic.table().stdNumCol).trimmed();
    if (key.isEmpty()) {
        // Magazines always ask for an ISSN. Books ask for a title or an ISBN, following the radio
        // button.
        m_messages.show(!m_design.bookLookup ? QStringLiteral("请输入期刊的标准ISSN号！")
                            : byTitle        ? QStringLiteral("请输入图书名称！")
                                             : QStringLiteral("请输入图书的标准ISBN号！"),
                        MessageKind::Warning);
        focusSearchBox(false);
        return;
    }
    // Any choice other than the web catalogue, whether a target index or AllTargets, goes to the
    // copy-cataloguing source. Without a source box, the web catalogue is always used.
    if (m_sourceBox && m_sourceBox->currentData().toInt() != WebCatalogue) {
        startCopyLookup(byTitle, key);
        return;
    }
    // Magazines search by ISSN even when the title button is checked.
    const auto mode = !m_design.bookLookup ? CatalogueLookup::Mode::Issn
        : byTitle                           ? CatalogueLookup::Mode::Title
                                            : CatalogueLookup::Mode::Isbn;
    m_lookup->start(mode, key);
}

void ItemEditorDialog::catalogueFinished(CatalogueLookup::Result result)
{
    // A Filled result is written into the record. If the title is still empty afterwards, nothing
    // else happens. Otherwise the cover lookup starts when one exists, or the key is selected for
    // the next search. Choose opens the chooser. NotFound puts the focus back without selecting.
    // Offline and TimedOut leave the focus where it is.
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
    // pull() keeps the operator's unsaved edits in the record before the fill writes into it, and
    // push() then shows the merged record. `chosen` tells lookupFilled whether the record came
    // from a chooser.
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
    // The candidates come from the lookup cache, found by the finished lookup's key and mode
    // (title mode for books only), not from the lookup object. An empty list returns without a
    // message.
    LookupCache cache(m_db, m_messages);
    const QString key = m_lookup->key();
    const bool book = m_design.bookLookup;
    const QList<CatalogueRecord> rows =
        book ? cache.books(key, m_lookup->mode() == CatalogueLookup::Mode::Title) : cache.magazines(key);
    if (rows.isEmpty())
        return;
    LookupChooserDialog chooser(book ? LookupCache::Kind::Book : LookupCache::Kind::Magazine, rows, this);
    // m_closing is checked again after exec returns, since closing can begin while the chooser's
    // event loop runs.
    if (chooser.exec() != QDialog::Accepted || m_closing)
        return;
    applyLookupRecord(chooser.chosen(), true);
    if (m_cover)
        startCoverLookup();
}

void ItemEditorDialog::bindCopySource(QWidget *group)
{
    // The source box appears only when the context gives a factory and the factory returns a
    // source.
    if (!m_ctx.copySource)
        return;
    m_copySource = m_ctx.copySource(this);
    if (!m_copySource)
        return;
    const QStringList names = m_copySource->targetNames();
    auto *box = new QComboBox(group);
    box->setObjectName(QStringLiteral("LookupSource"));
    box->setToolTip(QStringLiteral("检索来源：网上书目，或系统设置中登记的Z39.50/SRU检索目标"));
    // Item data is the target's index or a sentinel. For names {A, B}: web catalogue -2, A 0, B 1,
    // all targets -1. The all-targets entry needs at least two targets.
    box->addItem(QStringLiteral("网上书目"), WebCatalogue);
    for (int i = 0; i < names.size(); ++i)
        box->addItem(names.at(i), i);
    if (names.size() > 1)
        box->addItem(QStringLiteral("全部检索目标（同时检索）"), AllTargets);
    // Beside the search box, before the search button.
    if (auto *lay = qobject_cast<QHBoxLayout *>(group->layout()))
        lay->insertWidget(lay->indexOf(m_findButton), box);
    m_sourceBox = box;
    connect(m_copySource, &CopyCatalogueSource::answered, this,
            [this](const QList<CatalogueRecord> &records, const QString &) { copyAnswered(records); });
    connect(m_copySource, &CopyCatalogueSource::finished, this, &ItemEditorDialog::copyFinished);
}

void ItemEditorDialog::startCopyLookup(bool byTitle, const QString &key)
{
    const int index = m_sourceBox->currentData().toInt();
    const auto what = !m_design.bookLookup ? CopyCatalogueSource::Key::Issn
        : byTitle                           ? CopyCatalogueSource::Key::Title
                                            : CopyCatalogueSource::Key::Isbn;
    // Cleared for each run, so that copyAnswered takes the first non-empty answer of this run
    // only.
    m_copyAnswered = false;
    lookupStarted(index == AllTargets ? QStringLiteral("正在检索全部检索目标，请稍后……")
                                      : QStringLiteral("正在检索“%1”，请稍后……").arg(m_sourceBox->currentText()),
                  0);
    m_copySource->start(m_design.bookLookup ? LookupCache::Kind::Book : LookupCache::Kind::Magazine, index, what, key);
}

void ItemEditorDialog::copyAnswered(const QList<CatalogueRecord> &records)
{
    // The first target with records is the answer; the others are let go.
    if (m_copyAnswered || records.isEmpty())
        return;
    m_copyAnswered = true;
    // The remaining targets are cancelled once one answer is taken, and every record of that
    // answer is stored in the cache before filling.
    m_copySource->cancel();
    lookupEnded();
    if (m_closing)
        return;
    const auto kind = m_design.bookLookup ? LookupCache::Kind::Book : LookupCache::Kind::Magazine;
    // Kept for a later lookup of the same key without the network.
    LookupCache cache(m_db, m_messages);
    for (const CatalogueRecord &r : records)
        cache.store(kind, r);
    // A single record is filled directly. Several records open the chooser, and a rejected chooser
    // stops before the cover lookup.
    if (records.size() == 1) {
        applyLookupRecord(records.first(), false);
    } else {
        LookupChooserDialog chooser(kind, records, this);
        if (chooser.exec() != QDialog::Accepted || m_closing)
            return;
        applyLookupRecord(chooser.chosen(), true);
    }
    if (m_cover)
        startCoverLookup();
    else
        focusSearchBox(true);
}

void ItemEditorDialog::copyFinished(const QStringList &problems)
{
    // After an accepted answer, copyAnswered has already ended the panel, so the final report is
    // ignored.
    if (m_copyAnswered)
        return;
    lookupEnded();
    if (m_closing)
        return;
    // Each target's problem is shown on its own line. Only when no target reported a problem does
    // the plain not-found warning appear.
    m_messages.show(problems.isEmpty() ? QStringLiteral("没有找到相关记录！") : problems.join(QLatin1Char('\n')), MessageKind::Warning);
    focusSearchBox(true);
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
    // Only the typed key and the title are checked here. The key prefers the record's ISBN,
    // converted by isbnTo13, then the typed text, then the title, so an ISBN in the record wins
    // even over a different typed key.
    if (typed.isEmpty() && title.isEmpty()) {
        m_messages.show(QStringLiteral("请输入图书的标准ISBN号或者图书名称！"), MessageKind::Warning);
        focusSearchBox(false);
        return;
    }
    const QString key = !isbn.isEmpty() ? isbnTo13(isbn) : !typed.isEmpty() ? typed : title;
    coverStarting();
    // push() shows the record as it stands after coverStarting, before the network lookup begins.
    push();
    m_cover->start(key);
}

void ItemEditorDialog::coverFinished(CoverLookup::Result result)
{
    lookupEnded();
    if (m_closing)
        return;
    // Only Found changes the picture. Every result except TimedOut returns the focus without
    // selecting.
    if (result == CoverLookup::Result::Found) {
        logicBase().setPicture(m_cover->picture());
        refreshPicture();
    }
    if (result != CoverLookup::Result::TimedOut)
        focusSearchBox(false);
}

} // namespace qandor

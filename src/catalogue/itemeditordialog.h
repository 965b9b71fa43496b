#pragma once

#include "catalogue/cataloguecontext.h"
#include "catalogue/copycataloguesource.h"
#include "catalogue/editorwidgets.h"
#include "catalogue/itemeditorlogic.h"
#include "catalogue/onlinelookup.h"

#include <QDialog>
#include <span>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QSpinBox;
class QWidget;

namespace qandor {

struct NumberingSettings;

// What the book and magazine editor windows share: the layout (lookup
// group, field page, picture box, generator and parameter groups, keys),
// the class-tree and publisher pickers, the numbering dialog, pictures and
// the save/cancel/close flow. The concrete editors name their fields and
// build their generator group; their rules live in an ItemEditorLogic.
class ItemEditorDialog : public QDialog {
    Q_OBJECT
public:
    enum class FieldKind { Line, ReadOnly, Chooser, Combo, Memo };
    struct Field {
        const char *name;
        const char *label;
        const char *column;
        FieldKind kind;
    };
    // The texts and control names that tell the two editors apart.
    struct Design {
        const char *caller;       // the name the pickers are opened with
        bool bookLookup;          // the lookup group of the book editor
        const char *page;         // "图书基本信息"
        const char *picture;      // "图书图片"
        const char *generator;    // "图书多卷生成设置"
        const char *askSame;      // caption of CheckBox3
        const char *addTitle;     // "添加图书信息"
        const char *editTitle;    // "修改当前选中的图书信息"
        const char *noName, *nameName, *typeNoName, *publicName, *secretName, *posName;
        std::span<const Field> fields; // in tab order
    };

    ~ItemEditorDialog() override;

    // Add mode or edit mode on the row with this ID.
    bool startAdd();
    bool startEdit(qint64 id);
    bool addMode() const { return logicBase().addMode(); }

    void applyClass(const QString &code, const QString &name);
    // The standard number goes in only when its box is empty.
    void applyPublisher(const QString &name, const QString &city, const QString &stdNumber);
    bool loadPictureFile(const QString &fileName);

public slots:
    void chooseClass();
    void choosePublisher();
    void choosePictureFile();
    void takePhoto();
    void clearPicture();
    void showBigPicture();
    void copyPrior();
    void openNumbering();
    bool saveAndContinue();
    bool saveAndClose();

    // The online lookup ("开始从互联网检索图书信息", Enter in the search box)
    // and the cover lookup of the book editor. Esc while one runs stops it.
    void startLookup();
    void startCoverLookup();
    void cancelLookups();
    bool lookupRunning() const;
    CatalogueLookup *catalogueLookup() const { return m_lookup; }
    CopyCatalogueSource *copySource() const { return m_copySource; }
    CoverLookup *coverLookup() const { return m_cover; }

protected:
    ItemEditorDialog(const CatalogueContext &ctx, const Design &design, QWidget *parent);

    virtual ItemEditorLogic &logicBase() = 0;
    const ItemEditorLogic &logicBase() const { return const_cast<ItemEditorDialog *>(this)->logicBase(); }
    // Builds the controls of the generator group (m_numGroup, laid out).
    virtual void buildGenerator(QGroupBox *group) = 0;
    // Finds and connects the controls only this editor has.
    virtual void bindOwnFields() {}
    // Pick lists filled before 密级 and 存放位置.
    virtual void fillOwnPickLists() {}
    // Where the focus goes after an automatic number was put in.
    virtual QWidget *focusWhenNumbered() const = 0;
    // The generator controls -> the logic, before a save.
    virtual void readGenerator() = 0;
    // After the groups of add mode were hidden for editing.
    virtual void prepareEditMode() {}
    // This editor's rule among the saved numbering settings.
    virtual NumberRule ruleFrom(const NumberingSettings &settings) const = 0;
    // After the online lookup filled the record (chosen: from the chooser).
    virtual void lookupFilled(bool chosen) { Q_UNUSED(chosen); }
    // Before a cover lookup: the record as the cover search needs it.
    virtual void coverStarting() {}

    // Run once the concrete editor (and its logic) exists.
    void buildUi();
    void pull();
    void push();
    void refreshPicture();
    // Leaving the number box.
    void numberExit();
    // A check box of the generator or parameter group.
    static QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption);
    // A spin box of the generator group, off until its switch is ticked.
    static QSpinBox *generatorSpin(QWidget *parent, const char *name, int min, int max, int value);

    // Esc asks before typed data is thrown away.
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Whether every price and date typed could be read; says which not.
    bool typedValuesReadable();
    QStringList m_unreadable;
    CatalogueContext m_ctx;
    Database &m_db;
    MessageSink &m_messages;
    const Design &m_design;
    EditorBinding m_binding;
    bool m_closing = false; // leaving handlers do nothing while the window closes
    QStringList m_untouched; // the form as shown before the operator's first key

    QLineEdit *m_no = nullptr, *m_name = nullptr, *m_typeNo = nullptr, *m_public = nullptr;
    QComboBox *m_secret = nullptr, *m_pos = nullptr;
    QLabel *m_pic = nullptr, *m_bigPic = nullptr;
    QWidget *m_bigPanel = nullptr;
    QGroupBox *m_numGroup = nullptr, *m_paramGroup = nullptr;
    QCheckBox *m_askTitle = nullptr, *m_askSame = nullptr;
    QPushButton *m_saveAndContinue = nullptr, *m_saveAndClose = nullptr;

private:
    void bindLookup(QWidget *group);
    void lookupStarted(const QString &hint, int maximum);
    void lookupEnded();
    void catalogueFinished(CatalogueLookup::Result result);
    void coverFinished(CoverLookup::Result result);
    void applyLookupRecord(const CatalogueRecord &found, bool chosen);
    void openLookupChooser();
    void focusSearchBox(bool select);
    // The Z39.50/SRU side: the source chooser beside the search row.
    void bindCopySource(QWidget *group);
    void startCopyLookup(bool byTitle, const QString &key);
    void copyAnswered(const QList<CatalogueRecord> &records);
    void copyFinished(const QStringList &problems);

    CatalogueLookup *m_lookup = nullptr;
    CopyCatalogueSource *m_copySource = nullptr;
    QComboBox *m_sourceBox = nullptr;
    bool m_copyAnswered = false;
    CoverLookup *m_cover = nullptr;
    QLineEdit *m_searchBox = nullptr;
    QRadioButton *m_byTitle = nullptr;
    QPushButton *m_findButton = nullptr, *m_findPicButton = nullptr;
    QWidget *m_inforshow = nullptr;
    QLabel *m_searchshow = nullptr;
    QProgressBar *m_progress = nullptr;
    QTimer *m_hint = nullptr;
};

} // namespace qandor

/*
 * Declares the magazine editor dialog. ItemEditorDialog drives the shared form through the
 * protected overrides, while this class owns its MagazineEditorLogic and the generator widgets.
 */
#pragma once

#include "catalogue/itemeditordialog.h"
#include "catalogue/magazineeditorlogic.h"

namespace qandor {

// The magazine record editor: binds its controls to MagazineEditorLogic.
class MagazineEditorDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    explicit MagazineEditorDialog(const CatalogueContext &ctx, QWidget *parent = nullptr);

    MagazineEditorLogic &logic() { return m_logic; }

    // Leaving 期刊编号 uses the base's number handling unchanged.
    void Magazine_NOExit() { numberExit(); }
    void Magazine_ISBNExit();
    void Magazine_NameExit();

protected:
    // The base reaches the shared rules through this override. It returns the same m_logic that
    // the recalls and the generator use.
    ItemEditorLogic &logicBase() override { return m_logic; }
    void buildGenerator(QGroupBox *group) override;
    void bindOwnFields() override;
    void fillOwnPickLists() override;
    QWidget *focusWhenNumbered() const override;
    void readGenerator() override;
    void prepareEditMode() override;
    NumberRule ruleFrom(const NumberingSettings &settings) const override;

private:
    void rangeToggled(bool on);

    MagazineEditorLogic m_logic;
    QLineEdit *m_issn = nullptr;
    QComboBox *m_pubType = nullptr;
    QCheckBox *m_many = nullptr;
    QComboBox *m_year = nullptr;
    QSpinBox *m_bNum = nullptr, *m_eNum = nullptr, *m_overall = nullptr;
};

} // namespace qandor

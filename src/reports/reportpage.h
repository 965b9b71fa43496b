#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QRectF;
class QBoxLayout;
class QDialog;
class QWidget;

namespace qandor {

// One printed page of the statistics screens: a title, an optional
// subtitle, rows of captioned sections (one or two side by side, each with
// caption and value pairs), an optional chart and "打印日期：" at the
// bottom right.
class ReportPage {
public:
    struct Field {
        QString caption;
        QString value;
    };
    struct Section {
        QString heading;
        QList<Field> fields;
    };

    QString title;
    QString subtitle;
    // Each entry is one band of the page: one section, or two side by side.
    QList<QList<Section>> bands;
    // Heading of the chart band and the painter that draws the chart into
    // the given rectangle; none: no chart.
    QString chartHeading;
    std::function<void(QPainter &, const QRectF &)> chart;
    QDate printDate = QDate::currentDate();
    // A wide chart (the rankings) is printed across the page.
    bool landscape = false;

    // Paints the page; false when the device cannot be painted on.
    bool render(QPagedPaintDevice &device) const;
    // Writes the page as a PDF file.
    bool writePdf(const QString &path) const;
    // The print command: a print preview from which the operator prints.
    void preview(QWidget *parent) const;
};

// The "打印(&P)" (RzBitBtn1) and "返回(&Q)" (RzBitBtn2) buttons of the
// statistics screens, added to `row`: print runs `print`, return closes.
void addPrintAndReturnButtons(QDialog *dialog, QBoxLayout *row, std::function<void()> print);

} // namespace qandor

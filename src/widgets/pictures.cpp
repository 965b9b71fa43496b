/*
 * Moves pictures between QImage, JPEG blob bytes, labels, image files, web addresses and a
 * registered camera function. Everything that is stored passes through toJpeg. The camera is a
 * function-local static that registerCamera fills and capturePhoto calls. Failures come back as
 * empty bytes, a null image or nullopt, with a message through the sink when one is given. The
 * file also holds the folder picker and check-box helpers for list and tree widgets.
 */
#include "widgets/pictures.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace qandor {
namespace Pictures {

QString unreadableMessage() { return QStringLiteral("图片格式无法识别！"); }
QString webFailedMessage() { return QStringLiteral("图书封面获取失败，请稍后重试！"); }
QString noCameraMessage() { return QStringLiteral("未检测到摄像头！"); }

QByteArray toJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto white rather than letting
    // transparent parts turn black.
    QImage rgb = image;
    if (rgb.hasAlphaChannel()) {
        QImage flat(rgb.size(), QImage::Format_RGB888);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, rgb);
        p.end();
        rgb = flat;
    } else {
        rgb = rgb.convertToFormat(QImage::Format_RGB888);
    }
    // A failed write gives empty bytes, which every caller in this file treats as failure.
    if (!rgb.save(&buffer, "JPG", quality))
        return {};
    return bytes;
}

QImage fromBlob(const QVariant &blob)
{
    if (blob.isNull() || !blob.isValid())
        return {};
    const QByteArray bytes = blob.toByteArray();
    if (bytes.isEmpty())
        return {};
    // Without a format argument, fromData detects the format from the data itself.
    return QImage::fromData(bytes);
}

bool loadJpegToImage(QLabel *image, const QVariant &blob)
{
    const QImage img = fromBlob(blob);
    if (img.isNull()) {
        // Clearing keeps the previous record's picture from staying on screen.
        image->clear();
        return false;
    }
    image->setPixmap(QPixmap::fromImage(img));
    return true;
}

bool loadJpegToPicture(QImage &picture, const QVariant &blob)
{
    const QImage img = fromBlob(blob);
    if (img.isNull())
        return false;
    picture = img;
    return true;
}

std::optional<QByteArray> loadImageFile(QLabel *image, const QString &fileName, int height, int width, MessageSink *sink)
{
    QImageReader reader(fileName);
    // The format comes from the file's content, so a file whose extension does not match its data
    // is still read.
    reader.setDecideFormatFromContent(true);
    QImage img = reader.read();
    if (img.isNull()) {
        if (sink)
            sink->show(unreadableMessage(), MessageKind::Error);
        return std::nullopt;
    }
    if (width > 0 && height > 0)
        img = img.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray jpeg = toJpeg(img);
    if (jpeg.isEmpty()) {
        if (sink)
            sink->show(unreadableMessage(), MessageKind::Error);
        return std::nullopt;
    }
    if (image)
        image->setPixmap(QPixmap::fromImage(QImage::fromData(jpeg, "JPG")));
    return jpeg;
}

std::optional<QByteArray> loadWebImage(const QUrl &url, QLabel *image, QString *error, int timeoutMs)
{
    auto fail = [error]() -> std::optional<QByteArray> {
        if (error)
            *error = webFailedMessage();
        return std::nullopt;
    };
    if (!url.isValid() || url.isEmpty())
        return fail();

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are followed, except those from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.get(request);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The transfer timeout resets while data keeps arriving. The single-shot timer caps the whole
    // wait at timeoutMs.
    timer.start(timeoutMs);
    // A reply that has already finished never emits finished again. Running the loop then would
    // only wait for the timer.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    // owned is declared after manager, so it is destroyed first. That deletes the reply before its
    // manager on every return path below.
    std::unique_ptr<QNetworkReply> owned(reply);
    if (!reply->isFinished()) {
        reply->abort();
        return fail();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status of 0 means the reply carried no HTTP status and is accepted. For example, 404 fails
    // and 204 goes on to decoding.
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300)))
        return fail();
    const QImage img = QImage::fromData(reply->readAll());
    if (img.isNull())
        return fail();
    const QByteArray jpeg = toJpeg(img);
    if (jpeg.isEmpty())
        return fail();
    // Unlike loadImageFile, the label shows the downloaded image itself, not the JPEG decoded
    // again.
    if (image) {
        image->clear();
        image->setPixmap(QPixmap::fromImage(img));
    }
    return jpeg;
}

namespace {
CameraCapture &cameraSlot()
{
    // One slot for the whole process; a later registerCamera replaces the earlier function.
    static CameraCapture capture;
    return capture;
}
} // namespace

void registerCamera(CameraCapture capture)
{
    cameraSlot() = std::move(capture);
}

bool cameraAvailable()
{
    // Only a non-empty std::function counts as a camera.
    return bool(cameraSlot());
}

std::optional<QByteArray> capturePhoto(QWidget *parent, MessageSink *sink)
{
    if (!cameraAvailable()) {
        if (sink)
            sink->show(noCameraMessage(), MessageKind::Error);
        return std::nullopt;
    }
    const std::optional<QImage> frame = cameraSlot()(parent);
    // No message is shown here; nullopt also covers the operator giving up in the preview.
    if (!frame || frame->isNull())
        return std::nullopt;
    const QByteArray jpeg = toJpeg(*frame);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

} // namespace Pictures

QString browseStartFolder(QString &folder, const QString &root)
{
    // The caller's stored folder is reset when the folder no longer exists.
    if (!folder.isEmpty() && !QDir(folder).exists())
        folder.clear();
    return folder.isEmpty() ? root : folder;
}

bool browseFolder(QWidget *owner, const QString &title, QString &folder, const QString &root)
{
    const QString start = browseStartFolder(folder, root);
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    // Separators are converted to the platform's native form, for example backslashes on Windows.
    folder = QDir::toNativeSeparators(chosen);
    return true;
}

namespace {
Qt::CheckState applyAction(Qt::CheckState state, CheckAction action)
{
    switch (action) {
    case CheckAction::Invert:
        // Only Checked maps to Unchecked, so a partially checked item becomes Checked.
        return state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    case CheckAction::UntickAll:
        return Qt::Unchecked;
    case CheckAction::TickAll:
        break;
    }
    return Qt::Checked;
}

// Items show a check box only once they carry a check state (the default
// item flags already say "user checkable").
bool hitsIndicator(QAbstractItemView *view, const QRect &itemRect, const QPoint &pos, bool checkable)
{
    // Items with no check state set never count as a hit, even inside their rect.
    if (!checkable || !itemRect.contains(pos))
        return false;
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.rect = itemRect;
    // The indicator feature must be set, or the style may return an empty rect for the check box.
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.showDecorationSelected = true;
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    return box.contains(pos);
}
} // namespace

int checkListItems(QListWidget *list, CheckAction action)
{
    int ticked = 0;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        const Qt::CheckState s = applyAction(item->checkState(), action);
        item->setCheckState(s);
        // The bool adds 0 or 1, so the result counts the items ticked after the action.
        ticked += s == Qt::Checked;
    }
    return ticked;
}

int checkListItems(QTreeWidget *list, CheckAction action)
{
    int ticked = 0;
    // The iterator visits every item, nested children included, and only column 0's check state is
    // used.
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        const Qt::CheckState s = applyAction((*it)->checkState(0), action);
        (*it)->setCheckState(0, s);
        ticked += s == Qt::Checked;
    }
    return ticked;
}

bool isCheckBoxHit(int x, int y, QListWidget *list)
{
    const QPoint pos(x, y);
    QListWidgetItem *item = list->itemAt(pos);
    if (!item)
        return false;
    return hitsIndicator(list, list->visualItemRect(item), pos, item->data(Qt::CheckStateRole).isValid());
}

bool isCheckBoxHit(int x, int y, QTreeWidget *list)
{
    const QPoint pos(x, y);
    QTreeWidgetItem *item = list->itemAt(pos);
    // Only column 0 holds the check box.
    if (!item || list->columnAt(x) != 0)
        return false;
    QRect rect = list->visualItemRect(item);
    // visualItemRect spans every column, so the rect is cut at the right edge of column 0. For
    // example, with column 0 200 wide, its section at 0 and the item indented to left 40, the
    // width becomes 160.
    rect.setWidth(list->columnWidth(0) - (rect.left() - list->header()->sectionViewportPosition(0)));
    return hitsIndicator(list, rect, pos, item->data(0, Qt::CheckStateRole).isValid());
}

} // namespace qandor

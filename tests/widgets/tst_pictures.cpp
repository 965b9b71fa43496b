/*
 * Qt Test cases for the Pictures helpers. They turn pictures from a database blob, an image file,
 * a web address or a registered camera callback into JPEG bytes and show them on a QLabel. The
 * file also covers browseStartFolder and the check-list helpers for list and tree widgets. The
 * local helpers make a solid sample image, encode it in a chosen format and recognise JPEG by its
 * start marker. TinyHttp answers on the loopback interface so the web loader runs without an
 * outside network. Failures are reported through a RecordingSink, whose recorded texts and kinds
 * the tests compare.
 */
#include "widgets/pictures.h"
#include "support/recordingsink.h"

#include <QtNetwork>
#include <QtTest>

using namespace qandor;
using namespace qandor::test;

class TestPictures : public QObject {
    Q_OBJECT
private slots:
    void blobRoundTrip();
    void nullBlob();
    void imageFile_data();
    void imageFile();
    void unreadableFile();
    void webPicture();
    void webFailures_data();
    void webFailures();
    void camera();
    void browseStart();
    void checkListItems_data();
    void checkListItems();
    void checkBoxHit();
};

namespace {

QImage sample(int w = 40, int h = 30)
{
    // The fill is opaque, so a known colour can be checked after the trip through JPEG.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(QColor(200, 30, 30));
    return img;
}

QByteArray encoded(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

bool isJpeg(const QByteArray &b)
{
    // 0xFF 0xD8 is the JPEG start-of-image marker, and the size check keeps both index reads in
    // range.
    return b.size() > 2 && quint8(b[0]) == 0xFF && quint8(b[1]) == 0xD8;
}

// A one-shot HTTP server on 127.0.0.1 answering every request with the
// given status and body.
class TinyHttp : public QObject {
public:
    TinyHttp(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        // Listening without a port takes any free one, and url() reads the chosen port back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The loop drains every pending connection, since a single newConnection signal can
            // stand for several.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // Bytes are collected across readyRead calls, and the reply is written only
                    // once the blank line ending the headers has arrived. m_request is shared by
                    // all connections and is never cleared.
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // Any status other than 200 gets the reason Not Found. The body is always
                    // labelled image/png, so the not-a-picture case only fails if the loader
                    // inspects the bytes themselves.
                    const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
                    s->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\nContent-Type: image/png\r\nContent-Length: "
                             + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    // Connection: close plus the disconnect end the exchange, and each socket
                    // deletes itself once disconnected.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString &path = QStringLiteral("/cover.png")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QByteArray request() const { return m_request; }

private:
    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    QByteArray m_request;
};

} // namespace

void TestPictures::blobRoundTrip()
{
    const QByteArray jpeg = Pictures::toJpeg(sample());
    QVERIFY(isJpeg(jpeg));
    QLabel label;
    // The JPEG is handed over inside a QVariant, the form a database field value takes.
    QVERIFY(Pictures::loadJpegToImage(&label, QVariant(jpeg)));
    QCOMPARE(label.pixmap().size(), QSize(40, 30));
    QImage picture;
    QVERIFY(Pictures::loadJpegToPicture(picture, QVariant(jpeg)));
    QCOMPARE(picture.size(), QSize(40, 30));
    // Colour survives the trip within JPEG's loss.
    const QColor c = picture.pixelColor(20, 15);
    // The source is 200,30,30, so the check allows ±20 on red and anything under 60 on green and
    // blue to absorb JPEG loss.
    QVERIFY(qAbs(c.red() - 200) < 20 && c.green() < 60 && c.blue() < 60);
}

void TestPictures::nullBlob()
{
    QLabel label;
    label.setPixmap(QPixmap::fromImage(sample()));
    // A typed but null QByteArray variant makes the label overload return false and also clear the
    // pixmap the label already had.
    QVERIFY(!Pictures::loadJpegToImage(&label, QVariant(QMetaType(QMetaType::QByteArray))));
    QVERIFY(label.pixmap().isNull());

    QImage picture = sample(5, 5);
    // In contrast, the image overload leaves the existing image as it was for null or undecodable
    // input.
    QVERIFY(!Pictures::loadJpegToPicture(picture, QVariant(QMetaType(QMetaType::QByteArray))));
    QCOMPARE(picture.size(), QSize(5, 5)); // unchanged
    QVERIFY(!Pictures::loadJpegToPicture(picture, QVariant(QByteArray("not a picture"))));
    QCOMPARE(picture.size(), QSize(5, 5));
}

void TestPictures::imageFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << QStringLiteral("photo.png") << QByteArray("PNG");
    QTest::newRow("jpeg extension") << QStringLiteral("photo.jpeg") << QByteArray("JPG");
    QTest::newRow("bmp upper case") << QStringLiteral("PHOTO.BMP") << QByteArray("BMP");
    // PNG data saved under a .jpg name must still load, so the format is found from the content,
    // not the extension.
    QTest::newRow("wrong extension") << QStringLiteral("photo.jpg") << QByteArray("PNG");
}

void TestPictures::imageFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(sample(64, 48).save(path, format.constData()));
    RecordingSink sink;
    QLabel label;
    // The 64 × 48 picture comes back 80 wide and 100 tall, ignoring its aspect ratio, so of the
    // two numbers 100 is the height and 80 the width.
    const auto jpeg = Pictures::loadImageFile(&label, path, 100, 80, &sink);
    QVERIFY(jpeg);
    QVERIFY(isJpeg(*jpeg));
    QCOMPARE(QImage::fromData(*jpeg, "JPG").size(), QSize(80, 100)); // stretched to width x height
    QCOMPARE(label.pixmap().size(), QSize(80, 100));
    // A successful load records nothing in the sink.
    QVERIFY(sink.entries.isEmpty());
}

void TestPictures::unreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.jpg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is no picture");
    f.close();
    RecordingSink sink;
    QLabel label;
    QVERIFY(!Pictures::loadImageFile(&label, path, 10, 10, &sink));
    QVERIFY(!Pictures::loadImageFile(&label, dir.filePath(QStringLiteral("missing.png")), 10, 10, &sink));
    // A corrupt file and a missing file give the same unrecognised-format message, each recorded
    // once; the last one is of kind Error.
    QCOMPARE(sink.texts(), (QStringList{QStringLiteral("图片格式无法识别！"), QStringLiteral("图片格式无法识别！")}));
    QCOMPARE(sink.lastKind(), RecordingSink::Error);
}

void TestPictures::webPicture()
{
    TinyHttp server(200, encoded(sample(33, 22), "PNG"));
    QLabel label;
    QString error;
    const auto jpeg = Pictures::loadWebImage(server.url(), &label, &error);
    QVERIFY2(jpeg, qPrintable(error));
    QVERIFY(error.isEmpty());
    QVERIFY(isJpeg(*jpeg));
    // The served PNG is re-encoded as JPEG without being resized.
    QCOMPARE(QImage::fromData(*jpeg).size(), QSize(33, 22));
    QCOMPARE(label.pixmap().size(), QSize(33, 22));
    // The server records the raw request, which shows that the loader fetched the path from url()
    // with GET.
    QVERIFY(server.request().startsWith("GET /cover.png"));
}

void TestPictures::webFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("refused");
    QTest::newRow("not found") << 404 << QByteArray("<html>no</html>") << false;
    QTest::newRow("not a picture") << 200 << QByteArray("<html>cover</html>") << false;
    // In the refused row, the status and body are unused.
    QTest::newRow("refused") << 200 << QByteArray() << true;
}

void TestPictures::webFailures()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, refused);
    QUrl url;
    std::unique_ptr<TinyHttp> server;
    if (refused) {
        // A port nobody listens on: take one and let it go.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/cover.png").arg(probe.serverPort()));
    } else {
        // The server must outlive the loadWebImage call, so it is held at function scope rather
        // than inside this branch.
        server = std::make_unique<TinyHttp>(status, body);
        url = server->url();
    }
    QLabel label;
    label.setPixmap(QPixmap::fromImage(sample()));
    QString error;
    QVERIFY(!Pictures::loadWebImage(url, &label, &error));
    // A 404, a non-image body and a refused connection all produce the same cover message.
    QCOMPARE(error, QStringLiteral("图书封面获取失败，请稍后重试！"));
    QCOMPARE(label.pixmap().size(), QSize(40, 30)); // the old picture stays
}

void TestPictures::camera()
{
    RecordingSink sink;
    // An empty callback unregisters the camera, so capture fails and records the no-camera warning
    // once.
    Pictures::registerCamera({});
    QVERIFY(!Pictures::cameraAvailable());
    QVERIFY(!Pictures::capturePhoto(nullptr, &sink));
    QCOMPARE(sink.texts(), QStringList{QStringLiteral("未检测到摄像头！")});

    Pictures::registerCamera([](QWidget *) -> std::optional<QImage> { return sample(16, 12); });
    const auto jpeg = Pictures::capturePhoto(nullptr, &sink);
    QVERIFY(jpeg);
    QVERIFY(isJpeg(*jpeg));
    QCOMPARE(QImage::fromData(*jpeg).size(), QSize(16, 12));
    Pictures::registerCamera([](QWidget *) -> std::optional<QImage> { return std::nullopt; }); // operator gave up
    // A cancelled capture returns nothing and records nothing, so the sink still holds only the
    // earlier warning.
    QVERIFY(!Pictures::capturePhoto(nullptr, &sink));
    QCOMPARE(sink.entries.size(), 1);
    // The camera registration outlives this function, so it is cleared again at the end.
    Pictures::registerCamera({});
}

void TestPictures::browseStart()
{
    QTemporaryDir dir;
    QString folder = dir.path();
    // An existing folder is returned as it is and the in/out argument keeps its value; the second
    // argument is the fallback.
    QCOMPARE(browseStartFolder(folder, QStringLiteral("/")), dir.path());
    QCOMPARE(folder, dir.path());
    folder = dir.filePath(QStringLiteral("gone"));
    // A folder that no longer exists yields the fallback and clears the argument.
    QCOMPARE(browseStartFolder(folder, dir.path()), dir.path());
    QVERIFY(folder.isEmpty());
}

void TestPictures::checkListItems_data()
{
    QTest::addColumn<QList<bool>>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<bool>>("after");
    QTest::addColumn<int>("result");
    const QList<bool> mixed{true, false, false};
    // The result counts the items ticked after the action: inverting true, false, false leaves two
    // ticked.
    QTest::newRow("invert") << mixed << int(CheckAction::Invert) << QList<bool>{false, true, true} << 2;
    QTest::newRow("clear") << mixed << int(CheckAction::UntickAll) << QList<bool>{false, false, false} << 0;
    QTest::newRow("tick all") << mixed << int(CheckAction::TickAll) << QList<bool>{true, true, true} << 3;
    // An empty widget gives 0 and changes nothing.
    QTest::newRow("empty list") << QList<bool>{} << int(CheckAction::Invert) << QList<bool>{} << 0;
}

void TestPictures::checkListItems()
{
    QFETCH(QList<bool>, before);
    QFETCH(int, mode);
    QFETCH(QList<bool>, after);
    QFETCH(int, result);
    QListWidget list;
    QTreeWidget tree;
    for (bool b : before) {
        auto *li = new QListWidgetItem(QStringLiteral("项"), &list);
        li->setCheckState(b ? Qt::Checked : Qt::Unchecked);
        auto *ti = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("项")});
        ti->setCheckState(0, b ? Qt::Checked : Qt::Unchecked);
    }
    QCOMPARE(qandor::checkListItems(&list, CheckAction(mode)), result);
    // The same rows in a list and in a tree must give the same count and states, so both widget
    // kinds are handled alike.
    QCOMPARE(qandor::checkListItems(&tree, CheckAction(mode)), result);
    for (int i = 0; i < after.size(); ++i) {
        QCOMPARE(list.item(i)->checkState() == Qt::Checked, after[i]);
        QCOMPARE(tree.topLevelItem(i)->checkState(0) == Qt::Checked, after[i]);
    }
}

void TestPictures::checkBoxHit()
{
    QListWidget list;
    list.resize(300, 200);
    for (int i = 0; i < 3; ++i) {
        auto *item = new QListWidgetItem(QStringLiteral("一个很长的项目名称 %1").arg(i), &list);
        item->setCheckState(Qt::Unchecked);
    }
    list.show();
    // Item rectangles and the style's geometry are only meaningful once the window is laid out and
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QRect r = list.visualItemRect(list.item(1));
    QStyleOptionViewItem opt;
    opt.initFrom(&list);
    opt.rect = r;
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    // The indicator's rectangle comes from the style, using an option that describes item 1 with a
    // check indicator. This avoids hard-coding pixel positions that differ between styles.
    const QPoint box = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &list).center();
    QVERIFY(isCheckBoxHit(box.x(), box.y(), &list));
    // Clicking the box toggles it, as the helper predicts.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, box);
    QCOMPARE(list.item(1)->checkState(), Qt::Checked);
    QVERIFY(!isCheckBoxHit(r.right() - 5, box.y(), &list));      // on the text
    QVERIFY(!isCheckBoxHit(box.x(), r.bottom() + 100, &list));   // below the items

    QTreeWidget tree;
    tree.resize(300, 200);
    auto *ti = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("一个很长的项目名称")});
    ti->setCheckState(0, Qt::Unchecked);
    auto *plain = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("没有复选框")});
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    const QRect tr = tree.visualItemRect(ti);
    QStyleOptionViewItem topt;
    topt.initFrom(&tree);
    // The option is limited to column 0 and starts at the item's indented left edge, where the
    // tree draws the check indicator.
    topt.rect = QRect(tr.left(), tr.top(), tree.columnWidth(0) - tr.left(), tr.height());
    topt.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QPoint tbox = tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &topt, &tree).center();
    QVERIFY(isCheckBoxHit(tbox.x(), tbox.y(), &tree));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tbox);
    QCOMPARE(ti->checkState(0), Qt::Checked);
    const QRect pr = tree.visualItemRect(plain);
    // A point at the indicator's x on an item with no check state is not a hit.
    QVERIFY(!isCheckBoxHit(tbox.x(), pr.center().y(), &tree));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"

/*
 * Takes a reader photo with a camera. A fixed 240 × 300 area switches between a message label and
 * the live preview. openCamera builds a session, camera and image capture for one device, and
 * takePhoto starts a capture. The captured frame is kept, the camera is closed and the dialog is
 * accepted, after which picture() returns the frame. closeCamera runs before each open and on
 * destruction, so at most one camera is held. ensureCameraRegistered installs this dialog as the
 * picture module's camera function.
 */
#include "readers/photocapturedialog.h"
#include "widgets/pictures.h"

#include <QCamera>
#include <QCameraDevice>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QInputDialog>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace qandor {

PhotoCaptureDialog::PhotoCaptureDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTakePhotoFromVideo"));
    setWindowTitle(QStringLiteral("拍摄照片"));
    auto *layout = new QVBoxLayout(this);
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("ShowBigPic"));
    // The area's 240 × 300 size matches the size the captured frame is scaled to.
    area->setFixedSize(240, 300);
    auto *stack = new QStackedLayout(area);
    m_photoShow = new QLabel(area);
    m_photoShow->setObjectName(QStringLiteral("PhotoShow"));
    m_photoShow->setAlignment(Qt::AlignCenter);
    m_photoShow->setWordWrap(true);
    m_photoShow->setFrameShape(QFrame::Box);
    m_preview = new QVideoWidget(area);
    stack->addWidget(m_photoShow);
    stack->addWidget(m_preview);
    layout->addWidget(area, 0, Qt::AlignHCenter);

    auto *bar = new QHBoxLayout;
    m_take = new QPushButton(QStringLiteral("拍摄(&P)"), this);
    m_take->setObjectName(QStringLiteral("TakePhoto"));
    m_format = new QPushButton(QStringLiteral("拍摄区域设置"), this);
    m_format->setObjectName(QStringLiteral("B_SetVIDEOFORMAT"));
    m_source = new QPushButton(QStringLiteral("拍摄质量设置"), this);
    m_source->setObjectName(QStringLiteral("B_SetVIDEOSOURCE"));
    auto *quit = new QPushButton(QStringLiteral("退出(Q)"), this);
    quit->setObjectName(QStringLiteral("quit"));
    for (QPushButton *b : {m_take, m_format, m_source, quit})
        bar->addWidget(b);
    layout->addLayout(bar);
    connect(m_take, &QPushButton::clicked, this, &PhotoCaptureDialog::takePhoto);
    connect(m_format, &QPushButton::clicked, this, &PhotoCaptureDialog::chooseFormat);
    connect(m_source, &QPushButton::clicked, this, &PhotoCaptureDialog::chooseSource);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // The first video input is opened at start; chooseSource can switch to another one later.
    openCamera(0);
}

PhotoCaptureDialog::~PhotoCaptureDialog()
{
    // The camera is stopped and its objects are queued for deletion when the dialog goes.
    closeCamera();
}

QString PhotoCaptureDialog::noCameraText()
{
    return QStringLiteral("未检测到摄像头！\n请连接摄像头后重新打开本窗口，\n或在编辑窗口中用“选择照片”从图片文件载入照片。");
}

void PhotoCaptureDialog::showProblem(const QString &text)
{
    m_photoShow->setText(text);
    // The label's parent is the area, whose layout is the stacked layout, so this brings the
    // message to the front.
    static_cast<QStackedLayout *>(m_photoShow->parentWidget()->layout())->setCurrentWidget(m_photoShow);
    m_take->setEnabled(false);
    // The format button stays usable only while a camera object exists, as after a camera error;
    // after a failed open it is off.
    m_format->setEnabled(m_camera != nullptr);
}

void PhotoCaptureDialog::openCamera(int deviceIndex)
{
    // The previous camera is released first, so switching devices never holds two cameras.
    closeCamera();
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    // When the index is out of range the message is shown. The source button stays on only if some
    // device exists to choose instead.
    if (deviceIndex < 0 || deviceIndex >= devices.size()) {
        showProblem(noCameraText());
        m_source->setEnabled(!devices.isEmpty());
        return;
    }
    m_session = new QMediaCaptureSession(this);
    m_camera = new QCamera(devices.at(deviceIndex), this);
    m_capture = new QImageCapture(this);
    m_capture->setFileFormat(QImageCapture::JPEG);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    m_session->setVideoOutput(m_preview);
    // A camera error replaces the preview with the message and turns the Take button off.
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString &text) {
        showProblem(QStringLiteral("摄像头无法打开：") + text);
    });
    connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage &frame) {
        // A null frame is ignored, and the dialog stays open for another try.
        if (frame.isNull())
            return;
        m_picture = frame;
        // The frame is scaled to fit the area with its aspect kept, while m_picture keeps the
        // full-size frame.
        m_photoShow->setPixmap(QPixmap::fromImage(frame.scaled(240, 300, Qt::KeepAspectRatio)));
        // This runs inside the capture object's own signal: the camera is
        // let go of once the signal has returned.
        closeCamera();
        accept();
    });
    connect(m_capture, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString &text) {
        showProblem(QStringLiteral("拍摄失败：") + text);
    });
    // The preview is brought to the front and every button is enabled before the camera starts.
    static_cast<QStackedLayout *>(m_preview->parentWidget()->layout())->setCurrentWidget(m_preview);
    m_take->setEnabled(true);
    m_format->setEnabled(true);
    m_source->setEnabled(true);
    m_camera->start();
}

void PhotoCaptureDialog::closeCamera()
{
    if (m_camera)
        m_camera->stop();
    // Freed from the event loop, never from inside one of their own
    // signals (the capture signal calls this); the dialog frees whatever
    // is still pending when it goes first.
    for (QObject *o : {static_cast<QObject *>(m_capture), static_cast<QObject *>(m_camera), static_cast<QObject *>(m_session)})
        if (o) {
            // Disconnecting first keeps a queued object's later signals from reaching this
            // dialog's lambdas after the pointers are nulled.
            o->disconnect(this);
            o->deleteLater();
        }
    m_capture = nullptr;
    m_camera = nullptr;
    m_session = nullptr;
}

void PhotoCaptureDialog::takePhoto()
{
    // The request is ignored when there is no capture object or the capture is not ready.
    if (!m_capture || !m_capture->isReadyForCapture())
        return;
    m_capture->capture();
}

void PhotoCaptureDialog::chooseFormat()
{
    if (!m_camera)
        return;
    // Formats are listed by resolution only, so formats that differ in another respect appear as
    // separate entries with the same text.
    const QList<QCameraFormat> formats = m_camera->cameraDevice().videoFormats();
    if (formats.isEmpty())
        return;
    QStringList names;
    for (const QCameraFormat &f : formats)
        names << QStringLiteral("%1 × %2").arg(f.resolution().width()).arg(f.resolution().height());
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("拍摄区域设置"), QStringLiteral("画面大小："), names, 0,
                                                 false, &ok);
    if (ok)
        m_camera->setCameraFormat(formats.at(names.indexOf(chosen)));
}

void PhotoCaptureDialog::chooseSource()
{
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (devices.isEmpty())
        return;
    QStringList names;
    for (const QCameraDevice &d : devices)
        names << d.description();
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("拍摄质量设置"), QStringLiteral("摄像头："), names, 0,
                                                 false, &ok);
    // The chosen device is reopened from scratch through openCamera, which closes the current one
    // first.
    if (ok)
        openCamera(names.indexOf(chosen));
}

void ensureCameraRegistered()
{
    // Registration happens once; later calls return early.
    if (Pictures::cameraAvailable())
        return;
    Pictures::registerCamera([](QWidget *parent) -> std::optional<QImage> {
        PhotoCaptureDialog dlg(parent);
        // The parent's object name is passed to the dialog as the caller.
        if (parent)
            dlg.setCaller(parent->objectName());
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        // Only an accepted dialog returns a picture, and acceptance happens only after a frame was
        // captured.
        return dlg.picture();
    });
}

} // namespace qandor

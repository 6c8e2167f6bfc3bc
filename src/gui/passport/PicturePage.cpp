#include "PicturePage.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "AppError.h"
#include "Base64.h"
#include "FieldColours.h"
#include "FieldLimits.h"
#include "PageLook.h"
#include "PassportDocument.h"
#include "Platform.h"
#include "SafeFiles.h"
#include "WorkingFolder.h"
#include "picture/PictureCodec.h"
#include "picture/PictureGeometry.h"
#include "ui_PicturePage.h"

namespace {

// The one entry "JPEG Image File (*.jpg;*.jpeg)"; Qt takes the patterns from the last brackets
// and matches them regardless of case, so camera files named *.JPG are listed too.
const QString kPictureFilter = QStringLiteral("JPEG Image File (*.jpg;*.jpeg) (*.jpg *.jpeg)");

QString WriteErrorMessage() {
    return QStringLiteral("Ошибка записи файла изображения работы во временную папку");
}

}  // namespace

PicturePage::PicturePage(Platform& platform, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::PicturePage>()), m_platform(platform) {
    m_ui->setupUi(this);
    m_ui->WorkImgSign->setMaxLength(kCaptionLimit);
    m_ui->ImgBase64->setMaxLength(kPictureTextLimit);
    SetFieldColour(m_ui->WorkImgSign, FieldColour::MenuBar);
    ShowAsHelpText(m_ui->Memo5);
    // The help beside the button and the caption tells the picture's limits and asks for a
    // caption; a screen reader hears it with them.
    const QString help = m_ui->Memo5->toPlainText();
    m_ui->AddImg->setAccessibleDescription(help);
    m_ui->WorkImgSign->setAccessibleDescription(help);
    DrawPlaceholder();
    connect(m_ui->AddImg, &QPushButton::clicked, this,
            [this] { RunGuarded(m_platform, window(), [this] { AddImgClick(); }); });
    connect(m_ui->DelImg, &QPushButton::clicked, this,
            [this] { RunGuarded(m_platform, window(), [this] { DelImgClick(); }); });
}

PicturePage::~PicturePage() = default;

void PicturePage::DrawPlaceholder() {
    // Drawn in the screen's own pixels, so that the hint stays sharp at a scaled display (the
    // bitmap keeps its size in the window's units).
    const qreal ratio = devicePixelRatioF();
    QPixmap surface(QSize(kPictureAreaSide, kPictureAreaSide) * ratio);
    surface.setDevicePixelRatio(ratio);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QRect(130, 148, kPictureAreaSide - 130, kPictureAreaSide - 148),
                     Qt::AlignLeft | Qt::AlignTop, QStringLiteral("300 x 300"));
    painter.end();
    m_ui->WorkImg->setPixmap(surface);
}

void PicturePage::AddImgClick() {
    const std::optional<QString> chosen = m_platform.ChooseOpenFile(window(), {kPictureFilter});
    if (!chosen) {
        return;
    }
    AddPicture(*chosen);
}

void PicturePage::AddPicture(const QString& file) {
    PictureDecoder decoder(file);
    const PictureSize upright = decoder.Size();
    const PictureSize size = FitPictureSize(upright.width, upright.height);
    // The area takes the fitted size before decoding, and keeps it when decoding fails.
    ResizePictureArea(size.width, size.height);

    // Decoded and encoded in memory before the picture is switched on, so that a failure in
    // either leaves the tab as a failed decode does.
    const PreparedPicture prepared = PreparePicture(decoder);
    const RgbPicture& picture = prepared.picture;
    const QByteArray& jpeg = prepared.jpeg;
    const QByteArray text = Base64EncodeToBytes(jpeg, kPictureBase64GroupsPerLine);
    // The edit would silently cut a longer text; a 300 × 300 JPEG never comes near it.
    if (text.size() > m_ui->ImgBase64->maxLength()) {
        throw AppError(QStringLiteral("Файл изображения работы слишком велик для паспорта: "
                                      "его текст Base64 длиннее %1 знаков")
                           .arg(m_ui->ImgBase64->maxLength()));
    }
    // The text is set before the working file is written: a picture shown as present while a
    // failed write kept the earlier text ("Base64" or empty) would put that text into the saved
    // passport as its picture. The text is of exactly the bytes written below.
    ShowPicture(picture, QString::fromLatin1(text));

    const QString path = m_platform.PreviewFolder() + QLatin1String(kPreviewPictureName);
    WriteFileReplacing(path, jpeg);
    if (!QFileInfo::exists(path)) {
        throw AppError(WriteErrorMessage());
    }
}

void PicturePage::ShowPicture(const RgbPicture& picture, const QString& base64) {
    const QImage image(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                       QImage::Format_RGB888);
    m_ui->WorkImg->setPixmap(QPixmap::fromImage(image));
    SetPicturePresent(true);
    m_ui->ImgBase64->setText(base64);
}

void PicturePage::DelImgClick() {
    ResizePictureArea(kPictureAreaSide, kPictureAreaSide);
    QPixmap blank(kPictureAreaSide, kPictureAreaSide);
    blank.fill(Qt::white);
    m_ui->WorkImg->setPixmap(blank);
    SetPicturePresent(false);
    m_ui->ImgBase64->setText(QString());
}

void PicturePage::ResizePictureArea(int width, int height) {
    m_ui->WorkImg->resize(width, height);
    const QPixmap old = m_ui->WorkImg->pixmap();
    // At the old bitmap's pixel ratio, so that what is kept of it is copied pixel for pixel.
    const qreal ratio = old.isNull() ? 1.0 : old.devicePixelRatio();
    QPixmap resized(QSize(width, height) * ratio);
    resized.setDevicePixelRatio(ratio);
    resized.fill(Qt::white);
    QPainter painter(&resized);
    painter.drawPixmap(0, 0, old);
    painter.end();
    m_ui->WorkImg->setPixmap(resized);
}

bool PicturePage::PicturePresent() const {
    // The window's own enabled state (a modal dialog above it, say) must not count.
    return m_ui->AddImg->testAttribute(Qt::WA_ForceDisabled);
}

void PicturePage::SetPicturePresent(bool present) {
    m_ui->WorkImgSign->setEnabled(present);
    if (!present) {
        m_ui->WorkImgSign->setText(QString());
    }
    SetFieldColour(m_ui->WorkImgSign, present ? FieldColour::Window : FieldColour::MenuBar);
    m_ui->DelImg->setEnabled(present);
    m_ui->AddImg->setEnabled(!present);
}

void PicturePage::Write(PassportDocumentInput& input) const {
    input.picturePresent = PicturePresent();
    input.pictureBase64 = m_ui->ImgBase64->text();
    const QPixmap picture = m_ui->WorkImg->pixmap();
    // In the window's units: a bitmap drawn for a scaled display holds more pixels.
    const QSize pictureSize =
        picture.isNull() ? m_ui->WorkImg->size() : picture.deviceIndependentSize().toSize();
    input.pictureWidth = pictureSize.width();
    input.pictureHeight = pictureSize.height();
    input.pictureCaption = m_ui->WorkImgSign->text();
}

void PicturePage::Load(const PassportDocumentInput& input, const RgbPicture& pixels) {
    if (input.picturePresent) {
        if (PicturePresent()) {
            DelImgClick();
        }
        ResizePictureArea(input.pictureWidth, input.pictureHeight);
        ShowPicture(pixels, input.pictureBase64);
        m_ui->WorkImgSign->setText(input.pictureCaption);
    } else if (PicturePresent()) {
        DelImgClick();
    }
}

bool PicturePage::HoldsInput() const {
    return !m_ui->WorkImgSign->text().isEmpty() || PicturePresent();
}

std::vector<QWidget*> PicturePage::TabChain() const {
    return {m_ui->AddImg, m_ui->DelImg, m_ui->WorkImgSign, m_ui->Memo5};
}

QLineEdit* PicturePage::Caption() const {
    return m_ui->WorkImgSign;
}

QLabel* PicturePage::PictureArea() const {
    return m_ui->WorkImg;
}

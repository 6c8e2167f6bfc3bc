#include "FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <memory>
#include <new>

#include "AppError.h"
#include "picture/PictureCodec.h"

void PassportSaveDialog::accept() {
    const QStringList chosen = selectedFiles();
    if (!chosen.isEmpty()) {
        const QFileInfo file(chosen.constFirst());
        if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("Папка «%1» не существует.\n"
                                                "Проверьте путь или выберите другую папку.")
                                     .arg(QDir::toNativeSeparators(file.absolutePath())));
            return;
        }
    }
    QFileDialog::accept();
}

PicturePreview MakePicturePreview(const QString& path, int side) {
    try {
        // Only a regular file: reading a FIFO or a device could wait for ever.
        if (!QFileInfo(path).isFile()) {
            return {{},
                    QStringLiteral("«%1» не является файлом").arg(QDir::toNativeSeparators(path))};
        }
        // Every picture that "Добавить" takes is previewed: the preview decodes at libjpeg's
        // reduced scale, which keeps even the biggest allowed one quick and small.
        PictureDecoder decoder(path);
        const RgbPicture picture = decoder.DecodePreview(side);
        return {QImage(picture.pixels.data(), picture.width, picture.height, picture.width * 3,
                       QImage::Format_RGB888)
                    .copy(),
                {}};
    } catch (const AppError& error) {
        return {{}, error.message()};
    } catch (const std::bad_alloc&) {
        return {{}, QStringLiteral("Не хватает памяти для просмотра")};
    }
}

QThreadPool& PreviewDecoding() {
    // Owned by the application, which waits at exit for a decode still running, as it does for
    // Qt's own pool. Two threads, so that a long decode the user has left behind (its dialog
    // closed meanwhile) never delays the next one.
    static QPointer<QThreadPool> pool;
    if (pool.isNull()) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

PictureOpenDialog::PictureOpenDialog(QWidget* parent) : QFileDialog(parent) {
    // The pane goes into Qt's own dialog; a system dialog has no room for it.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFile);
    m_pane = new QLabel(this);
    m_pane->setObjectName(QStringLiteral("PicturePreview"));
    m_pane->setFixedSize(kPreviewSide + 8, kPreviewSide + 8);
    m_pane->setAlignment(Qt::AlignCenter);
    m_pane->setWordWrap(true);
    m_pane->setFrameShape(QFrame::StyledPanel);
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
        grid->addWidget(m_pane, 1, grid->columnCount(), Qt::AlignTop);
    }
    // Room for the list beside the pane.
    resize(sizeHint().expandedTo(QSize(760, 420)));
    connect(this, &QFileDialog::currentChanged, this, &PictureOpenDialog::ShowPreviewOf);
    connect(&m_watcher, &QFutureWatcher<PicturePreview>::finished, this,
            &PictureOpenDialog::PreviewReady);
}

// A decode still running finishes on its own; nothing waits for it.
PictureOpenDialog::~PictureOpenDialog() = default;

void PictureOpenDialog::ShowPreviewOf(const QString& path) {
    m_shownPath = QFileInfo(path).isDir() ? QString() : path;
    m_pane->setPixmap({});
    m_pane->setToolTip({});
    m_pane->setText({});
    if (m_decodedPath.isEmpty()) {
        StartNextPreview();
    }
}

void PictureOpenDialog::StartNextPreview() {
    m_decodedPath = m_shownPath;
    if (m_decodedPath.isEmpty()) {
        return;
    }
    auto promise = std::make_shared<QPromise<PicturePreview>>();
    m_watcher.setFuture(promise->future());
    PreviewDecoding().start([promise, path = m_decodedPath] {
        promise->start();
        promise->addResult(MakePicturePreview(path, kPreviewSide));
        promise->finish();
    });
}

void PictureOpenDialog::PreviewReady() {
    const PicturePreview preview = m_watcher.result();
    const bool current = m_decodedPath == m_shownPath;
    m_decodedPath.clear();
    if (!current) {
        StartNextPreview();  // the user has moved on meanwhile
        return;
    }
    if (preview.image.isNull()) {
        m_pane->setText(QStringLiteral("Просмотр недоступен"));
        m_pane->setToolTip(preview.problem);
    } else {
        m_pane->setPixmap(QPixmap::fromImage(preview.image));
    }
}

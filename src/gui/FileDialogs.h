#pragma once

#include <QFileDialog>
#include <QFutureWatcher>
#include <QImage>

class QLabel;
class QThreadPool;

// The save dialog of the passport. Qt's own dialog accepts a typed name in a folder that does not
// exist and leaves the failure to the writing; this one says so and stays open for another name.
class PassportSaveDialog final : public QFileDialog {
    Q_OBJECT

public:
    using QFileDialog::QFileDialog;

    void accept() override;
};

// A small picture of a JPEG file, or why there is none.
struct PicturePreview {
    QImage image;
    QString problem;
};

// The preview of the file at path, fitting a square of the given side, decoded with the
// program's own codec scaled down; runs on any thread.
PicturePreview MakePicturePreview(const QString& path, int side);

// The threads that decode the previews. Not Qt's global pool: Qt's painting splits tall fills over
// that pool and waits for them, so a preview decoding there would hold up every repaint of the
// program while it runs on a machine of one or two cores.
QThreadPool& PreviewDecoding();

// The picture-open dialog: Qt's own dialog with a preview pane beside the file list. The preview
// is decoded off the dialog's thread, one file at a time, the latest chosen file next, so that a
// big or damaged file never holds the dialog up.
class PictureOpenDialog final : public QFileDialog {
    Q_OBJECT

public:
    static constexpr int kPreviewSide = 160;

    explicit PictureOpenDialog(QWidget* parent = nullptr);
    ~PictureOpenDialog() override;
    Q_DISABLE_COPY_MOVE(PictureOpenDialog)

    // The pane, for tests.
    QLabel* PreviewPane() const { return m_pane; }

private:
    void ShowPreviewOf(const QString& path);
    void StartNextPreview();
    void PreviewReady();

    QLabel* m_pane = nullptr;
    QFutureWatcher<PicturePreview> m_watcher;
    QString m_shownPath;    // the file whose preview the pane is to show
    QString m_decodedPath;  // the file being decoded now, if any
};

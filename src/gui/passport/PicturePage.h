#pragma once

#include <QWidget>
#include <memory>
#include <vector>

namespace Ui {
class PicturePage;
}
class Platform;
class QLabel;
class QLineEdit;
struct PassportDocumentInput;
struct RgbPicture;

// The page "Картинка": the work's picture, shown at its fitted size and kept as the Base64 text of
// its JPEG, and its caption.
class PicturePage : public QWidget {
    Q_OBJECT

public:
    PicturePage(Platform& platform, QWidget* parent);
    ~PicturePage() override;
    Q_DISABLE_COPY_MOVE(PicturePage)

    // "Добавить" and "Удалить".
    void AddImgClick();
    void DelImgClick();
    // Adds the picture from a JPEG file, as a file chosen with "Добавить" is added.
    void AddPicture(const QString& path);
    bool PicturePresent() const;

    void Write(PassportDocumentInput& input) const;
    // Shows the opened passport's picture, decoded to pixels, or none.
    void Load(const PassportDocumentInput& input, const RgbPicture& pixels);
    bool HoldsInput() const;
    std::vector<QWidget*> TabChain() const;
    QLineEdit* Caption() const;
    QLabel* PictureArea() const;

private:
    // Draws the "300 x 300" hint into the empty area.
    void DrawPlaceholder();
    // Shows a picture whose area has its size, and keeps its Base64 text.
    void ShowPicture(const RgbPicture& picture, const QString& base64);
    // Gives WorkImg and its bitmap the size, top-left corner fixed; the old content stays where
    // it overlaps, the rest is white.
    void ResizePictureArea(int width, int height);
    // Switches AddImg, DelImg and WorkImgSign between "a picture is present" and "no picture".
    void SetPicturePresent(bool present);

    std::unique_ptr<Ui::PicturePage> m_ui;
    Platform& m_platform;
};

#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class TForm1;
}

// The participant identifier dialog: created hidden at start-up, shown modally by the add
// buttons of the authors and teachers page. It judges only the shape of the typed identifier;
// the caller checks the digits after the dialog has been confirmed.
class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;
    Q_DISABLE_COPY_MOVE(TForm1)

    QLineEdit* AddID() const;
    QPushButton* Button1() const;

    // Judges one typed character before the edit inserts it; a dropped character becomes null.
    void AddIDKeyPress(QChar& key);
    // Enables Button1 exactly while the text has the shape of an identifier.
    void AddIDChange();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::unique_ptr<Ui::TForm1> m_ui;
};

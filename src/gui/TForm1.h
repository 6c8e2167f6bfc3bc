#pragma once

#include <QDialog>

// The participant identifier dialog: created hidden at start-up, shown modally by the add
// buttons of the authors and teachers page.
class TForm1 : public QDialog {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;
};

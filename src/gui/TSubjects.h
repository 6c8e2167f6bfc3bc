#pragma once

#include <QDialog>

#include "LanguageChoice.h"

// The festival section dialog: created hidden at start-up, shown modally by the passport window,
// never reset.
class TSubjects : public QDialog, public LanguageSource {
    Q_OBJECT

public:
    explicit TSubjects(QWidget* parent = nullptr);
    ~TSubjects() override;

    LanguageChoice CurrentLanguages() const override;
};

#pragma once

#include <QWidget>
#include <memory>
#include <vector>

namespace Ui {
class CommentsPage;
}
class QPlainTextEdit;
struct PassportDocumentInput;

// The page "Комментарии": the note to the committee, which is never published.
class CommentsPage : public QWidget {
    Q_OBJECT

public:
    explicit CommentsPage(QWidget* parent);
    ~CommentsPage() override;
    Q_DISABLE_COPY_MOVE(CommentsPage)

    void Write(PassportDocumentInput& input) const;
    void Load(const PassportDocumentInput& input);
    bool HoldsInput() const;
    std::vector<QWidget*> TabChain() const;
    QPlainTextEdit* Notes() const;

private:
    std::unique_ptr<Ui::CommentsPage> m_ui;
};

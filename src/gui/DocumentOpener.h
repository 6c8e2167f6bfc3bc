#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QDBusConnection;

// Opens a document with the user's default program without waiting for it. Where the session bus
// has the desktop portal (org.freedesktop.portal.OpenURI), the portal gets the open file itself,
// which a sandboxed browser (snap, Flatpak) can read although it cannot read the document's folder.
// Otherwise, or when the portal refuses, the desktop's opener runs in the document's folder; when
// that fails too (xdg-open ends with an error when no program takes the document), failed runs.
class DocumentOpener final : public QObject {
    Q_OBJECT

public:
    // The program that opens a document outside the portal: given the document's path, started
    // in its folder.
    static QString DefaultOpener();

    explicit DocumentOpener(QObject* parent = nullptr);
    // Tests give a bus of their own and a stand-in opener.
    DocumentOpener(const QDBusConnection& bus, QString opener, QObject* parent = nullptr);
    ~DocumentOpener() override;
    Q_DISABLE_COPY_MOVE(DocumentOpener)

    void Open(const QString& path, std::function<void()> failed);

private:
    void OpenThroughPortal(const QString& path, std::function<void()> failed);
    void StartOpener(const QString& path, const std::function<void()>& failed);

    struct Bus;
    std::unique_ptr<Bus> m_bus;
    QString m_opener;
};

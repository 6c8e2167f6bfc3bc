#include "PassportFiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "SaveChecks.h"

namespace {

QString Native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

bool IsPassportFileName(const QString& name) {
    const QString suffix = QLatin1String(kPassportSuffix);
    return name.size() > suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive);
}

PassportFiles::PassportFiles(QStringList paths) : m_paths(std::move(paths)) {}

std::optional<WalkedPath> PassportFiles::EnterFolder(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        return WalkedPath{path, QStringLiteral("папка недоступна")};
    }
    if (m_walkedFolders.contains(canonical)) {
        return WalkedPath{path, QStringLiteral("ссылка на папку «%1», уже просмотренную: пропущена")
                                    .arg(Native(canonical))};
    }
    QDir folder(path);
    if (!folder.isReadable()) {
        return WalkedPath{path, QStringLiteral("папку не удается прочитать")};
    }
    m_walkedFolders.insert(canonical);
    QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Name order independent of the locale, so that every run lists files alike.
    std::sort(entries.begin(), entries.end());
    m_folders.push_back({path, std::move(entries), 0});
    return std::nullopt;
}

std::optional<WalkedPath> PassportFiles::Next() {
    for (;;) {
        while (!m_folders.empty()) {
            Folder& folder = m_folders.back();
            if (folder.next == folder.entries.size()) {
                m_folders.pop_back();
                continue;
            }
            const QString name = folder.entries[folder.next++];
            const QString path = folder.path.endsWith(QLatin1Char('/'))
                                     ? folder.path + name
                                     : folder.path + QLatin1Char('/') + name;
            const QFileInfo info(path);
            if (info.isDir()) {
                if (std::optional<WalkedPath> refused = EnterFolder(path)) {
                    return refused;
                }
                continue;
            }
            if (!IsPassportFileName(name)) {
                continue;
            }
            if (info.isSymLink() && !info.exists()) {
                return WalkedPath{path, QStringLiteral("ссылка указывает на отсутствующий файл")};
            }
            return WalkedPath{path, {}};
        }
        if (m_nextPath == m_paths.size()) {
            return std::nullopt;
        }
        const QString path = m_paths[m_nextPath++];
        const QFileInfo info(path);
        if (info.isDir()) {
            if (std::optional<WalkedPath> refused = EnterFolder(path)) {
                return refused;
            }
            continue;
        }
        if (!info.exists()) {
            return WalkedPath{path, QStringLiteral("файл не найден")};
        }
        // A file named on the command line is read whatever its name.
        return WalkedPath{path, {}};
    }
}

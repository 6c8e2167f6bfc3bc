#include "Dictionaries.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <hunspell.hxx>
#include <optional>

#include "DictionaryPath.h"

// One dictionary with the name of its encoding. Both Debian dictionaries are UTF-8; another
// encoding is converted by Qt on each call (converters keep state between calls).
struct Dictionaries::Loaded {
    QString name;
    std::unique_ptr<Hunspell> hunspell;
    QByteArray encoding;  // empty for UTF-8

    std::string Encode(const QString& text) const {
        if (encoding.isEmpty()) {
            return text.toStdString();
        }
        QStringEncoder encoder(encoding.constData());
        const QByteArray bytes = encoder.encode(text);
        // An empty result tells the callers that this encoding cannot hold the word; they then
        // skip the dictionary instead of asking it about a damaged word.
        return encoder.hasError() ? std::string() : bytes.toStdString();
    }
    QString Decode(const std::string& text) const {
        if (encoding.isEmpty()) {
            return QString::fromStdString(text);
        }
        QStringDecoder decoder(encoding.constData());
        return decoder.decode(QByteArray::fromStdString(text));
    }
};

namespace {

// The .aff and .dic files of a dictionary in the first folder that has both.
std::optional<std::pair<QString, QString>> FindFiles(const QStringList& folders,
                                                     const QString& name) {
    // Both files must come from the same folder: an .aff in one and a .dic in the next do not make
    // a pair. Earlier folders win.
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QString aff = dir.filePath(name + QStringLiteral(".aff"));
        const QString dic = dir.filePath(name + QStringLiteral(".dic"));
        if (QFileInfo(aff).isFile() && QFileInfo(dic).isFile()) {
            return std::pair{aff, dic};
        }
    }
    return std::nullopt;
}

bool HasCyrillic(const QString& word) {
    for (const QChar c : word) {
        if (c.script() == QChar::Script_Cyrillic) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Defined here, where Loaded is complete, because destroying the vector of unique_ptr needs the
// full type.
Dictionaries::Dictionaries() = default;
Dictionaries::~Dictionaries() = default;

std::unique_ptr<Dictionaries> Dictionaries::Load(const QStringList& folders,
                                                 const QStringList& names) {
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<Dictionaries> dictionaries(new Dictionaries);
    for (const QString& name : names) {
        const auto files = FindFiles(folders, name);
        if (!files) {
            continue;
        }
        const QByteArray aff = HunspellFileName(files->first);
        const QByteArray dic = HunspellFileName(files->second);
        if (aff.isEmpty() || dic.isEmpty()) {
            continue;
        }
        auto loaded = std::make_unique<Loaded>();
        loaded->name = name;
        loaded->hunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
        const QByteArray encoding =
            QByteArray::fromStdString(loaded->hunspell->get_dict_encoding());
        if (encoding.compare("UTF-8", Qt::CaseInsensitive) != 0) {
            // Both directions are tried, since words go in through the encoder and suggestions
            // come back through the decoder.
            if (!QStringEncoder(encoding.constData()).isValid() ||
                !QStringDecoder(encoding.constData()).isValid()) {
                continue;  // an encoding this Qt cannot convert: the dictionary is of no use
            }
            loaded->encoding = encoding;
        }
        dictionaries->m_loaded.push_back(std::move(loaded));
    }
    return dictionaries;
}

bool Dictionaries::AcceptsAsWritten(const QString& word) const {
    for (const auto& loaded : m_loaded) {
        const std::string encoded = loaded->Encode(word);
        if (!encoded.empty() && loaded->hunspell->spell(encoded)) {
            return true;
        }
    }
    return false;
}

bool Dictionaries::AcceptsWhole(const QString& word) const {
    if (AcceptsAsWritten(word)) {
        return true;
    }
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c == QChar(0x0435) || c == QChar(0x0415)) {  // е, Е
            QString withYo = word;
            withYo[i] = c == QChar(0x0435) ? QChar(0x0451) : QChar(0x0401);  // ё, Ё
            if (AcceptsAsWritten(withYo)) {
                return true;
            }
        }
    }
    return false;
}

// A word that no dictionary takes whole may be cut at its hyphens into pieces that each one
// dictionary takes; a piece may keep hyphens of its own ("e-mail-адрес", "из-за"). Pieces span at
// most kMaxPiece parts, which bounds the look-ups of a long chain.
bool Dictionaries::Accepts(const QString& word) const {
    if (AcceptsWhole(word)) {
        return true;
    }
    const QStringList parts = word.split(u'-');
    if (parts.size() < 2 || parts.contains(QString())) {
        return false;
    }
    constexpr qsizetype kMaxPiece = 3;
    // reachable[i]: the first i parts are cut into accepted pieces.
    std::vector<bool> reachable(parts.size() + 1, false);
    reachable[0] = true;
    for (qsizetype end = 1; end <= parts.size(); ++end) {
        for (qsizetype start = std::max<qsizetype>(0, end - kMaxPiece); start < end; ++start) {
            if (!reachable[start] || (start == 0 && end == parts.size())) {
                continue;  // the whole word was tried above
            }
            if (AcceptsWhole(parts.mid(start, end - start).join(u'-'))) {
                reachable[end] = true;
                break;
            }
        }
    }
    return reachable[parts.size()];
}

QStringList Dictionaries::Suggestions(const QString& word, int limit) const {
    std::vector<const Loaded*> order;
    const bool cyrillic = HasCyrillic(word);
    for (const auto& loaded : m_loaded) {
        const bool russian = loaded->name.startsWith(QLatin1String("ru"));
        // A dictionary that matches the word's script goes to the front, another to the end. With
        // ru_RU and en_US loaded in that order, a Latin word has ru_RU appended and en_US then
        // inserted before it, so the English suggestions come first.
        order.insert(russian == cyrillic ? order.begin() : order.end(), loaded.get());
    }
    QStringList suggestions;
    for (const Loaded* loaded : order) {
        const std::string encoded = loaded->Encode(word);
        if (encoded.empty()) {
            continue;
        }
        for (const std::string& suggestion : loaded->hunspell->suggest(encoded)) {
            const QString text = loaded->Decode(suggestion);
            // Checked before adding, so a limit of 0 gives an empty list; repeats from a second
            // dictionary do not use up the limit.
            if (suggestions.size() >= limit) {
                return suggestions;
            }
            if (!text.isEmpty() && text != word && !suggestions.contains(text)) {
                suggestions << text;
            }
        }
    }
    return suggestions;
}

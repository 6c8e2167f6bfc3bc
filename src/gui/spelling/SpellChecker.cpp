#include "SpellChecker.h"

#include <QThread>

#include "Dictionaries.h"

namespace {

const QStringList kDictionaryNames{QStringLiteral("ru_RU"), QStringLiteral("en_US")};

// The memory of looked-up words starts afresh past this size, so odd input cannot grow it.
constexpr qsizetype kKnownWordsLimit = 100000;

}  // namespace

SpellChecker::SpellChecker(QObject* parent) : QObject(parent) {}

SpellChecker::~SpellChecker() {
    // Hunspell cannot be interrupted while it reads its files: the window waits for it when closed
    // so early, and the posted result is dropped with this object.
    if (m_loader != nullptr) {
        m_loader->wait();
    }
}

void SpellChecker::StartLoading(const QStringList& folders) {
    if (m_loader != nullptr) {
        return;
    }
    m_loader = QThread::create([this, folders] {
        std::shared_ptr<const Dictionaries> loaded = Dictionaries::Load(folders, kDictionaryNames);
        QMetaObject::invokeMethod(
            this, [this, loaded] { Use(loaded); }, Qt::QueuedConnection);
    });
    m_loader->setParent(this);
    m_loader->start(QThread::LowPriority);
}

void SpellChecker::Use(std::shared_ptr<const Dictionaries> dictionaries) {
    if (dictionaries == nullptr || dictionaries->IsEmpty()) {
        return;  // no dictionaries: the fields stay as they are
    }
    m_dictionaries = std::move(dictionaries);
    m_known.clear();
    Q_EMIT Changed();
}

bool SpellChecker::IsReady() const {
    return m_dictionaries != nullptr;
}

bool SpellChecker::IsMisspelt(const QString& word) {
    if (m_dictionaries == nullptr || (!m_skipped.isEmpty() && m_skipped.contains(word.toLower()))) {
        return false;
    }
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd()) {
        return *known;
    }
    if (m_known.size() >= kKnownWordsLimit) {
        m_known.clear();
    }
    const bool misspelt = !m_dictionaries->Accepts(word);
    m_known.insert(word, misspelt);
    return misspelt;
}

QStringList SpellChecker::Suggestions(const QString& word) const {
    return m_dictionaries == nullptr ? QStringList()
                                     : m_dictionaries->Suggestions(word, kSuggestionLimit);
}

void SpellChecker::SkipAll(const QString& word) {
    m_skipped.insert(word.toLower());
    Q_EMIT Changed();
}

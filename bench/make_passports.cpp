// Writes a folder of passports such as the committee receives, for the check benchmark: texts of
// everyday length, 1-10 authors and 1-3 teachers with valid identifiers, sections the dialog
// allows, and in most a picture of 300 x 300. The same count gives the same files every time.
//   make_passports FOLDER COUNT
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "Base64.h"
#include "CodePages.h"
#include "ParticipantId.h"
#include "PassportDocument.h"
#include "PreviewTemplate.h"
#include "picture/PictureCodec.h"
#include "picture/PictureGeometry.h"

namespace {

// The pictures are encoded once before the main loop and shared by the passports, so a large COUNT
// does not multiply the cost of JPEG encoding.
constexpr int kDistinctPictures = 48;
// Persons 0 to 1999 are the teachers and authors are numbered from 2000 up, so nobody is both and
// no identifier is issued twice.
constexpr int kTeacherPool = 2000;

// The literals are joined before the split, so each line but the last must end in a space, or its
// last word would fuse with the next line's first.
const QStringList kWords =
    QString::fromUtf8(
        "исследование влияния света на рост растений в условиях школьной лаборатории модель "
        "солнечной системы история нашего края словарь говоров музыкальная шкатулка робот для "
        "сортировки мусора электронная карта экологическая тропа математические головоломки "
        "песни военных лет анализ воды из родника программа для изучения английских слов")
        .split(QLatin1Char(' '));
// Masculine forms in -ов or -ев, because Person makes the feminine by appending one letter; a
// surname that declines otherwise would come out wrong.
const QStringList kSurnames =
    QString::fromUtf8(
        "Иванов Петров Сидоров Кузнецов Смирнов Попов Васильев Соколов Михайлов Новиков Фёдоров "
        "Морозов Волков Алексеев Лебедев Семёнов Егоров Павлов Козлов Степанов")
        .split(QLatin1Char(' '));
const QStringList kNames =
    QString::fromUtf8(
        "Александр Мария Дмитрий Анна Максим Елена Иван Ольга Артём Наталья Никита Татьяна")
        .split(QLatin1Char(' '));
// Each holds "ич" just once, at its end; Person replaces every occurrence of it.
const QStringList kPatronymics =
    QString::fromUtf8(
        "Александрович Сергеевич Игоревич Андреевич Викторович Олегович Петрович Юрьевич")
        .split(QLatin1Char(' '));

// The draws share one engine, so the order and number of calls decide everything that follows: one
// draw more in the middle changes the rest of that passport and the passports after it. Id and
// Person stay outside this sequence.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Both ends are included, and low must not exceed high. The standard fixes the engine's
    // numbers but not how the distribution maps them to a range, so another standard library may
    // give other files.
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(m_random);
    }
    template <typename List>
    const auto& Pick(const List& list) {
        // The list must not be empty, since the range would then be 0 to -1. The result refers
        // into the list, which has to outlive it.
        return list[Between(0, int(list.size()) - 1)];
    }

    // Adds words until the length is reached, then cuts, possibly inside a word. If the cut falls
    // right after a space, trimming leaves one character less than drawn. A length of 0 skips the
    // loop and gives an empty text.
    QString Sentence(int minChars, int maxChars) {
        const int length = Between(minChars, maxChars);
        QString text;
        while (text.size() < length) {
            text += Pick(kWords) + QLatin1Char(' ');
        }
        text.truncate(length);
        return text.trimmed();
    }

    // Identifiers are issued one per person: a running body with its check digits.
    static QByteArray Id(int person) {
        // Person 2000 has the body 1002000, which gives 100-200-0 followed by the check digits.
        // The digits are computed before the hyphens go in.
        const QByteArray body = QByteArray::number(1000000 + person);
        const QByteArray id = body + ParticipantIdCheckDigits(body);
        return id.left(3) + '-' + id.mid(3, 3) + '-' + id.mid(6);
    }

    // The record depends on the number alone: a local generator seeded with it makes the draws and
    // m_random is not advanced. A teacher who appears in several passports is therefore identical
    // in each.
    ParticipantRecord Person(int person) {
        // The same person always has the same name.
        Generator named{unsigned(person)};
        const bool female = named.Between(0, 1) == 1;
        QString surname = named.Pick(kSurnames);
        QString patronymic = named.Pick(kPatronymics);
        // For example, Петров and Сергеевич become Петрова and Сергеевна.
        if (female) {
            surname += QStringLiteral("а");
            patronymic.replace(QStringLiteral("ич"), QStringLiteral("на"));
        }
        return {Id(person), ToWindows1251(surname), ToWindows1251(named.Pick(kNames)),
                ToWindows1251(patronymic)};
    }

    // Sections the dialog lets one choose: one or two main sections, maybe the additional ones.
    void Sections(PassportDocumentInput& input) {
        std::vector<int> ids{Between(kFirstMainSubjectId, kLastMainSubjectId)};
        if (Between(0, 1) == 1) {
            int second = Between(kFirstMainSubjectId, kLastMainSubjectId);
            // Draws again until the two differ, which needs at least two ids in the main range;
            // with a single one the loop would not end.
            while (second == ids[0]) {
                second = Between(kFirstMainSubjectId, kLastMainSubjectId);
            }
            ids.push_back(second);
        }
        if (Between(0, 3) == 0) {
            ids.push_back(kTeacherHelpSubjectId);
        }
        if (Between(0, 3) == 0) {
            ids.push_back(kProjectContestSubjectId);
        }
        // The ids are stored in ascending order, whichever was drawn first.
        std::sort(ids.begin(), ids.end());
        // One to four ids exist here, two main and two additional at most; the slots after them
        // keep their initial value.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            input.subjectIds[i] = ids[i];
        }
        // Languages are set only together with the linguistics section, and Russian is then always
        // among them, so the section is not left without a language.
        if (std::find(ids.begin(), ids.end(), kLinguisticsSubjectId) != ids.end()) {
            input.languages.russian = true;
            input.languages.english = Between(0, 1) == 1;
        }
    }

private:
    std::mt19937 m_random;
};

// A photo-like picture: smooth shapes and fine noise, so that it compresses as photos do.
QByteArray PictureJpeg(int width, int height, unsigned seed) {
    // A separate engine for each picture, so its noise depends on its seed alone and not on
    // pictures made earlier.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12, 12);
    RgbPicture picture{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    // Shifts the waves, so that pictures with different seeds differ in shape and not only in
    // noise.
    const double phase = seed * 0.7;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* pixel = &picture.pixels[(std::size_t(y) * width + x) * 3];
            const double wave = std::sin(x * 0.05 + phase) * std::cos(y * 0.04 - phase);
            pixel[0] = static_cast<unsigned char>(
                std::clamp(128 + int(90 * wave) + noise(random), 0, 255));
            // The clamp matters here: at width 300 the last column gives 254, and noise of 12
            // makes 266, which the cast alone would wrap to 10.
            pixel[1] =
                static_cast<unsigned char>(std::clamp(x * 255 / width + noise(random), 0, 255));
            pixel[2] =
                static_cast<unsigned char>(std::clamp(y * 255 / height + noise(random), 0, 255));
        }
    }
    return EncodePictureJpeg(picture, false);
}

}  // namespace

int main(int argc, char* argv[]) {
    // argc is tested first, so argv[2] is read only when it exists. atoi gives 0 for text that is
    // not a number, which is refused too.
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fputs("usage: make_passports FOLDER COUNT\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    if (!QDir().mkpath(folder)) {
        std::fputs("cannot create the folder\n", stderr);
        return 1;
    }
    std::vector<QString> pictures;
    // The index is both the seed and the choice of shape; the passport loop derives the height
    // from the same index.
    for (int i = 0; i < kDistinctPictures; ++i) {
        // Most pictures fill 300 x 300; one in eight was a landscape photo before it was scaled.
        const int height = i % 8 == 7 ? kPictureAreaSide * 3 / 4 : kPictureAreaSide;
        pictures.push_back(QString::fromLatin1(Base64EncodeToBytes(
            PictureJpeg(kPictureAreaSide, height, unsigned(i)), kPictureBase64GroupsPerLine)));
    }
    // A constant seed, not the clock, is what makes the files repeatable.
    Generator generator(20131111);
    int nextAuthor = 0;
    for (int n = 0; n < count; ++n) {
        PassportDocumentInput input;
        input.title = generator.Sentence(20, 120);
        // At most 250 + 1 + 240 = 491 characters.
        input.description =
            generator.Sentence(150, 250) + QLatin1Char('\n') + generator.Sentence(50, 240);
        input.techRequest = generator.Sentence(10, 80);
        input.manual = generator.Sentence(50, 300);
        input.postIndex = QString::number(generator.Between(100000, 699999));
        input.postAddress = QStringLiteral("г. Образцовск, ул. ") + generator.Sentence(8, 30) +
                            QStringLiteral(", д. ") + QString::number(generator.Between(1, 99));
        input.phone = QStringLiteral("+7 (%1) %2-%3-%4")
                          .arg(generator.Between(900, 999))
                          .arg(generator.Between(100, 999))
                          .arg(generator.Between(10, 99))
                          .arg(generator.Between(10, 99));
        input.email = QStringLiteral("school%1@example.ru").arg(generator.Between(1, 2000));
        input.notes = generator.Between(0, 2) == 0 ? QString() : generator.Sentence(20, 400);
        generator.Sections(input);
        // Every author takes part once; teachers come from a pool and lead several works.
        const int authors = generator.Between(1, 10);
        for (int i = 0; i < authors; ++i) {
            input.authors.push_back(generator.Person(kTeacherPool + nextAuthor++));
        }
        const int teachers = generator.Between(1, 3);
        // The upper bound leaves room for the whole run: with three teachers the first is at most
        // 1997 and the last 1999, still below the first author. Consecutive numbers also keep them
        // distinct.
        const int firstTeacher = generator.Between(0, kTeacherPool - teachers);
        for (int i = 0; i < teachers; ++i) {
            input.teachers.push_back(generator.Person(firstTeacher + i));
        }
        // Both lists hold at least one person, so index 0 exists in either.
        input.leaderIndex = 0;
        input.schoolYearId = kSchoolYear2013Id;
        // Derived from n, so that the files do not depend on when they are made; each passport is
        // one second later than the one before.
        input.storedUnixTime = 1384000000 + n;
        // Nineteen passports in twenty carry a picture.
        if (n % 20 != 19) {
            const int picture = generator.Between(0, kDistinctPictures - 1);
            input.picturePresent = true;
            input.pictureBase64 = pictures[std::size_t(picture)];
            input.pictureWidth = kPictureAreaSide;
            // Must repeat the rule used when the picture was encoded, or the stated height would
            // not match the JPEG: with a side of 300, pictures 7, 15 and so on are 225 high.
            input.pictureHeight = picture % 8 == 7 ? kPictureAreaSide * 3 / 4 : kPictureAreaSide;
            input.pictureCaption = generator.Sentence(0, 60);
        }
        // Padded to five digits, as in 00007.ewz.xml, so that names sort in numeric order up to
        // 99999.
        const QString name =
            QStringLiteral("%1/%2.ewz.xml").arg(folder).arg(n, 5, 10, QLatin1Char('0'));
        WritePassportFile(name, BuildPassportXML(input, false));
    }
    WritePreviewTemplate(folder + QLatin1Char('/'));
    return 0;
}

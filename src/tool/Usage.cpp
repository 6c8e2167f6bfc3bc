// The texts of ewz --help and ewz help COMMAND, and the parsing shared by the commands.
#include <QCommandLineParser>
#include <QRegularExpression>
#include <cstdio>

#include "Progress.h"
#include "ToolCommands.h"

// The whole text is one literal joined from its pieces, so each printed line needs its own \n;
// without it two lines run together. The last line ends in \n as well, because Print holds back a
// text without a line end. The lines are wrapped and aligned by hand with blanks, so a longer
// option may mean moving the column of descriptions. A change to a command's options belongs both
// here and in its block in CommandHelpText.
QString UsageText() {
    return QStringLiteral(
        "Использование:\n"
        "  ewz id НАЧАЛО...           дополнить семизначные начала ID контрольными цифрами\n"
        "  ewz id --check ID...       проверить ID (XXX-XXX-XXX, девять цифр или цифры\n"
        "                             с пробелами) и вывести их в записываемом виде\n"
        "  ewz picture ИСХ.jpg НОВ.jpg  подготовить рисунок работы, как это делает программа\n"
        "                             паспорта\n"
        "  ewz check ПУТЬ... [--format text|json] [--registry ФАЙЛ.csv]\n"
        "                             проверить паспорта и папки паспортов (*.ewz.xml)\n"
        "  ewz export ПУТЬ... [--works ФАЙЛ.csv] [--people ФАЙЛ.csv]\n"
        "                             выгрузить таблицы работ и людей для базы данных\n"
        "  ewz export --db БАЗА [--works ФАЙЛ.csv] [--people ФАЙЛ.csv]\n"
        "                             выгрузить те же таблицы из базы данных\n"
        "  ewz import ПУТЬ... --db БАЗА [--registry ФАЙЛ.csv] [--format text|json]\n"
        "             [--remove-missing]\n"
        "                             загрузить паспорта в файл SQLite или в PostgreSQL\n"
        "  ewz render ПУТЬ... [-o ПАПКА]\n"
        "                             записать страницу каждого паспорта ИМЯ.ewz.xhtml\n"
        "  ewz site ПУТЬ... -o ПАПКА [--public]\n"
        "  ewz site --db БАЗА -o ПАПКА [--public]\n"
        "                             записать работы сайтом, который открывается из ПАПКИ\n"
        "  ewz help [КОМАНДА]         показать этот текст или описание команды\n"
        "  ewz --version              показать версию\n"
        "Код выхода: 0, если всё в порядке; 1, если что-то не прошло проверку или не\n"
        "получилось; 2 — ошибка в командной строке (тогда выводится этот текст).\n");
}

// Names are compared exactly, letter case included, so "Check" finds nothing. A new command needs
// a block here as well as its lines in UsageText: without the block, its --help falls back to the
// general text in ParseCommandArguments. Each text is complete in itself, with its own exit codes
// and final line end, and is printed as it stands.
std::optional<QString> CommandHelpText(const QString& command) {
    // The example 1234567 has the seven digits that a beginning needs; two check digits bring it
    // to the nine of XXX-XXX-XXX. The quotes round the dash are part of the text and so are
    // escaped.
    if (command == QLatin1String("id")) {
        return QStringLiteral(
            "Использование: ewz id НАЧАЛО...\n"
            "               ewz id --check ID...\n"
            "Дополняет семизначные начала ID двумя контрольными цифрами или проверяет ID\n"
            "(XXX-XXX-XXX, девять цифр или цифры с пробелами) и выводит их в записываемом\n"
            "виде — точно так же, как программа паспорта судит об ID, набранном в её окне.\n"
            "Значение \"-\" читает по одному значению в строке со стандартного ввода, пустые\n"
            "строки пропускаются. Каждое значение даёт одну строку, по порядку; отвергнутое\n"
            "значение называется так, как набрано, а прочитанное со стандартного ввода — с\n"
            "номером строки.\n"
            "Код выхода: 0, если все значения верны; 1, если какое-то неверно; 2 — ошибка в\n"
            "командной строке.\n"
            "Пример: ewz id 1234567\n");
    }
    // The exit codes follow RunPictureCommand: 0 after the write, 1 for an AppError, and 2 through
    // the UsageError thrown when there are not exactly two files.
    if (command == QLatin1String("picture")) {
        return QStringLiteral(
            "Использование: ewz picture ИСХ.jpg НОВ.jpg\n"
            "Записывает рисунок работы точно так, как программа паспорта готовит выбранный\n"
            "JPEG: повёрнутым как надо, уменьшенным до 300 x 300, с качеством 90.\n"
            "Код выхода: 0, если рисунок записан; 1, если рисунок нельзя использовать; 2 —\n"
            "ошибка в командной строке.\n");
    }
    // Scripts match on the codes listed here, so they must be spelled as the program prints them:
    // unreadable and file-name, for instance, are kUnreadableCode and kFileNameCode in ToolRead.h.
    // Renaming a code means changing both places. The import text below also refers to same-work
    // by name and leaves its meaning to this list.
    if (command == QLatin1String("check")) {
        return QStringLiteral(
            "Использование: ewz check ПУТЬ... [--format text|json] [--registry ФАЙЛ.csv]\n"
            "Проверяет каждый паспорт; в папке ищутся *.ewz.xml во всех вложенных папках,\n"
            "файлы по порядку имён, не выходя из неё по ссылкам; каждый файл читается один\n"
            "раз. Файл с другим именем (*.xml, *.ewz (1).xml, *.ewz.xml.txt), в котором\n"
            "паспорт, тоже читается. Имена не в UTF-8 показываются в кодировке, в которой они\n"
            "читаются. Каждое замечание даётся со своим кодом:\n"
            "  not-xml       XML с ошибками разметки или не в UTF-8\n"
            "  not-passport  не паспорт этого формата\n"
            "  missing       то, что попросила бы заполнить кнопка «Сохранить»\n"
            "  limit         значение длиннее, чем допускает поле; больше 10 авторов или\n"
            "                3 руководителей\n"
            "  check-digits  ID с неверными контрольными цифрами\n"
            "  sections      секции, которые нельзя выбрать в окне секций, или лингвистика\n"
            "                без языка\n"
            "  picture       рисунок не в JPEG или больше 300 x 300\n"
            "  same-person   один ID с разными именами в разных паспортах\n"
            "  same-work     одно название (без учёта регистра и пробелов) и те же авторы\n"
            "  mixed-script  латинские буквы, похожие на русские (a c e o p x y A B C E H K\n"
            "                M O P T X), внутри русского слова в имени или в названии\n"
            "  not-registered  с --registry: ID, которого нет в списке\n"
            "  name-mismatch   с --registry: ID, выданный человеку с другим именем (без\n"
            "                учёта регистра, пробелов и букв е/ё)\n"
            "  unreadable    файл или папку нельзя прочитать\n"
            "  file-name     имя паспорта не оканчивается на .ewz.xml\n"
            "--format text (по умолчанию) выводит строки \"файл: замечание\" и итог;\n"
            "--format json выводит по одному объекту JSON на паспорт в строке:\n"
            "  {\"file\": ПУТЬ, \"problems\": [{\"code\": КОД, \"detail\": ТЕКСТ}]}\n"
            "--registry называет список ID, выданных оргкомитетом, в CSV со столбцами\n"
            "participant_id, surname, name, patronymic: CSV в UTF-8 или Windows-1251 с \";\"\n"
            "или \",\" между полями либо «Текст Юникод» из Excel (UTF-16, табуляции). Один ID\n"
            "в двух строках, неверные контрольные цифры или короткая строка — ошибка (код 2).\n"
            "Код выхода: 0, если замечаний нет; 1, если они есть; 2 — ошибка в командной\n"
            "строке.\n"
            "Пример: ewz check Паспорта --format json > итог.json\n");
    }
    // This text leans on the one for check: it names that command's problems without explaining
    // them again, so the two have to agree. In turn, export and site send the reader here for what
    // a database is, so the forms of its address should stay described in this block. The values
    // listed for "import" are words that scripts read from the JSON, and are kept in English for
    // that reason.
    if (command == QLatin1String("import")) {
        return QStringLiteral(
            "Использование: ewz import ПУТЬ... --db БАЗА [--registry ФАЙЛ.csv]\n"
            "                  [--format text|json] [--remove-missing]\n"
            "Загружает паспорта в базу данных оргкомитета; каждая работа записывается целиком\n"
            "в одной транзакции (в SQLite несколько работ делят одну), все замечания check\n"
            "(и списка ID) — в таблицу problems.\n"
            "БАЗА — файл SQLite (создаётся, если его нет) или адрес PostgreSQL:\n"
            "  postgresql://пользователь@сервер:порт/база  или\n"
            "  postgresql:///база?host=/run/postgresql\n"
            "Пароль берётся из PGPASSWORD, ~/.pgpass или адреса и нигде не показывается.\n"
            "Файл узнаётся по настоящему пути, как бы его ни написали; работа следует за\n"
            "файлом, который её содержит, и при переименованиях. Из паспортов одной работы\n"
            "(same-work у check) хранится сохранённый позже, затем без своих замечаний, затем\n"
            "с более поздним временем файла, затем с более поздним путём; остальные получают\n"
            "same-work с его именем.\n"
            "Файлы из ПУТИ, которые база помнит, а их больше нет, перечисляются;\n"
            "--remove-missing убирает их и работы, которые они содержали.\n"
            "Замечания выводятся в стандартный вывод (--format json: по объекту на файл в\n"
            "строке, с \"import\": added, replaced, unchanged, older или not-imported, либо\n"
            "missing или removed; последняя строка файла — то, что хранит база); файлы, которые\n"
            "не паспорта, и итог — в поток ошибок.\n"
            "Таблицы, что отвергается и почему, ожидание занятой базы:\n"
            "  /usr/share/doc/velmora-passport/database.md (в Windows — database.md рядом с\n"
            "  ewz.exe)\n"
            "Код выхода: 0, если импортирован каждый файл; 1, если какой-то нет; 2 — ошибка в\n"
            "командной строке или база, до которой нельзя достучаться или в которую нельзя\n"
            "писать.\n"
            "Пример: ewz import Паспорта --db festival.sqlite --registry список.csv\n");
    }
    // The separator, byte-order mark and line ends are spelled out because whoever loads the
    // tables has to set them in the importing program. They describe a file format, so they must
    // change together with the code that writes it.
    if (command == QLatin1String("export")) {
        return QStringLiteral(
            "Использование: ewz export ПУТЬ... [--works ФАЙЛ.csv] [--people ФАЙЛ.csv]\n"
            "               ewz export --db БАЗА [--works ФАЙЛ.csv] [--people ФАЙЛ.csv]\n"
            "Записывает таблицы, которые загружает оргкомитет: по строке на паспорт (--works)\n"
            "и по строке на каждого автора и руководителя (--people); нужна хотя бы одна.\n"
            "CSV в UTF-8 с меткой порядка байтов, \";\" между полями, CR LF между строками.\n"
            "Файлы, которые не паспорта, пропускаются и перечисляются в стандартном потоке\n"
            "ошибок, как и паспорта из файлов, имена которых не оканчиваются на .ewz.xml.\n"
            "С --db в таблицах работы из базы данных (см. ewz help import).\n"
            "Код выхода: 0, если выгружены все файлы; 1, если какой-то пропущен или таблицу\n"
            "не удалось записать; 2 — ошибка в командной строке.\n"
            "Пример: ewz export Паспорта --works works.csv --people people.csv\n");
    }
    // The page name is what PageName makes: for A.ewz.xml it takes off .xml and adds .xhtml,
    // giving A.ewz.xhtml. Exit code 1 comes from a count of refused passports above zero, so a
    // single passport without a page is enough, even when the others were written.
    if (command == QLatin1String("render")) {
        return QStringLiteral(
            "Использование: ewz render ПУТЬ... [-o ПАПКА]\n"
            "Записывает страницу каждого паспорта, ИМЯ.ewz.xhtml для ИМЯ.ewz.xml, такой, какой\n"
            "её строит «Предпросмотр» через записанную таблицу стилей, рядом с паспортом или\n"
            "в ПАПКУ, чтобы её показал любой браузер. Паспорт, рисунок которого отвергнут,\n"
            "страницы не получает.\n"
            "Стандартный вывод перечисляет записанные страницы; стандартный поток ошибок —\n"
            "паспорта без страницы, с причиной, и строку итога.\n"
            "Код выхода: 0, если записаны все страницы; 1, если какая-то нет; 2 — ошибка в\n"
            "командной строке.\n");
    }
    // Code 2 for an unknown command relies on this function returning nothing for it, which lets a
    // caller tell a wrong name from a text to print.
    if (command == QLatin1String("help")) {
        return QStringLiteral(
            "Использование: ewz help [КОМАНДА]\n"
            "Без команды перечисляет все команды (как ewz --help), с командой описывает её\n"
            "(как ewz КОМАНДА --help).\n"
            "Код выхода: 0; 2, если такой команды нет.\n"
            "Пример: ewz help check\n");
    }
    // The file names given here, index.html, works/ and problems.html, are what a reader opens by
    // hand, so they must match what the command writes. Code 2 also covers a database that cannot
    // be read, not just a mistake in the command line.
    if (command == QLatin1String("site")) {
        return QStringLiteral(
            "Использование: ewz site ПУТЬ... -o ПАПКА [--public]\n"
            "               ewz site --db БАЗА -o ПАПКА [--public]\n"
            "Записывает работы сайтом в ПАПКУ, который открывается из самой папки, без сервера\n"
            "и сети: ПАПКА/index.html показывает работы по секциям, с рисунками, поиском и\n"
            "выбором секции, и печатается как сборник фестиваля (каждая секция с новой\n"
            "страницы); в ПАПКА/works/ — страница паспорта каждой работы с её замечаниями,\n"
            "ПАПКА/problems.html — все файлы с замечаниями и контакты, чтобы спросить.\n"
            "Паспорта берутся из файлов и папок (как их читает check) или из базы данных\n"
            "оргкомитета, открытой только для чтения (см. ewz help import).\n"
            "--public оставляет без контактов, ID, примечаний и замечаний, для публикации.\n"
            "ПАПКА должна быть новой, пустой или с прежним сайтом этой команды, который\n"
            "заменяется.\n"
            "Код выхода: 0, если сайт записан из каждого файла; 1, если какой-то файл не\n"
            "паспорт или сайт не удалось записать; 2 — ошибка в командной строке или база,\n"
            "которую нельзя прочитать.\n"
            "Пример: ewz site --db festival.sqlite -o Сайт --public\n");
    }
    // An empty optional, not an empty text: value_or in ParseCommandArguments then puts the
    // general usage in its place.
    return std::nullopt;
}

namespace {

// The parser gives unknown names without their dashes; this puts them back as they are usually
// typed: "x" becomes "-x", "formt" becomes "--formt".
QString DashedOption(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

// Call it after a parse that failed, on the same parser, since it reads the state which that parse
// left. Unknown options are told from their list; the other errors are recognised by the wording
// of Qt's message.
QString RussianParseError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        // Just the first unknown option is named, which keeps the message to one line: for --one
        // --two, both unknown, it speaks of --one.
        return QStringLiteral("неизвестный параметр «%1»").arg(DashedOption(unknown.first()));
    }
    QString english = parser.errorText();
    // Qt puts the option between single quotes, dashes included, so the captured text does not go
    // through DashedOption. For "Missing value after '-o'." the capture is -o, and the message
    // names «-o».
    const QRegularExpressionMatch quoted =
        QRegularExpression(QStringLiteral("'([^']*)'")).match(english);
    const QString option = quoted.hasMatch() ? quoted.captured(1) : QString();
    // The match is on the opening words of Qt's English text. If Qt worded or translated them
    // otherwise, the test would fail and the message would reach the last return unchanged.
    if (english.startsWith(QLatin1String("Missing value"))) {
        return QStringLiteral("параметру «%1» нужно значение").arg(option);
    }
    // This is the case of a value attached with = to an option that takes none, as in --help=yes.
    if (english.startsWith(QLatin1String("Unexpected value"))) {
        return QStringLiteral("параметр «%1» не принимает значения").arg(option);
    }
    // An error of another form is passed on as Qt worded it: a message in English tells the user
    // more than none.
    return english;
}

// The caller adds its own options first, as RunRenderCommand does with -o, because the parse
// refuses those it does not know. On true the parser holds the options and the positional
// arguments for the caller to read; their number is not checked here. On false the caller has
// nothing left to do and returns 0.
bool ParseCommandArguments(QCommandLineParser& parser, const QString& command,
                           const QStringList& arguments) {
    // Help is an ordinary option here, not Qt's addHelpOption, because the text shown is the one
    // from CommandHelpText. The names h and help are thereby taken: a command must not define them
    // for itself.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show this command's help"));
    parser.addOption(help);
    // The parser skips the first element as the program's name, while arguments starts after the
    // command's name. Without the element put in front, "ewz render a.ewz.xml" would lose its only
    // path. Unlike process(), parse() neither prints nor exits on an error, so the error can be
    // thrown in Russian.
    if (!parser.parse(QStringList{QStringLiteral("ewz ") + command} + arguments)) {
        throw UsageError{RussianParseError(parser)};
    }
    // Tested after the parse, so an unknown option beside --help is still an error. It comes
    // before the caller counts its files, though, so "ewz picture --help" works with none given.
    if (parser.isSet(help)) {
        Print(stdout, CommandHelpText(command).value_or(UsageText()));
        return false;
    }
    return true;
}

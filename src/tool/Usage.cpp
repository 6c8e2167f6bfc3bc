// The texts of ewz --help and ewz help COMMAND, and the parsing shared by the commands.
#include <QCommandLineParser>
#include <QRegularExpression>
#include <cstdio>

#include "Progress.h"
#include "ToolCommands.h"

QString UsageText() {
    return QStringLiteral(
        "usage:\n"
        "  ewz id BODY...             complete seven-digit bodies with their check digits\n"
        "  ewz id --check ID...       check identifiers (XXX-XXX-XXX, nine digits, or digits\n"
        "                             with spaces) and print their stored form\n"
        "  ewz picture IN.jpg OUT.jpg prepare a work picture as the passport program does\n"
        "  ewz check PATH... [--format text|json] [--registry FILE.csv]\n"
        "                             check passports and folders of passports (*.ewz.xml)\n"
        "  ewz export PATH... [--works FILE.csv] [--people FILE.csv]\n"
        "                             write the works and people tables for the database\n"
        "  ewz export --db TARGET [--works FILE.csv] [--people FILE.csv]\n"
        "                             write the same tables from the database\n"
        "  ewz import PATH... --db TARGET [--registry FILE.csv] [--format text|json]\n"
        "             [--remove-missing]\n"
        "                             load passports into an SQLite file or PostgreSQL\n"
        "  ewz render PATH... [-o DIR]\n"
        "                             write each passport's page NAME.ewz.xhtml\n"
        "  ewz site PATH... -o DIR [--public]\n"
        "  ewz site --db TARGET -o DIR [--public]\n"
        "                             write the works as a site that opens from DIR\n"
        "  ewz help [COMMAND]         show this text or the help of a command\n"
        "  ewz --version              show the version\n"
        "Exit code: 0 when everything passed, 1 when anything failed, 2 with this text.\n");
}

std::optional<QString> CommandHelpText(const QString& command) {
    if (command == QLatin1String("id")) {
        return QStringLiteral(
            "usage: ewz id BODY...\n"
            "       ewz id --check ID...\n"
            "Completes seven-digit bodies with their two check digits, or checks identifiers\n"
            "(XXX-XXX-XXX, nine digits, or digits with spaces) and prints their stored form,\n"
            "exactly as the passport program judges an identifier typed into its dialog.\n"
            "A value \"-\" reads one value per line from standard input, skipping blank lines.\n"
            "Each value gives one line, in order; a refused value is named as typed, with its\n"
            "line when read from standard input. Exit code: 0 when every value passed, 1 when\n"
            "any failed, 2 on a usage error.\n");
    }
    if (command == QLatin1String("picture")) {
        return QStringLiteral(
            "usage: ewz picture IN.jpg OUT.jpg\n"
            "Writes the work picture exactly as the passport program prepares a chosen JPEG:\n"
            "turned upright, scaled to fit 300 x 300, encoded at quality 90.\n"
            "Exit code: 0 when written, 1 when the picture cannot be used, 2 on a usage error.\n");
    }
    if (command == QLatin1String("check")) {
        return QStringLiteral(
            "usage: ewz check PATH... [--format text|json] [--registry FILE.csv]\n"
            "Checks each passport; a folder is searched recursively for *.ewz.xml, its files\n"
            "in name order, without leaving it by a link; each file is read once. A file named\n"
            "otherwise (*.xml, *.ewz (1).xml, *.ewz.xml.txt) that holds a passport is read too.\n"
            "Names that are not UTF-8 are shown in the code page that reads them. Every\n"
            "problem is given with its code:\n"
            "  not-xml       not well-formed XML or not UTF-8\n"
            "  not-passport  not a passport of this format\n"
            "  missing       what the save command would ask to fill in\n"
            "  limit         a value past its field's limit, more than 10 authors or 3 teachers\n"
            "  check-digits  an identifier whose check digits are wrong\n"
            "  sections      sections that the section dialog cannot produce, or linguistics\n"
            "                without a language\n"
            "  picture       a picture that is not a JPEG or larger than 300 x 300\n"
            "  same-person   one identifier with different names in different passports\n"
            "  same-work     the same title (case and blanks aside) and the same authors\n"
            "  mixed-script  Latin letters that look Cyrillic (a c e o p x y A B C E H K M O P\n"
            "                T X) inside a Cyrillic word of a name or of the title\n"
            "  not-registered  with --registry: an identifier the registry lacks\n"
            "  name-mismatch   with --registry: an identifier registered with another name\n"
            "                (case, blanks and the letters e/yo aside)\n"
            "  unreadable    a file or folder that cannot be read\n"
            "  file-name     a passport whose name does not end in .ewz.xml\n"
            "--format text (the default) prints \"file: problem\" lines and a summary;\n"
            "--format json prints one JSON object per passport and line:\n"
            "  {\"file\": PATH, \"problems\": [{\"code\": CODE, \"detail\": TEXT}]}\n"
            "--registry names the committee's CSV list of the identifiers it issued, with the\n"
            "columns participant_id, surname, name, patronymic: CSV in UTF-8 or Windows-1251\n"
            "with \";\" or \",\" between fields, or Excel's Unicode text (UTF-16, tabs). One\n"
            "identifier on two lines, wrong check digits or a short line is an error (exit 2).\n"
            "Exit code: 0 when no problem was found, 1 when any was, 2 on a usage error.\n");
    }
    if (command == QLatin1String("import")) {
        return QStringLiteral(
            "usage: ewz import PATH... --db TARGET [--registry FILE.csv] [--format text|json]\n"
            "                  [--remove-missing]\n"
            "Loads the passports into the committee's database, each work whole in a transaction,\n"
            "with every problem that check finds (and the registry's) in the table problems.\n"
            "TARGET is an SQLite file, created when missing, or a PostgreSQL URI:\n"
            "  postgresql://user@host:port/dbname  or  postgresql:///dbname?host=/run/postgresql\n"
            "The password comes from PGPASSWORD, ~/.pgpass or the URI, and is never shown.\n"
            "A file is known by its real path, however it is typed; a work follows the file that\n"
            "holds it through renames. Of the passports of one work (check's same-work) the one\n"
            "kept has the later stored time, then no problems of its own, then the later file\n"
            "time, then the later path; the others get same-work naming it.\n"
            "Stored files under PATH that are gone are listed; --remove-missing removes them\n"
            "and the works they held.\n"
            "Problems go to standard output (--format json: one object per file and line, with\n"
            "\"import\": added, replaced, unchanged, older or not-imported, or missing or "
            "removed;\n"
            "a file's last line is what the tables hold); files that are no passports and the\n"
            "summary go to standard error. The tables: docs/database.md.\n"
            "Exit code: 0 when every file was imported, 1 when any was not, 2 on a usage error\n"
            "or a database that cannot be reached or written.\n");
    }
    if (command == QLatin1String("export")) {
        return QStringLiteral(
            "usage: ewz export PATH... [--works FILE.csv] [--people FILE.csv]\n"
            "       ewz export --db TARGET [--works FILE.csv] [--people FILE.csv]\n"
            "Writes the tables that the committee imports: one row per passport (--works) and\n"
            "one row per author and teacher (--people); at least one of them is needed.\n"
            "CSV in UTF-8 with a byte-order mark, \";\" between fields, CR LF between rows.\n"
            "Files that are not passports are left out and listed on standard error, as are\n"
            "passports exported from files whose names do not end in .ewz.xml.\n"
            "With --db the tables hold the works of the database (see ewz help import).\n"
            "Exit code: 0 when every file was exported, 1 when any was left out or a table\n"
            "could not be written, 2 on a usage error.\n");
    }
    if (command == QLatin1String("render")) {
        return QStringLiteral(
            "usage: ewz render PATH... [-o DIR]\n"
            "Writes each passport's page, NAME.ewz.xhtml for NAME.ewz.xml, as the preview\n"
            "builds it through the stored stylesheet, beside the passport or into DIR, so that\n"
            "any browser shows it. A passport whose picture is refused gets no page.\n"
            "Standard output lists the pages written; standard error the passports without a\n"
            "page, with why, and a summary line.\n"
            "Exit code: 0 when every page was written, 1 when any was not, 2 on a usage error.\n");
    }
    if (command == QLatin1String("site")) {
        return QStringLiteral(
            "usage: ewz site PATH... -o DIR [--public]\n"
            "       ewz site --db TARGET -o DIR [--public]\n"
            "Writes the works as a static site in DIR that opens from the folder itself, without\n"
            "a server or the network: DIR/index.html lists the works by section, with their\n"
            "pictures, a search and a section filter, and prints as the festival's collection\n"
            "(each section from a new page); DIR/works/ holds each work's passport page with its\n"
            "problems, DIR/problems.html every file with problems and the contacts to ask.\n"
            "The passports come from files and folders (as check reads them) or from the\n"
            "committee's database, opened read-only (see ewz help import).\n"
            "--public leaves out contacts, identifiers, notes and problems, for publishing.\n"
            "DIR must be new, empty, or hold an earlier site of this command, which is replaced.\n"
            "Exit code: 0 when the site was written from every file, 1 when a file was no\n"
            "passport or the site could not be written, 2 on a usage error or a database\n"
            "that cannot be read.\n");
    }
    return std::nullopt;
}

namespace {

QString DashedOption(const QString& name) {
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

}  // namespace

QString RussianParseError(const QCommandLineParser& parser) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        return QStringLiteral("неизвестный параметр «%1»").arg(DashedOption(unknown.first()));
    }
    QString english = parser.errorText();
    const QRegularExpressionMatch quoted =
        QRegularExpression(QStringLiteral("'([^']*)'")).match(english);
    const QString option = quoted.hasMatch() ? quoted.captured(1) : QString();
    if (english.startsWith(QLatin1String("Missing value"))) {
        return QStringLiteral("параметру «%1» нужно значение").arg(option);
    }
    if (english.startsWith(QLatin1String("Unexpected value"))) {
        return QStringLiteral("параметр «%1» не принимает значения").arg(option);
    }
    return english;
}

bool ParseCommandArguments(QCommandLineParser& parser, const QString& command,
                           const QStringList& arguments) {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("show this command's help"));
    parser.addOption(help);
    if (!parser.parse(QStringList{QStringLiteral("ewz ") + command} + arguments)) {
        throw UsageError{RussianParseError(parser)};
    }
    if (parser.isSet(help)) {
        Print(stdout, CommandHelpText(command).value_or(UsageText()));
        return false;
    }
    return true;
}

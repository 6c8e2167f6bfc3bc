/*
 * Reads the passports, gives each one to the writer as it arrives, then adds the problems that
 * show only when passports are compared. ReadOne turns a file into a ReadForSite, and the handler
 * in WriteSiteFromFiles takes these results, writes the page and feeds the cross checks. A file's
 * index ties together walkedPaths, pages, problemFiles and the cross checks. Once the run is over,
 * the cross problems are merged into problemFiles, which Finish then draws from.
 */
#include "SiteFromFiles.h"

#include <map>
#include <optional>

#include "CodePages.h"
#include "CrossChecks.h"
#include "FileNames.h"
#include "OrderedRun.h"
#include "PassportChecks.h"
#include "Progress.h"
#include "ToolRead.h"

namespace {

// What ReadOne passes on for one file. work and keys are set together or not at all, so the
// handler may use keys once it has seen work.
struct ReadForSite {
    std::optional<SiteWork> work;  // present for a passport
    std::vector<ToolProblem> problems;
    std::optional<CrossChecks::Keys> keys;
};

std::vector<SitePerson> People(const std::vector<ParticipantRecord>& records) {
    std::vector<SitePerson> people;
    people.reserve(records.size());
    for (const ParticipantRecord& record : records) {
        people.push_back({QString::fromLatin1(record.id), FromWindows1251(record.surname),
                          FromWindows1251(record.name), FromWindows1251(record.patronymic)});
    }
    return people;
}

// Leaves file and problems for ReadOne to fill in. Without a picture the picture fields keep their
// defaults, and the empty pictureJpeg is what makes the index leave out the figure.
SiteWork WorkOf(const ReadPassport& passport) {
    const PassportDocumentInput& input = passport.input;
    SiteWork work;
    work.title = input.title;
    for (const int id : input.subjectIds) {
        // An id of 0 names no section and is dropped: 3, 0, 5 becomes 3, 5.
        if (id != 0) {
            work.sectionIds.push_back(id);
        }
    }
    work.schoolYearId = input.schoolYearId;
    work.authors = People(input.authors);
    work.teachers = People(input.teachers);
    work.description = input.description;
    work.techRequest = input.techRequest;
    work.manual = input.manual;
    work.postIndex = input.postIndex;
    work.postAddress = input.postAddress;
    work.phone = input.phone;
    work.email = input.email;
    work.notes = input.notes;
    // The bytes that import stores: the file's picture, or the one made of it when it was larger.
    if (input.picturePresent) {
        work.pictureJpeg = passport.picture.jpeg;
        work.pictureWidth = input.pictureWidth;
        work.pictureHeight = input.pictureHeight;
        work.pictureCaption = input.pictureCaption;
    }
    return work;
}

ReadForSite ReadOne(const WalkedPath& walked) {
    ToolRead read = ReadWalkedPassport(walked, PassportReading::VerdictOnly);
    ReadForSite result;
    result.problems = PassportProblems(read, nullptr);
    // A passport that was read but is marked structural gets neither page nor keys; like a file
    // that is no passport, it leaves only its problems.
    if (read.passport && !read.structural) {
        result.work = WorkOf(*read.passport);
        result.work->file = ShownFileName(walked.path);
        // Copied, not moved: the handler still needs result.problems for its messages and for the
        // problems page.
        result.work->problems = result.problems;
        result.keys = CrossChecks::KeysOf(*read.passport);
    }
    return result;
}

// What the problems page needs of a file, read again for a problem found across the files.
SiteProblemFile ProblemFileOf(const QString& path) {
    SiteProblemFile file;
    file.file = ShownFileName(path);
    const ToolRead read = ReadWalkedPassport({path, {}}, PassportReading::VerdictOnly);
    // If the file cannot be read as a passport this time, the title and contacts stay empty and
    // only its name is shown.
    if (read.passport) {
        file.title = read.passport->input.title;
        file.email = read.passport->input.email;
        file.phone = read.passport->input.phone;
    }
    return file;
}

}  // namespace

int WriteSiteFromFiles(const QStringList& paths, SiteWriter& writer) {
    // The files in walk order, and the problems of those that have any: the cross checks need
    // every passport before they can tell theirs.
    std::vector<QString> walkedPaths;
    // Runs parallel to walkedPaths, with 0 for a file that got no page.
    std::vector<int> pages;
    // Keyed by index, so files come out in walk order even when the cross checks add some late:
    // with 0 and 5 present and 3 added afterwards, Finish gets 0, 3, 5.
    std::map<int, SiteProblemFile> problemFiles;
    CrossChecks cross;
    long long refused = 0;
    Progress progress(QStringLiteral("Обработано"));
    PassportFiles files(paths);
    OrderedRun<ReadForSite>::Run(
        files, ReadOne,
        [&](const WalkedPath& walked, ReadForSite& read) {
            progress.Step();
            // The size before the push is this file's index. The handler pushes once to
            // walkedPaths and once to pages, whichever branch it takes, which keeps the two in
            // step.
            const int index = int(walkedPaths.size());
            walkedPaths.push_back(walked.path);
            int page = 0;
            if (read.work) {
                page = writer.Add(*read.work);
                cross.Add(index, *read.keys);
            } else {
                ++refused;
                progress.Clear();
                for (const ToolProblem& problem : read.problems) {
                    Print(stderr,
                          QStringLiteral("%1: не паспорт, на сайт не попал: %2 [%3]\n")
                              .arg(WithControlsEscaped(ShownFileName(walked.path)),
                                   WithControlsEscaped(problem.detail.simplified()), problem.code));
                }
            }
            pages.push_back(page);
            // For a public site the map stays empty and Finish gets no files; refused files are
            // still printed above.
            if (!read.problems.empty() && !writer.Public()) {
                SiteProblemFile& file = problemFiles[index];
                file.file = ShownFileName(walked.path);
                file.page = page;
                if (read.work) {
                    file.title = read.work->title;
                    file.email = read.work->email;
                    file.phone = read.work->phone;
                }
                // Moved only here, after the messages above have read the problems.
                file.problems = std::move(read.problems);
            }
        },
        OrderedRun<ReadForSite>::kLargeResultsWindow);
    progress.Clear();

    if (!writer.Public()) {
        const auto pathOf = [&](int file) { return ShownFileName(walkedPaths[std::size_t(file)]); };
        // The run keeps only keys, not names, so names are read from the file again when the cross
        // checks ask for them. A file that no longer reads as a passport gives empty names.
        const auto namesOf = [&](int file) {
            const ToolRead read = ReadWalkedPassport({walkedPaths[std::size_t(file)], {}},
                                                     PassportReading::VerdictOnly);
            return read.passport ? CrossChecks::NamesOf(*read.passport) : CrossChecks::Names();
        };
        for (auto& [index, problems] : cross.Problems(pathOf, namesOf)) {
            auto found = problemFiles.find(index);
            // A file with no problems of its own has no entry yet, and its title and contacts were
            // not kept, so it is read once more. Its page is known from the run.
            if (found == problemFiles.end()) {
                found = problemFiles.emplace(index, ProblemFileOf(walkedPaths[std::size_t(index)]))
                            .first;
                found->second.page = pages[std::size_t(index)];
            }
            // Cross problems follow the file's own.
            found->second.problems.insert(found->second.problems.end(), problems.begin(),
                                          problems.end());
        }
    }
    auto next = problemFiles.begin();
    // Each call moves one entry out of the map, so the entries can be drawn only once.
    writer.Finish(static_cast<long long>(problemFiles.size()), [&](SiteProblemFile& file) {
        if (next == problemFiles.end()) {
            return false;
        }
        file = std::move(next->second);
        ++next;
        return true;
    });
    // Only files left off the site change the exit code; problems in a passport that got a page do
    // not.
    return refused > 0 ? 1 : 0;
}

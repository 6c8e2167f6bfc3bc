/*
 * Takes a snapshot of the passport for the save and preview commands. Texts come from the
 * controls, while participants, subjects and languages come from the held members, with the list
 * boxes telling how many participant slots are in use. Nothing in the window is changed.
 */
#include <algorithm>

#include "Memos.h"
#include "PassportDocument.h"
#include "TPasport.h"
#include "ui_TPasport.h"

namespace {

// The used slots of a participant array: as many as its list box has items.
template <std::size_t N>
std::vector<ParticipantRecord> UsedSlots(const std::array<ParticipantRecord, N>& slots, int count) {
    // A negative count is raised to 0 before the cast, which would otherwise make it huge. With N
    // = 5, a count of 3 gives slots 0 to 2 and a count of 7 gives all 5.
    const auto used = std::clamp<std::size_t>(std::size_t(std::max(count, 0)), 0, N);
    return {slots.begin(), slots.begin() + used};
}

}  // namespace

std::vector<ParticipantRecord> TPasport::ListedAuthors() const {
    return UsedSlots(FAuthors, m_ui->AuthorsListBox->count());
}

std::vector<ParticipantRecord> TPasport::ListedTeachers() const {
    return UsedSlots(FTeachers, m_ui->TeachersListBox->count());
}

PassportDocumentInput TPasport::GatherDocumentInput() const {
    PassportDocumentInput input;
    input.title = m_ui->title->text();
    input.description = ReadMemoText(m_ui->description);
    input.techRequest = m_ui->tech_request->text();
    input.manual = ReadMemoText(m_ui->manual);
    input.postIndex = m_ui->public_post_index->text();
    input.postAddress = m_ui->public_post_address->text();
    input.phone = m_ui->public_phone->text();
    input.email = m_ui->public_email->text();
    input.notes = ReadMemoText(m_ui->Notes);

    input.authors = ListedAuthors();
    input.teachers = ListedTeachers();
    input.subjectIds = FSubjectIds;
    input.schoolYearId = FSchoolYearId;

    input.picturePresent = PicturePresent();
    input.pictureBase64 = m_ui->ImgBase64->text();
    const QPixmap picture = m_ui->WorkImg->pixmap();
    // In the window's units: a bitmap drawn for a scaled display holds more pixels.
    const QSize pictureSize =
        picture.isNull() ? m_ui->WorkImg->size() : picture.deviceIndependentSize().toSize();
    input.pictureWidth = pictureSize.width();
    input.pictureHeight = pictureSize.height();
    input.pictureCaption = m_ui->WorkImgSign->text();

    // The index counts within the teachers gathered above, and is -1 when the combo box has no
    // current entry.
    input.leaderIndex = m_ui->LeaderID->currentIndex();
    input.languages = FSubjectLanguages;
    // Calling an empty std::function throws, so a clock must be set before this runs.
    input.storedUnixTime = m_clock();
    return input;
}

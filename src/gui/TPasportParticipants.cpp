#include "TPasport.h"

#include "ui_TPasport.h"

void TPasport::AuthorAddClick() {}
void TPasport::AuthorDeleteClick() {}
void TPasport::AuthorSelectClick() {}
void TPasport::AuthorsLastnameChange() {}
void TPasport::AuthorsNameChange() {}
void TPasport::AuthorsPatronymicChange() {}
void TPasport::TeacherAddClick() {}
void TPasport::TeacherDeleteClick() {}
void TPasport::TeacherSelectClick() {}
void TPasport::TeachersLastnameChange() {}
void TPasport::TeachersNameChange() {}
void TPasport::TeachersPatronymicChange() {}

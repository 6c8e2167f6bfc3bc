/*
 * Turns a work's raw fields into the texts the pages show, with a fallback where a title or
 * caption is blank.
 */
#include "SiteWork.h"

QString SitePerson::FullName() const {
    QStringList parts;
    for (const QString& part : {surname, name, patronymic}) {
        if (!part.trimmed().isEmpty()) {
            parts << part.trimmed();
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString SiteWork::ShownTitle() const {
    return title.trimmed().isEmpty() ? QStringLiteral("Без названия") : title;
}

QString SiteWork::PictureText() const {
    return pictureCaption.trimmed().isEmpty() ? ShownTitle() : pictureCaption;
}

QString SchoolYearText(int schoolYearId) {
    // Year ids count from 2002, so id 11 gives "2013/2014".
    return QStringLiteral("%1/%2").arg(QString::number(schoolYearId + 2002),
                                       QString::number(schoolYearId + 2003));
}

#include "platform/randomletters.h"

#include <QRandomGenerator>

QString randomLetters(int count)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString result;
    if (count <= 0)
        return result;
    result.reserve(count);
    for (int i = 0; i < count; ++i)
        result += letters.at(QRandomGenerator::system()->bounded(letters.size()));
    return result;
}

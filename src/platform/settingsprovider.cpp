#include "platform/settingsprovider.h"

#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers as digits ("1", not "1.0"), like the writers store them.
        if (qAbs(number) < 1e15 && number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

} // namespace

SettingsProvider::SettingsProvider(const QString &folderName)
{
    const QString base = SpecialFolders::applicationData();
    if (!base.isEmpty() && !folderName.isEmpty()) {
        const QString folder = QDir(base).filePath(folderName);
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_path = QDir(folder).filePath(QStringLiteral("settings.json"));
    }
    read();
}

SettingsProvider *SettingsProvider::instance()
{
    static SettingsProvider store(Identity::bundleIdentifier());
    return &store;
}

QString SettingsProvider::Lookup(const QString &key, const QString &defaultValue) const
{
    read();
    const QJsonValue value = m_content.value(key);
    if (value.isUndefined() || value.isNull())
        return defaultValue;
    return textOf(value);
}

bool SettingsProvider::LookupBoolean(const QString &key, bool defaultValue) const
{
    const QString text = Lookup(key, defaultValue ? QStringLiteral("True") : QStringLiteral("False"));
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

QString SettingsProvider::Value(const QString &key) const
{
    return textOf(m_content.value(key));
}

void SettingsProvider::setValue(const QString &key, const QString &value)
{
    read();
    m_content.insert(key, value);
    write();
}

void SettingsProvider::read() const
{
    if (m_path.isEmpty())
        throw RuntimeException(QStringLiteral("Settings file inaccessible"), 0);
    QByteArray text("{}");
    QFile file(m_path);
    if (file.exists() && file.open(QIODevice::ReadOnly))
        text = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    m_content = document.isObject() ? document.object() : QJsonObject();
}

QByteArray SettingsProvider::toText(const QJsonObject &content)
{
    // QJsonDocument indents by four. Strings keep line ends escaped, so every
    // run of leading blanks on a line is indentation and can be halved.
    const QByteArray indented = QJsonDocument(content).toJson(QJsonDocument::Indented);
    QByteArray result;
    result.reserve(indented.size());
    for (const QByteArray &line : indented.split('\n')) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line.at(blanks) == ' ')
            ++blanks;
        result += QByteArray(blanks / 2, ' ');
        result += line.mid(blanks);
        result += '\n';
    }
    result.chop(1); // split() made one line more than the text had line ends
    return result;
}

void SettingsProvider::write() const
{
    // The file holds protected values: only the user may read it. A failed
    // write leaves the old file whole and is dropped silently.
    FileWriting::replaceWhole(m_path, toText(m_content), true);
}

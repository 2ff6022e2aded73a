#include "platform/settingsprovider.h"

#include "platform/filewriting.h"
#include "platform/identity.h"
#include "platform/runtimeexception.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace {

QString textOf(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers as digits ("1", not "1.0"), like the writers store them.
        if (qAbs(number) < 1e15 && number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    return value.toString();
}

// The members of a JSON object text that breaks off or goes wrong at `limit`:
// those that ended before it, as far as a closed object can be made of them.
QJsonObject membersBefore(const QByteArray &text, qsizetype limit)
{
    qsizetype start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text.at(start))))
        ++start;
    if (start == text.size() || text.at(start) != '{')
        return {};
    // Where a closed object could end: the break itself (a member may have
    // just ended there), the last comma between members, or the object's own
    // end when something follows it.
    qsizetype lastComma = -1;
    qsizetype closed = -1;
    bool inString = false;
    bool escaped = false;
    int depth = 0;
    for (qsizetype i = start; i < qMin(limit, text.size()) && closed < 0; ++i) {
        const char c = text.at(i);
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                closed = i + 1;
        } else if (c == ',' && depth == 1) {
            lastComma = i;
        }
    }
    QList<QByteArray> candidates;
    if (closed >= 0)
        candidates << text.left(closed);
    candidates << text.left(limit) + '}';
    if (lastComma > start)
        candidates << text.left(lastComma) + '}';
    for (const QByteArray &candidate : std::as_const(candidates)) {
        const QJsonDocument document = QJsonDocument::fromJson(candidate);
        if (document.isObject())
            return document.object();
    }
    return {};
}

// Moves `from` to `to` unless something, even a dangling link, is there.
bool moveToFreeName(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// The member that `key` names: keys ignore letter case, so "SHOWDIFFS" names
// a stored "showDiffs". A member spelt exactly like the key comes first; of
// several spellings edited in by hand, the first in the object's order.
QString memberName(const QJsonObject &content, const QString &key)
{
    if (content.contains(key))
        return key;
    for (auto it = content.constBegin(); it != content.constEnd(); ++it) {
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return key;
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
    const QJsonValue value = m_content.value(memberName(m_content, key));
    return value.isUndefined() ? defaultValue : textOf(value);
}

bool SettingsProvider::LookupBoolean(const QString &key, bool defaultValue) const
{
    const QString text = Lookup(key, defaultValue ? QStringLiteral("True") : QStringLiteral("False")).trimmed();
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

QString SettingsProvider::Value(const QString &key) const
{
    return textOf(m_content.value(memberName(m_content, key)));
}

void SettingsProvider::setValue(const QString &key, const QString &value)
{
    read();
    // The member keeps its stored spelling, and the file holds the key once.
    const QString name = memberName(m_content, key);
    QStringList others;
    for (const QString &stored : m_content.keys()) {
        if (stored != name && stored.compare(key, Qt::CaseInsensitive) == 0)
            others << stored;
    }
    const QJsonValue current = m_content.value(name);
    if (others.isEmpty() && current.isString() && current.toString() == value)
        return;
    for (const QString &other : std::as_const(others))
        m_content.remove(other);
    m_content.insert(name, value);
    write();
}

QList<SettingsProvider::Damage> SettingsProvider::takeDamage()
{
    return std::exchange(m_damage, {});
}

void SettingsProvider::setDamageListener(std::function<void()> listener)
{
    m_damageListener = std::move(listener);
}

QJsonObject SettingsProvider::fromText(const QByteArray &text, bool *whole)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    bool complete = error.error == QJsonParseError::NoError && document.isObject();
    QJsonObject members;
    if (complete)
        members = document.object();
    else if (text.trimmed().isEmpty())
        complete = true; // an empty file holds no settings, and loses none
    else if (error.error != QJsonParseError::NoError)
        members = membersBefore(text, error.offset);

    QJsonObject readable;
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        if (it->isString() || it->isDouble() || it->isBool())
            readable.insert(it.key(), *it);
        else
            complete = false; // nothing the program writes: counts as absent
    }
    if (whole)
        *whole = complete;
    return readable;
}

void SettingsProvider::read() const
{
    if (m_path.isEmpty())
        throw RuntimeException(QStringLiteral("Settings file inaccessible"), 0);
    const Paths::FileStamp now = Paths::stampOf(m_path);
    if (m_stamp == now)
        return;
    const std::optional<Paths::FileStamp> before = std::exchange(m_stamp, now);
    m_content = QJsonObject();
    m_keepOff = false;

    using std::filesystem::file_type;
    if (now.type == file_type::not_found || now.type == file_type::none)
        return;
    if (now.type != file_type::regular) {
        // Nothing can be written there either; said once, not at every look.
        m_keepOff = true;
        if (!before || before->type != now.type) {
            noteDamage(QStringLiteral("Something that is not a file, such as a folder, stands where the settings file \"%1\" "
                                      "should be, so no setting can be saved.")
                           .arg(QDir::toNativeSeparators(m_path)),
                       QString());
        }
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        setAside({}, QStringLiteral("The settings file could not be opened (%1).").arg(file.errorString()));
        return;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setAside({}, QStringLiteral("The settings file could not be read (%1).").arg(file.errorString()));
        return;
    }
    bool whole = true;
    const QJsonObject readable = fromText(text, &whole);
    if (whole)
        m_content = readable;
    else
        setAside(readable, QStringLiteral("The settings file is damaged."));
}

void SettingsProvider::setAside(const QJsonObject &readable, const QString &reason) const
{
    // The unreadable file goes beside the new one, under a name nothing holds
    // yet: an earlier damaged file is never written over.
    QString keptAs;
    for (int attempt = 1; attempt <= 1000 && keptAs.isEmpty(); ++attempt) {
        const QString name = m_path + QStringLiteral(".damaged") + (attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt));
        if (moveToFreeName(m_path, name))
            keptAs = name;
        else if (errno != EEXIST)
            break;
    }
    m_content = readable;
    if (keptAs.isEmpty()) {
        // Left where it is, it must not be written over.
        m_keepOff = true;
    } else {
        m_stamp = Paths::stampOf(m_path);
        if (!m_content.isEmpty())
            write();
    }
    noteDamage(reason, keptAs);
}

void SettingsProvider::noteDamage(const QString &reason, const QString &keptAs) const
{
    m_damage << Damage{reason, QDir::toNativeSeparators(keptAs)};
    if (m_damageListener)
        m_damageListener();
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
    if (m_keepOff)
        return;
    // The file holds protected values: only the user may read it. A failed
    // write leaves the old file whole and is dropped silently; the next look
    // reads the file again.
    if (FileWriting::replaceWhole(m_path, toText(m_content), true).isEmpty())
        m_stamp = Paths::stampOf(m_path);
    else
        m_stamp.reset();
}

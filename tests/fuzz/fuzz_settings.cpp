// settings.json as any bytes: reading never fails (of a damaged file, set
// aside, what could be read stays), every member reads as text, and a change
// of one member keeps every other member the store read and reads back as
// set. The text the store writes reads back as the same object.
#include "fuzztarget.h"

#include "platform/settingsprovider.h"
#include "platform/specialfolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString folder = QStringLiteral("fuzz-settings");
    const QByteArray text = Fuzz::bytes(data, size);
    // Damaged files set aside by earlier inputs go too.
    QDir place(QDir(SpecialFolders::applicationData()).filePath(folder));
    place.removeRecursively();
    QDir().mkpath(place.path());
    {
        QFile file(QDir(SpecialFolders::applicationData()).filePath(folder + QStringLiteral("/settings.json")));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    SettingsProvider store(folder);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonObject content = document.isObject() ? document.object() : QJsonObject();
    FUZZ_CHECK(QJsonDocument::fromJson(SettingsProvider::toText(content)).object() == content);

    QHash<QString, QString> before;
    for (const QString &key : content.keys()) {
        before.insert(key, store.Lookup(key, QStringLiteral("\x01")));
        store.LookupBoolean(key, false);
    }
    const QString key = QStringLiteral("fuzz \"key\"");
    const QString value = QString::fromUtf8(text.left(64));
    store.setValue(key, value);
    FUZZ_CHECK(store.Lookup(key, QString()) == value);
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != key)
            FUZZ_CHECK(store.Lookup(it.key(), QStringLiteral("\x01")) == it.value());
    }
    return 0;
}

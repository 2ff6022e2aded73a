// settings.json as any bytes: reading never fails (a file that is not a JSON
// object reads as empty), every member reads as text, and a change of one
// member keeps every other member of a readable file and reads back as set.
// The text the store writes reads back as the same object.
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
    QDir().mkpath(QDir(SpecialFolders::applicationData()).filePath(folder));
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
